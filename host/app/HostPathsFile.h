// The file through which the installer finds plughost's plug-ins folder:
// "plughost Paths" in the user's configuration folder, holding the host's
// name, a NUL byte, then the folder with a trailing slash. plughost writes
// it whenever it looks for plug-ins, so that the installer offers the
// folder this plughost reads without anyone writing the file by hand.
#pragma once

#include <string>

namespace plughost {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config; "" when there is no home folder either.
std::string UserConfigFolder();

// The paths file in a configuration folder.
std::string HostPathsFilePath(const std::string& configFolder);

// The bytes of a paths file naming the folder.
std::string HostPathsFileBytes(const std::string& pluginsFolder);

// Records the plug-ins folder in the configuration folder's paths file
// (made, with the configuration folder, when missing). Only an absolute
// path of an existing folder is recorded, a file that already names it is
// left untouched, and the file is replaced whole or not at all. A file that
// cannot be written costs the run nothing: the result says whether the
// file names the folder afterwards.
bool RecordPluginsFolder(const std::string& pluginsFolder, const std::string& configFolder);

}  // namespace plughost
