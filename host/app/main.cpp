// plughost: the host program that loads plug-in bundles and runs them on
// image files.
#include <signal.h>

#include "Commands.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes writes beyond it fail as a full
  // disk does, so that the write that fails says so and cleans up, instead
  // of the system ending plughost in the middle of it.
  signal(SIGXFSZ, SIG_IGN);
  return plughost::RunPlughost(argc, argv);
}
