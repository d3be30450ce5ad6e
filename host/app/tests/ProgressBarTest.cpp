// The progress bar appears when standard error is a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ImageFile.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

TEST(ProgressBar, DrawnOnATerminal) {
  TempDir dir;
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 200, 150, false), dir.file("in.png"));
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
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
  EXPECT_NE(text.find("wrote"), std::string::npos) << text;
}

}  // namespace
}  // namespace plughost::test
