// The in-memory file a fuzz target's readers open by its /proc name, holding
// one input at a time.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzInputFile {
  explicit FuzzInputFile(const char* name) : fd(memfd_create(name, 0)), path("/proc/self/fd/" + std::to_string(fd)) {}
  // Makes the file hold exactly these bytes; false when it could not.
  bool Hold(const uint8_t* data, size_t size) const {
    return ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size);
  }
  int fd;
  std::string path;
};
