// Writes plughost's manual page, made from the texts of its help, to the
// file named by the one argument. Run by the build.
#include <cstdio>
#include <string>

#include "CommandLine.h"

#ifndef PLUGHOST_VERSION
#define PLUGHOST_VERSION "0"
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  const std::string text = plughost::ManPageText(PLUGHOST_VERSION);
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
