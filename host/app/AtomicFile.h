// Writing a file so that it appears whole or not at all: the bytes go to a
// temporary file beside the target, which takes the target's place only
// once it is complete and on disk. A file that is not committed leaves
// nothing behind, so a failed or interrupted write never leaves a partial
// or damaged file.
#pragma once

#include <cstdio>
#include <string>

namespace plughost {

class AtomicFile {
 public:
  // Opens the temporary file. Throws HostFailure(kExitOutput).
  explicit AtomicFile(const std::string& target);
  // Removes the temporary file unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::string& target() const { return target_; }
  // The temporary file, as a descriptor or as a stream (one of the two).
  int fd() const { return fd_; }
  FILE* file();
  // Writes bytes to the stream. Throws HostFailure(kExitOutput).
  void write(const std::string& bytes);
  // Puts everything written on disk and closes the file: a full disk or any
  // other failure to store it shows here, before anything takes the
  // target's place. Throws HostFailure(kExitOutput).
  void flush();
  // flush, then the file takes the target's place. Throws
  // HostFailure(kExitOutput); the target is untouched then.
  void commit();

 private:
  [[noreturn]] void fail(const std::string& why) const;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  FILE* file_ = nullptr;
  bool flushed_ = false;
  bool committed_ = false;
};

// The longest file name the folder's file system takes.
size_t FileNameLimit(const std::string& folder);

}  // namespace plughost
