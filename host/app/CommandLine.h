// plughost's command line: the commands, their options and help texts, and
// the parser. Options may come before or after the command, as --name VALUE
// or --name=VALUE; "--" ends the options, so that later arguments starting
// with a dash are taken as file names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Document.h"
#include "ImageFile.h"

namespace plughost {

// Where a run asks the filter to put its result (the filters' output
// choice; the automation console makes new layers and documents).
enum class OutputTarget { Unchanged, NewLayer, NewDocument };

struct Options {
  std::string command;                 // "" when none was given
  std::vector<std::string> arguments;  // the command's arguments, in order
  bool help = false, version = false;

  std::vector<std::string> pluginFolders;
  bool trace = false, quiet = false, timings = false;

  // run and play
  bool dialog = false, overwrite = false;
  std::string into, selection;
  std::optional<std::string> layer;
  std::optional<ColorMode> mode;
  std::optional<int> depth;
  WriteOptions output;

  // run only
  std::string preset, settings, record;
  bool append = false;
  OutputTarget target = OutputTarget::Unchanged;  // Unchanged: as the settings say
  std::optional<int> opacity;                     // of the new layer, percent

  // show only
  bool raw = false;
};

// Parses the arguments (argv[0] is the program). Throws HostFailure
// (kExitUsage) for an unknown option or command, a missing or bad value, or
// an option the command does not take.
Options ParseCommandLine(int argc, const char* const* argv);

// The help text: of one command, or of plughost as a whole for "". Throws
// HostFailure(kExitUsage) for an unknown command.
std::string HelpText(const std::string& command);

// The manual page plughost.1 (man(7) macros), written from the same texts
// as the help.
std::string ManPageText(const std::string& version);

// The names of the commands, in the order the help lists them.
std::vector<std::string> CommandNames();

// Throws HostFailure(kExitUsage) with the message and a pointer to the
// command's help.
[[noreturn]] void UsageError(const std::string& why, const std::string& command = "");

}  // namespace plughost
