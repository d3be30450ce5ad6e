// plughost's windows from outside: `plughost console` and `plughost run
// --dialog` as another process under the display, found by their windows,
// closed or signalled as a user or a service would, and what they wrote
// and exited with.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostFailure.h"
#include "ImageFile.h"
#include "OtherClientWindow.h"
#include "TestSupport.h"
#include "ui/CocoaUI.h"
#include "ui/tests/UITestSupport.h"

namespace {

namespace ph = plughost;
namespace pt = plughost::test;
namespace fs = std::filesystem;

TARVELLO_USING_NS

const std::string kPluginsFolder = TARVELLO_PLUGINS_DIR;
const char* const kConsoleTitle = "Tarvello Plug-in Console";
const char* const kPortraitTitle = "Lustrova";
// How long a window may take to open on a busy machine, and plughost to end
// once it was asked to.
constexpr int kWindowTimeoutMs = 40000;
constexpr auto kEndTimeout = std::chrono::seconds(30);

// Every file under the folder with its bytes: settings byte for byte.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files[it->path().string()] = pt::ReadBytes(it->path().string());
  return files;
}

// The names of the folder's entries, in order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until the process has ended (without reaping it); false when it
// still runs after the timeout, and then it is killed.
bool EndsInTime(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + kEndTimeout;
  while (std::chrono::steady_clock::now() < end) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  return false;
}

class PlughostWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    char pattern[] = "/tmp/plughost-windows-test-XXXXXX";
    root = mkdtemp(pattern);
    env = {{"XDG_DATA_HOME", root + "/data"}, {"XDG_CONFIG_HOME", root + "/config"}};
    in = File("photo.tif");
    ph::WriteImage(*ph::ReadImage(PORTRAIT_TEST_IMAGE), in);
    // A first run accepts the portrait filter's licence and makes its
    // settings, as a user's earlier runs did.
    pt::EnvList first = env;
    first.emplace_back("TARVELLO_ACCEPT_LICENSE", "yes");
    const pt::ProcessResult r =
        pt::RunPlughostProgram({"--quiet", "run", "Lustrova", in, File("first.tif"), "--preset", "Default"}, first);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    fs::remove(File("first.tif"));
  }
  void TearDown() override {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }

  std::string File(const std::string& name) const { return root + "/" + name; }

  // plughost with the arguments; `meanwhile` gets its process id while it
  // runs.
  pt::ProcessResult Run(const std::vector<std::string>& args, const std::function<void(pid_t)>& meanwhile,
                        const pt::EnvList& extra = {}) {
    pt::EnvList all = env;
    all.insert(all.end(), extra.begin(), extra.end());
    return pt::RunPlughostMeanwhile(args, all, meanwhile);
  }

  std::string root, in;
  pt::EnvList env;
};

// SIGTERM, SIGINT and SIGHUP while the console's window or a filter's
// dialog is open end the window as its Cancel does: plughost exits as
// cancelled, writes nothing, and the settings are byte for byte as before.
TEST_F(PlughostWindows, SignalsEndTheConsoleAndTheFiltersDialogAsCancelDoes) {
  struct Window {
    const char* what;
    std::vector<std::string> args;
    const char* title;
  } windows[] = {
      {"console", {"console", in, File("out.tif")}, kConsoleTitle},
      {"run --dialog", {"run", "Lustrova", in, File("out.tif"), "--dialog"}, kPortraitTitle},
  };
  const std::vector<std::string> before = Names(root);
  for (const Window& w : windows)
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(w.what) + ", signal " + std::to_string(signal));
      const auto data = FilesUnder(File("data")), config = FilesUnder(File("config"));
      bool shown = false, ended = false;
      const pt::ProcessResult r = Run(w.args, [&](pid_t pid) {
        shown = console_test::WindowOfProcess(pid, w.title, kWindowTimeoutMs);
        kill(pid, shown ? signal : SIGKILL);
        ended = EndsInTime(pid);
      });
      ASSERT_TRUE(shown) << "the window did not open: " << r.err;
      EXPECT_TRUE(ended) << "plughost was still running after the signal";
      EXPECT_EQ(r.exitCode, ph::kExitCancelled) << r.err;
      EXPECT_NE(r.err.find("cancelled; nothing was written"), std::string::npos) << r.err;
      EXPECT_EQ(Names(root), before);
      EXPECT_TRUE(FilesUnder(File("data")) == data) << "the filter's settings changed";
      EXPECT_TRUE(FilesUnder(File("config")) == config) << "plughost's settings changed";
    }
}

}  // namespace
