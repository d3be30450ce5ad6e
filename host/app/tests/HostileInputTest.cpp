// plughost under hostile files and faults: images that declare more pixels
// than the machine can hold, inputs that are no regular file, output names
// the file system cannot take, a disk that fills up while a run writes, and
// signals while it writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "HostFailure.h"
#include "ImageFile.h"
#include "MemoryBudget.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

const char* kSettingsDocument =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
    "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/TI/1.0/presets/\">\r\n"
    "<zps:Name><![CDATA[Soft]]></zps:Name>\r\n"
    "<zps:Description><![CDATA[A soft look that lifts the shadows a little and keeps the highlights as they "
    "are, for portraits in the open shade and for landscapes under a grey sky.]]></zps:Description>\r\n"
    "<zps:VM_1953055085>\r\n<rdf:Seq>\r\n<rdf:_1>-1,30</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1953055085>\r\n"
    "</rdf:Document></rdf:RDF>";

struct HostileInput : ::testing::Test {
  TempDir dir;
  EnvList env;
  void SetUp() override {
    fs::create_directory(dir.file("no-plugins"));
    env = {{"TARVELLO_PLUGINS_DIR", dir.file("no-plugins")}, {"TESTINVERT_LOG", dir.file("log")}};
    WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 4, 4, false, 3), dir.file("in.png"));
  }
  ProcessResult Run(const std::vector<std::string>& args) { return RunPlughostProgram(args, env); }
  // What the folder holds besides the test's own files: outputs, actions,
  // temporary files.
  std::vector<std::string> Written() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name != "no-plugins" && name != "in.png" && name != "look.xml" && name != "log" && name != "pipe")
        names.push_back(name);
    }
    return names;
  }
};

// Opens the pipe's writing end and closes it again, once plughost has opened
// its reading end, so that a plughost that waits for a writer is let go
// (reading nothing) instead of hanging the test.
class PipeReleaser {
 public:
  explicit PipeReleaser(const std::string& path)
      : thread_([this, path] {
          while (!done_) {
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~PipeReleaser() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A pipe or a device given as a file is refused at once: opening a pipe
// waits for a writer, and reading a terminal or a device waits for input or
// never ends.
TEST_F(HostileInput, PipesAndDevicesAreRefusedInsteadOfRead) {
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  WriteBytes(dir.file("look.xml"), kSettingsDocument);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  } cases[] = {
      {"input pipe", {"run", "TestInvert", dir.file("pipe"), dir.file("out.png")}, kExitInput, "is a pipe"},
      {"input device", {"run", "TestInvert", "/dev/zero", dir.file("out.png")}, kExitInput, "is a device"},
      {"selection pipe",
       {"run", "TestInvert", dir.file("in.png"), dir.file("out.png"), "--selection", dir.file("pipe")},
       kExitInput,
       "is a pipe"},
      {"settings pipe",
       {"run", "TestInvert", dir.file("in.png"), dir.file("out.png"), "--settings", dir.file("pipe")},
       kExitInput,
       "is a pipe"},
      {"action pipe", {"play", dir.file("pipe"), dir.file("in.png"), dir.file("out.png")}, kExitAction, "is a pipe"},
      {"image info of a pipe", {"info", dir.file("pipe")}, kExitInput, "is a pipe"},
  };
  PipeReleaser releaser(dir.file("pipe"));
  for (const Case& c : cases) {
    ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(Written(), std::vector<std::string>()) << c.name;
  }
}

// An output name longer than the file system takes is refused before the
// filter runs; the longest names it takes are written (the temporary file
// beside them must fit too).
TEST_F(HostileInput, OutputNamesTheFileSystemCannotTakeAreRefusedBeforeFiltering) {
  const size_t limit = static_cast<size_t>(pathconf(dir.path().c_str(), _PC_NAME_MAX));
  const std::string tooLong = std::string(limit + 1 - 4, 'x') + ".png";
  ProcessResult r = Run({"run", "TestInvert", dir.file("in.png"), dir.file(tooLong), "--trace"});
  EXPECT_EQ(r.exitCode, kExitOutput) << r.err;
  EXPECT_NE(r.err.find("its name is " + std::to_string(limit + 1) + " bytes long"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("call Start"), std::string::npos) << "the filter ran:\n" << r.err;

  const std::string longest = std::string(limit - 4, 'y') + ".png";
  r = Run({"run", "TestInvert", dir.file("in.png"), dir.file(longest), "--quiet"});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_EQ(Written(), std::vector<std::string>{longest});

  const std::string deep = dir.path() + "/" + std::string(PATH_MAX, 'z') + "/out.png";
  r = Run({"run", "TestInvert", dir.file("in.png"), deep, "--quiet"});
  EXPECT_EQ(r.exitCode, kExitOutput) << r.err;
}

// A disk too full for the action file of --record: the run says so before
// any image is written and leaves neither the image nor the action (nor a
// temporary file). Here the image fits in what is left, the action does not.
TEST_F(HostileInput, RecordingOntoAFullDiskLeavesNeitherImageNorAction) {
  WriteBytes(dir.file("look.xml"), kSettingsDocument);
  const std::vector<std::string> args = {"run",      "TestInvert", dir.file("in.png"),       dir.file("out.png"),
                                         "--settings", dir.file("look.xml"), "--record", dir.file("look.action")};
  ProcessResult r = RunPlughostWithLimits(args, env, ProcessLimits{600});
  EXPECT_EQ(r.exitCode, kExitOutput) << r.err;
  EXPECT_NE(r.err.find("cannot write '" + dir.file("look.action") + "'"), std::string::npos) << r.err;
  EXPECT_EQ(Written(), std::vector<std::string>());

  // With room for both, both are written.
  r = RunPlughostWithLimits(args, env, ProcessLimits{});
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  ASSERT_GT(fs::file_size(dir.file("look.action")), 600u);
  ASSERT_LT(fs::file_size(dir.file("out.png")), 600u);
}

// A file-size limit left as a shell's ulimit -f leaves it (SIGXFSZ not
// ignored): the write that goes beyond it fails as on a full disk, the run
// says so and ends as an output failure, and no temporary file is left.
TEST_F(HostileInput, AFileSizeLimitFailsTheWriteInsteadOfEndingPlughost) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 64, 64, false, 4), dir.file("in.png"));
  ProcessLimits limits;
  limits.fileSizeBytes = 4096;
  limits.fileSizeSignal = true;
  for (const char* output : {"out.png", "out.tif", "out.jpg"}) {
    SCOPED_TRACE(output);
    ProcessResult r = RunPlughostWithLimits({"run", "TestInvert", dir.file("in.png"), dir.file(output)}, env, limits);
    EXPECT_EQ(r.exitCode, kExitOutput) << r.err;
    EXPECT_NE(r.err.find("cannot write '" + dir.file(output) + "'"), std::string::npos) << r.err;
    EXPECT_EQ(Written(), std::vector<std::string>());
  }
}

// A file of a few dozen bytes can declare 30000 x 30000 pixels: the run is
// weighed before anything is allocated and refused with what it would need.
// (The limit comes from TARVELLO_MEMORY_LIMIT here, so that the test does
// not depend on the machine's memory.)
TEST_F(HostileInput, ImagesLargerThanTheMemoryAreRefusedBeforeAnyPixel) {
  struct Case {
    const char* file;
    FileFormat format;
    const char* need;
  } cases[] = {
      {"bomb.png", FileFormat::PNG, "5.4 GB"},  // the image and the filter's copy of it, RGB
      {"bomb.tif", FileFormat::TIFF, "1.8 GB"}, // grey
      {"bomb.jpg", FileFormat::JPEG, "5.4 GB"},
  };
  for (const Case& c : cases) {
    const std::string bytes = HeaderOnlyImage(c.format, 30000, 30000);
    ASSERT_LE(bytes.size(), 122u);
    WriteBytes(dir.file(c.file), bytes);
    EnvList e = env;
    e.push_back({"TARVELLO_MEMORY_LIMIT", "1G"});
    ProcessResult r = RunPlughostProgram({"run", "TestInvert", dir.file(c.file), dir.file("out.png")}, e);
    EXPECT_EQ(r.exitCode, kExitInput) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find("is 30000 x 30000 pixels: filtering it with TestInvert needs about " + std::string(c.need) +
                         " of memory, but TARVELLO_MEMORY_LIMIT is 1.1 GB"),
              std::string::npos)
        << c.file << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out.png")));
  }
  // Only reading it weighs the image alone.
  EnvList e = env;
  e.push_back({"TARVELLO_MEMORY_LIMIT", "100M"});
  ProcessResult r = RunPlughostProgram({"info", dir.file("bomb.png")}, e);
  EXPECT_EQ(r.exitCode, kExitInput) << r.err;
  EXPECT_NE(r.err.find("reading it needs about 2.7 GB of memory"), std::string::npos) << r.err;
}

// The memory a run may take is the least of what the system has available,
// what the control group's limit leaves and TARVELLO_MEMORY_LIMIT (bytes,
// or with K, M or G); a value that is no amount is not taken.
TEST(MemoryBudget, TheLimitFromTheEnvironment) {
  struct Case {
    const char* value;
    uint64_t bytes;  // 0: not taken
  } cases[] = {{"1000", 1000}, {"2K", 2048}, {"3M", 3u << 20}, {"1.5G", 3u << 29}, {"4kb", 4096},
               {"abc", 0},     {"-5", 0},    {"12Q", 0},       {"", 0}};
  for (const Case& c : cases) {
    setenv("TARVELLO_MEMORY_LIMIT", c.value, 1);
    const AvailableMemory a = MeasureAvailableMemory();
    if (c.bytes) {
      EXPECT_EQ(a.bytes, c.bytes) << c.value;
      EXPECT_EQ(a.bound, "TARVELLO_MEMORY_LIMIT") << c.value;
    } else {
      EXPECT_NE(a.bound, "TARVELLO_MEMORY_LIMIT") << c.value;
    }
  }
  unsetenv("TARVELLO_MEMORY_LIMIT");
  EXPECT_GT(MeasureAvailableMemory().bytes, 0u);
}

// The output's temporary file while plughost writes it, as plughost's open
// files show it: "" while there is none.
std::string WritingFile(pid_t pid, const std::string& folder, const std::string& input) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator(fds, ec)) {
    const std::string target = fs::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind(folder + "/", 0) == 0 && target != input && target != folder + "/log") return target;
  }
  return "";
}

// Starts plughost on a large image and stops it while it writes the output.
// Returns its pid, or -1 when the write ended before it could be caught.
pid_t StartAndStopWhileWriting(const HostileInput& t, const std::string& output, std::string* writing) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setsid();
    for (const auto& [k, v] : t.env) setenv(k.c_str(), v.c_str(), 1);
    freopen("/dev/null", "w", stderr);
    execl(PlughostExecutable(), PlughostExecutable(), "--plugins", TestPluginsFolder(), "run", "TestInvert",
          t.dir.file("big.tif").c_str(), output.c_str(), "--quiet", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200000; ++i) {
    *writing = WritingFile(pid, t.dir.path(), t.dir.file("big.tif"));
    if (!writing->empty()) {
      kill(pid, SIGSTOP);
      if (!fs::exists(output)) return pid;
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Ctrl-C, SIGTERM or SIGHUP while the output is written: the run ends as
// cancelled and nothing is left beside the output, neither the output nor
// a temporary file. Killed outright, it leaves nothing either where the file
// system has unnamed temporary files.
TEST_F(HostileInput, SignalsWhileTheOutputIsWrittenLeaveNothing) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 16, 3000, 3000, true, 5), dir.file("big.tif"));
  struct Case {
    int signal;
    int exitCode;
  } cases[] = {{SIGINT, kExitCancelled}, {SIGTERM, kExitCancelled}, {SIGHUP, kExitCancelled}, {SIGKILL, -1}};
  for (const Case& c : cases) {
    const std::string output = dir.file("out-" + std::to_string(c.signal) + ".tif");
    std::string writing;
    pid_t pid = -1;
    for (int attempt = 0; attempt < 5 && pid < 0; ++attempt) {
      pid = StartAndStopWhileWriting(*this, output, &writing);
      fs::remove(output);
    }
    if (pid < 0) GTEST_SKIP() << "every write ended before it could be caught";
    kill(pid, c.signal);
    kill(pid, SIGCONT);
    int status = 0;
    waitpid(pid, &status, 0);
    if (c.exitCode >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << c.signal << " ended plughost";
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << "signal " << c.signal;
    } else if (writing.find("(deleted)") == std::string::npos) {
      // A named temporary file: this file system has no unnamed ones.
      continue;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name != "no-plugins" && name != "in.png" && name != "big.tif" && name != "log") left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>()) << "signal " << c.signal << ", the write was " << writing;
  }
}

}  // namespace
}  // namespace plughost::test
