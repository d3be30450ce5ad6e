#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "HostFailure.h"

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

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
  fs::path t(target);
  fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
  // ".<name>.XXXXXX", the name shortened when that would not fit where the
  // name itself does.
  std::string name = t.filename().string();
  const size_t room = FileNameLimit(dir.string()) - 8;
  if (name.size() > room) name.resize(room);
  std::string tmpl = (dir / ("." + name + ".XXXXXX")).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  fd_ = mkstemp(buf.data());
  if (fd_ < 0) fail(std::strerror(errno));
  temp_.assign(buf.data());
  fchmod(fd_, FileCreationMode());
}

AtomicFile::~AtomicFile() {
  if (file_) std::fclose(file_);
  else if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temp_.c_str());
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
  const int rc = file_ ? std::fclose(file_) : close(fd_);
  file_ = nullptr;
  fd_ = -1;
  if (rc != 0) fail(std::strerror(errno));
  flushed_ = true;
}

void AtomicFile::commit() {
  flush();
  if (std::rename(temp_.c_str(), target_.c_str()) != 0)
    throw HostFailure(kExitOutput, "cannot replace '" + target_ + "': " + std::strerror(errno));
  committed_ = true;
}

}  // namespace plughost
