// Writing a file so that it appears whole or not at all: the bytes go to a
// temporary file beside the target, which takes the target's place only
// once it is complete and on disk. A file that is not committed leaves
// nothing behind, so a failed or interrupted write never leaves a partial
// or damaged file. Where the file system allows it the temporary file has
// no name until it is committed (O_TMPFILE, then linkat), so that not even
// a process killed outright (kill -9) leaves one; elsewhere it is a hidden
// file ".<name>.XXXXXX" that is removed unless committed.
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
  // Puts everything written on disk: a full disk or any other failure to
  // store it shows here, before anything takes the target's place. Throws
  // HostFailure(kExitOutput).
  void flush();
  // flush, then the file takes the target's place. Throws
  // HostFailure(kExitOutput), or HostFailure(kExitCancelled) when plughost
  // was interrupted meanwhile (Interrupts.h); the target is untouched then.
  void commit();
  // Whether the temporary file has no name (O_TMPFILE).
  bool unnamed() const { return temp_.empty(); }

 private:
  [[noreturn]] void fail(const std::string& why) const;
  void close();
  // Gives the unnamed file the target's name.
  void link();

  std::string target_;
  std::string folder_;
  std::string temp_;  // the named temporary file; "" for an unnamed one
  int fd_ = -1;
  FILE* file_ = nullptr;
  bool flushed_ = false;
  bool committed_ = false;
};

// The longest file name the folder's file system takes.
size_t FileNameLimit(const std::string& folder);

}  // namespace plughost
