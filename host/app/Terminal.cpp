/*
 * Writes messages, trace lines and a progress bar to standard error, sharing one state kept in
 * globals. A run of progress goes from progressBegin through progress to progressEnd. The bar
 * occupies the current line without a newline, so message and trace erase it, print their line and
 * draw it again at the last permille.
 */
#include "Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace plughost {

namespace {

bool gTrace = false;
bool gProgressEnabled = true;
bool gBarShown = false;
std::string gLabel;
std::string gJobLabel;
// The last progress noted, 0 to 1000; -1 means none, and then message and trace redraw nothing.
int gLastPermille = -1;
std::chrono::steady_clock::time_point gLastDraw;

bool BarPossible() { return gProgressEnabled && isatty(STDERR_FILENO); }

// The terminal's width: the window size, else $COLUMNS, else 80.
int TerminalColumns() {
  struct winsize ws {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* c = std::getenv("COLUMNS")) {
    int n = std::atoi(c);
    if (n > 0) return n;
  }
  return 80;
}

void ClearBar() {
  if (gBarShown) {
    // Back to the first column, then erase to the end of the line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    gBarShown = false;
  }
}

void DrawBar(int permille) {
  const std::string line = Terminal::barLine(gJobLabel.empty() ? gLabel : gJobLabel, permille, TerminalColumns());
  // The erase after the text removes what a longer earlier line left behind.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  gBarShown = true;
}

}  // namespace

std::string Terminal::barLine(const std::string& label, int permille, int columns) {
  if (permille < 0) permille = 0;
  if (permille > 1000) permille = 1000;
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", permille / 10);
  // One column stays free: writing the last one makes some terminals wrap.
  const int room = columns - 1;
  const int fixed = 2 + 2 + 4;  // " [" "] " "100%"
  std::string shown = label;
  int barWidth = room - fixed - static_cast<int>(shown.size());
  if (barWidth > 30) barWidth = 30;
  // With 40 columns and a label of 30, room is 39 and 1 is left for the bar. The bar gets 10, the
  // label 21: "..." and its last 18 characters.
  if (barWidth < 10) {
    // A narrow terminal: the label gives way to the bar, from its start.
    barWidth = 10;
    int labelRoom = room - fixed - barWidth;
    // Below 23 columns the bar is dropped. At 20, room is 19: up to 14 characters of label, a
    // space and the 4 of the percentage.
    if (labelRoom < 4) return shown.substr(0, static_cast<size_t>(room > 5 ? room - 5 : 0)) + " " + percent;
    if (static_cast<int>(shown.size()) > labelRoom) shown = "..." + shown.substr(shown.size() - static_cast<size_t>(labelRoom - 3));
  }
  // Rounds down, so the bar is full only at 1000: 505 of 1000 on a bar of 30 fills 15.
  const int filled = permille * barWidth / 1000;
  return shown + " [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(barWidth - filled), '.') + "] " + percent;
}

void Terminal::setTrace(bool on) { gTrace = on; }
bool Terminal::tracing() { return gTrace; }

void Terminal::trace(const std::string& line) {
  if (!gTrace) return;
  ClearBar();
  std::fprintf(stderr, "plughost: trace: %s\n", line.c_str());
  if (gLastPermille >= 0 && BarPossible()) DrawBar(gLastPermille);
}

void Terminal::setProgressEnabled(bool on) { gProgressEnabled = on; }
bool Terminal::progressEnabled() { return gProgressEnabled; }

void Terminal::setJobLabel(const std::string& label) { gJobLabel = label; }

void Terminal::progressBegin(const std::string& label) {
  gLabel = label;
  gLastPermille = -1;
}

void Terminal::progress(int64_t done, int64_t total) {
  // Without a positive total there is no fraction to show, and the division below needs one.
  if (total <= 0) return;
  if (done < 0) done = 0;
  if (done > total) done = total;
  int permille = static_cast<int>(done * 1000 / total);
  if (!BarPossible()) {
    gLastPermille = permille;
    return;
  }
  auto now = std::chrono::steady_clock::now();
  // Redraw when the shown percentage changes, at most 20 times a second.
  if (permille / 10 == gLastPermille / 10 && gBarShown) return;
  // A skipped update leaves gLastPermille as it was, so the next call still sees a change to draw.
  // 1000 is exempt from the time limit, so a finished bar shows 100%.
  if (gBarShown && permille != 1000 && now - gLastDraw < std::chrono::milliseconds(50)) return;
  gLastDraw = now;
  gLastPermille = permille;
  DrawBar(permille);
}

void Terminal::progressEnd() {
  ClearBar();
  gLastPermille = -1;
}

void Terminal::message(const std::string& text) {
  ClearBar();
  std::fprintf(stderr, "plughost: %s\n", text.c_str());
  if (gLastPermille >= 0 && BarPossible()) DrawBar(gLastPermille);
}

void Terminal::warning(const std::string& text) { message("warning: " + text); }

}  // namespace plughost
