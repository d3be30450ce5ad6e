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
    if (pt::HasEnded(pid)) return true;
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
        shown = pt::WindowOfProcess(pid, w.title, kWindowTimeoutMs);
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

// The console checks every name its documents may take before its window
// opens: an OUTPUT-<n> beside the output that exists (without --overwrite)
// or that is the input is refused, and nothing opens or is written.
TEST_F(PlughostWindows, TheConsoleChecksTheNamesOfItsDocumentsBeforeItsWindowOpens) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // files made beside the output first
    std::string input;                 // "" for the photograph
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"its new document's name exists", {"out-2.tif"}, "", {}, "'" + File("out-2.tif") + "' exists already"},
      {"a later new document's name exists", {"out-7.tif"}, "", {}, "'" + File("out-7.tif") + "' exists already"},
      {"the input is named as a new document", {}, File("out-2.tif"), {"--overwrite"}, "is the input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : c.present) pt::WriteBytes(File(name), "keep");
    if (!c.input.empty()) fs::copy_file(in, c.input, fs::copy_options::overwrite_existing);
    const std::vector<std::string> before = Names(root);
    std::vector<std::string> args = {"console", c.input.empty() ? in : c.input, File("out.tif")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    bool opened = false, ended = false;
    const pt::ProcessResult r = Run(args, [&](pid_t pid) {
      opened = pt::WindowOfProcess(pid, kConsoleTitle, 3000, true);
      ended = EndsInTime(pid);
    });
    EXPECT_TRUE(ended) << "plughost was still running";
    EXPECT_FALSE(opened) << "the console's window opened";
    EXPECT_EQ(r.exitCode, ph::kExitUsage) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Names(root), before);
    for (const std::string& name : c.present) EXPECT_EQ(pt::ReadBytes(File(name)), "keep") << name;
    for (const std::string& name : c.present) fs::remove(File(name));
    if (!c.input.empty()) fs::remove(c.input);
  }
}

// The console's window closed with nothing run: nothing was changed, so
// nothing is written, and the close box (Cancel) ends as cancelled; an
// existing output that --overwrite lets be replaced stays as it was.
TEST_F(PlughostWindows, TheConsoleClosedWithNothingRunWritesNothing) {
  pt::WriteBytes(File("out-2.tif"), "keep");
  int width = 0, height = 0;
  bool opened = false, ended = false;
  const pt::ProcessResult r = Run({"console", in, File("out.tif"), "--overwrite"}, [&](pid_t pid) {
    opened = pt::WindowOfProcess(pid, kConsoleTitle, kWindowTimeoutMs, true, &width, &height);
    ended = EndsInTime(pid);
  });
  ASSERT_TRUE(opened) << "the console's window did not open: " << r.err;
  EXPECT_TRUE(ended) << "plughost was still running after its window was closed";
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 535);
  EXPECT_EQ(r.exitCode, ph::kExitCancelled) << r.err;
  EXPECT_NE(r.err.find("nothing was changed or written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(File("out.tif")));
  EXPECT_EQ(pt::ReadBytes(File("out-2.tif")), "keep");

  // Without an image, or without a display, nothing opens.
  EXPECT_EQ(pt::RunPlughostProgram({"console"}, env).exitCode, ph::kExitUsage);
  const pt::ProcessResult headless =
      pt::RunPlughostProgram({"console", in}, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}});
  EXPECT_EQ(headless.exitCode, ph::kExitNoDisplay) << headless.err;
  EXPECT_NE(headless.err.find("needs a display"), std::string::npos) << headless.err;
}

// Without PanelKit01 the console can show no window: it says so in an
// alert, and plughost ends as the plug-in's failure, writing nothing, so
// that a script can tell that no window opened.
TEST_F(PlughostWindows, WithoutPanelKitTheConsoleExitsAsAFailureAndWritesNothing) {
  const std::string bundle = File("plug-ins/TarvelloPluginConsole.plugin");
  fs::create_directories(File("plug-ins"));
  fs::copy(kPluginsFolder + "/TarvelloPluginConsole.plugin", bundle, fs::copy_options::recursive);
  fs::remove_all(bundle + "/Contents/PlugIns");
  bool alerted = false;
  const pt::ProcessResult r = Run(
      {"console", in, File("out.tif")},
      [&](pid_t pid) {
        alerted = pt::WindowOfProcess(pid, "", kWindowTimeoutMs, true);
        if (!EndsInTime(pid)) ADD_FAILURE() << "plughost was still running after the alert closed";
      },
      {{"TARVELLO_PLUGINS_DIR", File("plug-ins")}});
  EXPECT_TRUE(alerted) << "no alert came";
  EXPECT_EQ(r.exitCode, ph::kExitPluginError) << r.err;
  EXPECT_NE(r.err.find("the console's window could not be opened"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(File("out.tif")));
}

}  // namespace
