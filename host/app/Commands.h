// The plughost command line: parses the arguments, runs the command and
// returns the exit code (HostFailure.h). Messages go to standard error,
// listings to standard output.
#pragma once

#include <string>
#include <vector>

namespace plughost {

int RunPlughost(int argc, char** argv);

// `plughost layers IMAGE...`: the layers of each image file, from the top
// down, with the current one marked. Returns the exit code.
int ListLayers(const std::vector<std::string>& images);

// The folder plughost looks in when neither TARVELLO_PLUGINS_DIR nor
// --plugins says otherwise.
const char* DefaultPluginsFolder();

// The plug-ins folder of an installed plughost, <prefix>/lib/tarvello/
// Plug-ins beside <prefix>/bin/plughost; "" when there is none. It comes
// before the build's folder.
std::string InstalledPluginsFolder();

}  // namespace plughost
