#!/bin/sh
# Runs a command inside a virtual X server of its own.
#
# The server picks a free display number itself and reports it (-displayfd),
# so test runs started side by side never take the same number and never end
# up on one another's server. Connections need this run's cookie.
set -eu

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvello-xvfb.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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
tries=0
until [ -s "$work/display" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 1500 ]; then
    echo "with-xvfb: the virtual X server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.02
done
display=":$(head -n 1 "$work/display")"
xauth -q -f "$XAUTHORITY" add "$display" . "$cookie"

# GTK keeps the file chooser's state in GSettings and looks for the
# accessibility bus at start: both would go through a session bus, which a
# test run has none of (GLib tries to start one, and one it started would
# outlive the run). The chooser's state stays in memory, and no bus is
# looked for.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

status=0
DISPLAY="$display" "$@" || status=$?
exit "$status"
