#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "HostFailure.h"
#include "Interrupts.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

mode_t FileCreationMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

size_t FileNameLimit(const std::string& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 8 ? static_cast<size_t>(limit) : NAME_MAX;
}

namespace {

// ".<name>.<suffix>" in the folder, the name shortened when that would not
// fit where the name itself does.
std::string HiddenName(const fs::path& folder, const fs::path& target, const std::string& suffix) {
  std::string name = target.filename().string();
  const size_t room = FileNameLimit(folder.string()) - 2 - suffix.size();
  if (name.size() > room) name.resize(room);
  return (folder / ("." + name + "." + suffix)).string();
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
  fs::path t(target);
  fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
  folder_ = dir.string();
  // An unnamed file, where the file system makes them and the open file can
  // be named through /proc later; the mode is 0666 less the umask. Writers
  // read back what they wrote (the TIFF writer links its pages), as they
  // can in the file mkstemp opens.
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0 && access("/proc/self/fd", X_OK) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) return;
  std::string tmpl = HiddenName(dir, t, "XXXXXX");
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  fd_ = mkstemp(buf.data());
  if (fd_ < 0) fail(std::strerror(errno));
  temp_.assign(buf.data());
  fchmod(fd_, FileCreationMode());
}

AtomicFile::~AtomicFile() {
  if (file_) std::fclose(file_);
  else if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
}

void AtomicFile::fail(const std::string& why) const {
  throw HostFailure(kExitOutput, "cannot write '" + target_ + "': " + why);
}

FILE* AtomicFile::file() {
  if (!file_) {
    file_ = fdopen(fd_, "wb");
    if (!file_) fail(std::strerror(errno));
  }
  return file_;
}

void AtomicFile::write(const std::string& bytes) {
  FILE* f = file();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail(std::strerror(errno));
}

void AtomicFile::flush() {
  if (flushed_) return;
  if (file_ && (std::fflush(file_) != 0 || std::ferror(file_))) fail(std::strerror(errno));
  if (fsync(fd_) != 0) fail(std::strerror(errno));
  flushed_ = true;
}

void AtomicFile::close() {
  const int rc = file_ ? std::fclose(file_) : ::close(fd_);
  file_ = nullptr;
  fd_ = -1;
  if (rc != 0) fail(std::strerror(errno));
}

void AtomicFile::link() {
  const std::string open = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, open.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno != EEXIST) fail(std::strerror(errno));
  // The target is there already (an output replaced on request): the file
  // gets a hidden name first and takes the target's place in one rename.
  std::random_device random;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string hidden = HiddenName(fs::path(folder_), fs::path(target_), suffix);
    if (linkat(AT_FDCWD, open.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      fail(std::strerror(errno));
    }
    if (std::rename(hidden.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      unlink(hidden.c_str());
      throw HostFailure(kExitOutput, "cannot replace '" + target_ + "': " + std::strerror(error));
    }
    return;
  }
  fail("no temporary name is free");
}

void AtomicFile::commit() {
  flush();
  // A signal that came while the file was written keeps it from its place.
  StopIfInterrupted();
  if (unnamed()) {
    link();
    close();
  } else {
    close();
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
      throw HostFailure(kExitOutput, "cannot replace '" + target_ + "': " + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace plughost
