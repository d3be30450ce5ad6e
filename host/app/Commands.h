// The plughost command line: parses the arguments, runs the command and
// returns the exit code (HostFailure.h). Messages go to standard error,
// listings to standard output.
#pragma once

#include <string>

namespace plughost {

int RunPlughost(int argc, char** argv);

// The folder plughost looks in when neither TARVELLO_PLUGINS_DIR nor
// --plugins says otherwise.
const char* DefaultPluginsFolder();

// The plug-ins folder of an installed plughost, <prefix>/lib/tarvello/
// Plug-ins beside <prefix>/bin/plughost; "" when there is none. It comes
// before the build's folder.
std::string InstalledPluginsFolder();

}  // namespace plughost
