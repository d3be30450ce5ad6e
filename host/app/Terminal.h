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
  // progress is not switched off. It fits the terminal's width and is
  // cleared before any other line is written.
  static void setProgressEnabled(bool on);
  static bool progressEnabled();
  // The bar's label is the job's ("[3/10] name.jpg") when one is set, else
  // the label progressBegin was given (the plug-in's name).
  static void setJobLabel(const std::string& label);
  static void progressBegin(const std::string& label);
  static void progress(int64_t done, int64_t total);
  static void progressEnd();

  // The bar as it is drawn for a terminal of `columns` columns.
  static std::string barLine(const std::string& label, int permille, int columns);

  // "plughost: <text>" on its own line.
  static void message(const std::string& text);
  static void warning(const std::string& text);
};

}  // namespace plughost
