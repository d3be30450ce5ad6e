// The progress bar appears when standard error is a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ImageFile.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

// Drawn on a terminal of 50 columns: every state of the bar fits in 49, and
// the bar is cleared before the closing message.
TEST(ProgressBar, DrawnOnATerminal) {
  TempDir dir;
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 200, 150, false), dir.file("in.png"));
  int master = -1;
  struct winsize size {};
  size.ws_col = 50;
  size.ws_row = 20;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TESTINVERT_TILE", "20", 1);
    execl(PlughostExecutable(), PlughostExecutable(), "--plugins", TestPluginsFolder(), "run", "TestInvert", dir.file("in.png").c_str(),
          dir.file("out.png").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  EXPECT_NE(text.find("TestInvert ["), std::string::npos) << text;
  EXPECT_NE(text.find("100%"), std::string::npos) << text;
  const size_t wrote = text.find("plughost: wrote");
  ASSERT_NE(wrote, std::string::npos) << text;
  EXPECT_EQ(text.substr(wrote - 4, 4), "\r\033[K") << text;
  // Each drawing starts with a carriage return and ends by clearing the
  // rest of the line.
  for (size_t at = text.find("TestInvert ["); at != std::string::npos && at < wrote;
       at = text.find("TestInvert [", at + 1)) {
    const size_t end = text.find("\033[K", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 49u) << text.substr(at, end - at);
  }
}

}  // namespace
}  // namespace plughost::test
