// What plughost writes to the terminal: one-line messages, the --trace log
// and the progress bar, all on standard error so that standard output stays
// free for listings.
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

class Terminal {
 public:
  static void setTrace(bool on);
  static bool tracing();
  // "plughost: trace: <line>", only with --trace.
  static void trace(const std::string& line);

  // The progress bar is drawn only when standard error is a terminal and
  // progress is not switched off.
  static void setProgressEnabled(bool on);
  static void progressBegin(const std::string& label);
  static void progress(int64_t done, int64_t total);
  static void progressEnd();

  // "plughost: <text>" on its own line.
  static void message(const std::string& text);
  static void warning(const std::string& text);
};

}  // namespace plughost
