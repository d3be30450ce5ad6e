// tarvello-installer: links the Tarvello plug-ins shipped beside it into
// the hosts' plug-ins folders, in a window or from the command line.
#include <gtk/gtk.h>

#include <cstdio>

#include "CommandLine.h"
#include "Tarvello_Plug_in_InstallerAppDelegate.h"

// The help, list and install modes return before GTK is started, so they need no display; only the
// window mode goes on to gtk_init_check.
int main(int argc, char** argv) {
  using namespace installer;
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tarvello-installer: error: %s\n%s", line.error.c_str(), UsageText().c_str());
    return kExitUsage;
  }
  if (line.mode == CommandLine::Mode::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOK;
  }
  const InstallerSetup setup = SetupFor(line);
  if (line.mode == CommandLine::Mode::List) return ListProductsAndHosts(setup);
  if (line.mode == CommandLine::Mode::Install) return InstallFromCommandLine(setup, line);

  // GTK gets the program name alone, since ParseCommandLine has already read the other arguments.
  int gtkArgc = 1;
  char** gtkArgv = argv;
  // gtk_init_check returns false when no display opens, where gtk_init would end the program, so
  // the message can name the modes that still work.
  if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
    std::fprintf(stderr,
                 "tarvello-installer: error: no display could be opened (is DISPLAY set?); --list and --install "
                 "work without one\n");
    return kExitUsage;
  }
  Tarvello_Plug_in_InstallerAppDelegate app(setup);
  return app.run();
}
