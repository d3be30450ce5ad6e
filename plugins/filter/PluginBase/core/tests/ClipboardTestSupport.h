// Test support for tests that use the display's clipboard. The clipboard is
// one for every client of an X server: two such tests running side by side
// (ctest -j) took each other's texts, and one waited half a minute for an
// owner that had gone. A test holds a ClipboardLock while it uses the
// clipboard, so that such tests take their turns on one display; runs on
// other displays are not held up.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace core_test {

class ClipboardLock {
 public:
  ClipboardLock() {
    const char* display = std::getenv("DISPLAY");
    std::string name = std::string("tarvello-clipboard-") + (display ? display : "") + ".lock";
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0)
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~ClipboardLock() {
    if (m_fd >= 0) ::close(m_fd);  // releases the lock
  }
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;

 private:
  int m_fd = -1;
};

}  // namespace core_test
