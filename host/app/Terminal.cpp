#include "Terminal.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace plughost {

namespace {

bool gTrace = false;
bool gProgressEnabled = true;
bool gBarShown = false;
std::string gLabel;
int gLastPermille = -1;
std::chrono::steady_clock::time_point gLastDraw;

bool BarPossible() { return gProgressEnabled && isatty(STDERR_FILENO); }

void ClearBar() {
  if (gBarShown) {
    std::fputs("\r\033[K", stderr);
    gBarShown = false;
  }
}

void DrawBar(int permille) {
  const int width = 30;
  int filled = permille * width / 1000;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", gLabel.c_str(), bar.c_str(), permille / 10);
  std::fflush(stderr);
  gBarShown = true;
}

}  // namespace

void Terminal::setTrace(bool on) { gTrace = on; }
bool Terminal::tracing() { return gTrace; }

void Terminal::trace(const std::string& line) {
  if (!gTrace) return;
  ClearBar();
  std::fprintf(stderr, "plughost: trace: %s\n", line.c_str());
  if (gLastPermille >= 0 && BarPossible()) DrawBar(gLastPermille);
}

void Terminal::setProgressEnabled(bool on) { gProgressEnabled = on; }

void Terminal::progressBegin(const std::string& label) {
  gLabel = label;
  gLastPermille = -1;
}

void Terminal::progress(int64_t done, int64_t total) {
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
  if (gBarShown && permille != 1000 && now - gLastDraw < std::chrono::milliseconds(50)) return;
  gLastDraw = now;
  gLastPermille = permille;
  DrawBar(permille);
}

void Terminal::progressEnd() {
  if (gBarShown) {
    ClearBar();
  }
  gLastPermille = -1;
}

void Terminal::message(const std::string& text) {
  ClearBar();
  std::fprintf(stderr, "plughost: %s\n", text.c_str());
  if (gLastPermille >= 0 && BarPossible()) DrawBar(gLastPermille);
}

void Terminal::warning(const std::string& text) { message("warning: " + text); }

}  // namespace plughost
