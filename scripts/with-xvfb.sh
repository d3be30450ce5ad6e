#!/bin/sh
# Runs a command inside a virtual X server of its own.
#
#   with-xvfb.sh [--window-manager openbox|openbox-follow-mouse] COMMAND...
#
# With --window-manager a real window manager runs on the server while the
# command does: openbox with its stock settings (click to focus), or with the
# focus following the pointer. Without one the server has no window manager, and the keyboard
# goes to the window under the pointer.
#
# The server picks a free display number itself and reports it (-displayfd),
# so test runs started side by side never take the same number and never end
# up on one another's server. Connections need this run's cookie.
set -eu

wm=
if [ "${1:-}" = "--window-manager" ]; then
  wm=$2
  shift 2
fi
case "$wm" in
  "" | openbox | openbox-follow-mouse) ;;
  *) echo "with-xvfb: unknown window manager '$wm'" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvello-xvfb.XXXXXX")
pid=
wmpid=
cleanup() {
  if [ -n "$wmpid" ]; then
    kill "$wmpid" 2>/dev/null || true
    wait "$wmpid" 2>/dev/null || true
  fi
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until `test FLAG FILE` holds (the file the starting process writes
# once it is ready), for up to 30 s and while that process runs; otherwise
# shows its log and gives up.
await() {
  what=$1 process=$2 log=$3 flag=$4 file=$5
  tries=0
  until test "$flag" "$file"; do
    if ! kill -0 "$process" 2>/dev/null || [ "$tries" -ge 1500 ]; then
      echo "with-xvfb: $what did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.02
  done
}

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$work/auth"
: >"$XAUTHORITY"
# The server takes every cookie of its file, whatever display it names.
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

# -noreset: the server would reset each time its last client leaves, and a
# test starting at that moment could not open the display (under parallel
# runs this happened now and then).
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 1920x1200x24 \
  3>"$work/display" >"$work/server.log" 2>&1 &
pid=$!

# The number arrives once the server accepts connections.
await "the virtual X server" "$pid" "$work/server.log" -s "$work/display"
display=":$(head -n 1 "$work/display")"
xauth -q -f "$XAUTHORITY" add "$display" . "$cookie"

# GTK keeps the file chooser's state in GSettings and looks for the
# accessibility bus at start: both would go through a session bus, which a
# test run has none of (GLib tries to start one, and one it started would
# outlive the run). The chooser's state stays in memory, and no bus is
# looked for.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

# The window manager takes the server before the command starts: the first
# window is already managed (framed, placed, given the focus).
if [ -n "$wm" ]; then
  rc="$work/openbox-rc.xml"
  if [ "$wm" = openbox-follow-mouse ]; then
    # The focus moves to a window as soon as the pointer enters it.
    sed -e 's|<followMouse>no</followMouse>|<followMouse>yes</followMouse>|' \
      -e 's|<focusDelay>[0-9]*</focusDelay>|<focusDelay>0</focusDelay>|' \
      /etc/xdg/openbox/rc.xml >"$rc"
  else
    cp /etc/xdg/openbox/rc.xml "$rc"
  fi
  HOME="$work" XDG_CONFIG_HOME="$work" DISPLAY="$display" \
    openbox --sm-disable --config-file "$rc" --startup "touch $work/wm-ready" \
    >"$work/wm.log" 2>&1 &
  wmpid=$!
  await "the window manager" "$wmpid" "$work/wm.log" -e "$work/wm-ready"
fi

status=0
DISPLAY="$display" "$@" || status=$?
exit "$status"
