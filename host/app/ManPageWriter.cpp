// Writes plughost's manual page, made from the texts of its help, to the
// file named by the one argument. Run by the build.
#include "CommandLine.h"
#include "HelpFormatting.h"

#ifndef PLUGHOST_VERSION
#define PLUGHOST_VERSION "0"
#endif

int main(int argc, char** argv) { return plughost::WriteManPage(argc, argv, plughost::ManPageText, PLUGHOST_VERSION); }
