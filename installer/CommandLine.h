// The installer's command line: with no command it opens its window;
// --list and --install do the same work without one, for scripts. The help
// and the manual page are written from one table of options.
#pragma once

#include <string>
#include <vector>

#include "InstallerViewController.h"

namespace installer {

// Exit codes.
inline constexpr int kExitOK = 0;
inline constexpr int kExitInstallFailed = 1;  // the install ran and failed, or was not authorised
inline constexpr int kExitUsage = 2;          // a bad command line, or nothing to install

struct CommandLine {
  enum class Mode { Window, List, Install, Help };
  Mode mode = Mode::Window;
  // --install's products (short, display or folder names) and --host
  // folders.
  std::vector<std::string> products;
  std::vector<std::string> hosts;
  std::string source;
  std::string defaultPlugin;
  bool defaultPluginGiven = false;
  bool copy = false;
  // Set when the command line cannot be used.
  std::string error;
};

CommandLine ParseCommandLine(int argc, char** argv);

// The setup the command line asks for: the source folder (--source, else
// the installed shipped folder or the installer's own folder), the user's
// preferences folder, the default product (--default-plugin, else the
// settings) and whether to copy.
InstallerSetup SetupFor(const CommandLine& line);

// The help (--help).
std::string UsageText();

// The manual page tarvello-installer.1 (man(7) macros), written from the
// same texts as the help.
std::string ManPageText(const std::string& version);

// --list: the products the installer offers and the hosts found, on
// standard output.
int ListProductsAndHosts(const InstallerSetup& setup);

// --install: installs the named products (every one found when none is
// named) into the given folders (the hosts found when none is given).
int InstallFromCommandLine(const InstallerSetup& setup, const CommandLine& line);

}  // namespace installer
