// Writes the installer's manual page, made from the texts of its help, to
// the file named by the one argument. Run by the build.
#include "CommandLine.h"
#include "HelpFormatting.h"

#ifndef TARVELLO_VERSION
#define TARVELLO_VERSION "0"
#endif

int main(int argc, char** argv) { return plughost::WriteManPage(argc, argv, installer::ManPageText, TARVELLO_VERSION); }
