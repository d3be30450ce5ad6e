// Helpers of the host tests: temporary folders, test images, running the
// plughost program, and the pixels the TestInvert fixture must produce.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Descriptor.h"
#include "Document.h"
#include "ImageFile.h"

namespace plughost::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ProcessResult {
  int exitCode = -1;  // 128 + the signal that ended the process
  std::string out;
  std::string err;
  // What the process took: its largest resident memory and its processor
  // time (of all its threads).
  uint64_t peakMemoryBytes = 0;
  double cpuSeconds = 0;
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// A stand-in for the desktop's PDF viewer, for tests of opening a user
// guide: a desktop entry, made the default application for PDF files, in
// an applications folder of the data folder and a mimeapps.list in the
// configuration folder (a program must have those as its XDG_DATA_HOME and
// XDG_CONFIG_HOME, or be given Environment()). It records the files it is
// asked to open instead of showing them.
class StandInViewer {
 public:
  // In folders of its own.
  StandInViewer();
  // In the given data and configuration folders (a test process's own,
  // before anything asks the desktop for its applications).
  StandInViewer(const std::string& dataFolder, const std::string& configFolder);

  // XDG_DATA_HOME and XDG_CONFIG_HOME for a program that is to use it.
  EnvList Environment() const;
  // The files it was asked to open, in order: waits until there is at
  // least one, or timeoutMs have passed.
  std::vector<std::string> Opened(int timeoutMs = 10000) const;

 private:
  void Install();

  std::unique_ptr<TempDir> own_;
  std::string data_, config_, record_;
};

// The plughost program of this build, and the folder of the test-only
// fixture bundles.
const char* PlughostExecutable();
const char* TestPluginsFolder();

// Runs plughost with the fixture folder as an extra plug-ins folder, in a
// session of its own without a controlling terminal, with standard input
// from /dev/null. TARVELLO_ACCEPT_LICENSE is unset unless env sets it; an
// env value of "\x01" unsets the variable. It runs in workingFolder when one
// is given.
ProcessResult RunPlughostProgram(const std::vector<std::string>& args, const EnvList& env = {},
                                 const std::string& workingFolder = "");

// Runs any program (argv[0] is its path) as RunPlughostProgram runs plughost.
ProcessResult RunProgram(const std::vector<std::string>& argv, const EnvList& env = {},
                         const std::string& workingFolder = "");

// Limits the system puts on a plughost run (none by default).
struct ProcessLimits {
  // Writes that would make a file larger fail (EFBIG), as on a full disk;
  // with fileSizeSignal the system's signal (SIGXFSZ) is not ignored before
  // plughost starts, as a shell's ulimit -f leaves it.
  long long fileSizeBytes = -1;
  bool fileSizeSignal = false;
  // A process that takes more processor time than this is ended (SIGXCPU,
  // then SIGKILL a second later): a generous bound for runs that must not
  // hang. 0: none.
  int cpuSeconds = 0;
  // A bound on the memory the process may allocate (RLIMIT_DATA), so that a
  // run that would take gigabytes fails at once instead of taking them from
  // the machine; not set in builds with the address sanitizer, whose shadow
  // memory it would count. 0: none.
  uint64_t memoryBytes = 0;
};

// RunPlughostProgram within the given limits.
ProcessResult RunPlughostWithLimits(const std::vector<std::string>& args, const EnvList& env,
                                    const ProcessLimits& limits);

// RunPlughostProgram, with `meanwhile` called on this thread with plughost's
// process id once it is started (to find its windows or signal it); the
// result comes once plughost has ended after meanwhile returned.
ProcessResult RunPlughostMeanwhile(const std::vector<std::string>& args, const EnvList& env,
                                   const std::function<void(pid_t)>& meanwhile);

// Whether the child process has ended, without reaping it (meanwhile may
// ask this while RunPlughostMeanwhile still waits for it).
bool HasEnded(pid_t pid);

// Runs plughost as RunPlughostProgram does, but with a terminal of its own
// as the controlling terminal, while standard output and error still go to
// files and standard input is /dev/null. When the terminal shows `prompt`,
// `answer` and a line end are typed on it (once). terminal receives all the
// terminal showed.
ProcessResult RunPlughostOnTerminal(const std::vector<std::string>& args, const EnvList& env, const std::string& prompt,
                                    const std::string& answer, std::string* terminal);

// A document of pseudo-random samples; alpha adds a transparency plane
// holding every level from transparent to opaque.
std::unique_ptr<Document> MakeTestDocument(ColorMode mode, int depth, int32_t w, int32_t h, bool alpha,
                                           uint32_t seed = 1);

// A soft elliptical selection that leaves a border unselected, so that its
// bounding box is smaller than the document.
std::vector<uint8_t> MakeSelection(int32_t w, int32_t h);

// What TestInvert writes: every colour sample v becomes
// v + (max - 2v) * amount * weight / 25500 (integer division), weight =
// min(selection, transparency as 8 bits).
std::unique_ptr<Document> ExpectedInvert(const Document& in, int amount, const std::vector<uint8_t>* selection);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A greyscale 8-bit document holding a mask (for --selection files).
std::unique_ptr<Document> MaskDocument(const std::vector<uint8_t>& mask, int32_t w, int32_t h);

// The selection of MakeSelection for a run: written as a mask image to
// maskPath, with "--selection maskPath" appended to the run's arguments.
std::vector<uint8_t> SelectForRun(int32_t w, int32_t h, const std::string& maskPath, std::vector<std::string>& args);

// Writes an action file of one step: the filter with the given event
// identifier and bundle name, replayed with the given settings.
void WriteOneStepAction(const std::string& path, const std::string& event, const std::string& plugin,
                        const Descriptor& settings);

// Sets the number of the host's worker threads for as long as it lives.
struct WorkerThreadCount {
  explicit WorkerThreadCount(int threads);
  ~WorkerThreadCount();
  WorkerThreadCount(const WorkerThreadCount&) = delete;
  WorkerThreadCount& operator=(const WorkerThreadCount&) = delete;
};

// The bytes of an image file that declares width x height pixels (RGB
// PNG and JPEG, greyscale TIFF, 8 bits) and holds none: a few dozen bytes
// (122 for the TIFF) that ask for gigabytes.
std::string HeaderOnlyImage(FileFormat format, uint32_t width, uint32_t height);

// Compares two layers; returns "" or a description of the first difference.
std::string FirstDifference(const Layer& a, const Layer& b);

}  // namespace plughost::test
