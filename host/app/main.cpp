// plughost: the host program that loads plug-in bundles and runs them on
// image files.
#include "Commands.h"

int main(int argc, char** argv) { return plughost::RunPlughost(argc, argv); }
