// End-to-end runs of the plughost program with the TestInvert fixture:
// generated images in every mode, recording and replaying actions, and every
// way a run can fail.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "ActionFile.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

// Runs with no plug-ins but the fixtures (the real plug-ins folder is
// replaced by an empty one).
struct PlughostRun : ::testing::Test {
  // Holds the inputs, outputs, action files and log of one test. GoogleTest makes a new fixture
  // object for each test, so no test sees another's files.
  TempDir dir;
  // The environment that Run gives to each plughost of the test, filled in SetUp.
  EnvList env;
  void SetUp() override {
    fs::create_directory(dir.file("no-plugins"));
    // The fixture plug-in writes its log to the path given here, and Log() reads the same path, so
    // the two must stay in step.
    env = {{"TARVELLO_PLUGINS_DIR", dir.file("no-plugins")}, {"TESTINVERT_LOG", dir.file("log")}};
  }
  // Works on a copy of env, with the extra variables added behind it, so a setting such as
  // TESTINVERT_DIALOG holds for one run and is gone in the next. The replay tests depend on this.
  ProcessResult Run(const std::vector<std::string>& args, EnvList extra = {}) {
    EnvList e = env;
    e.insert(e.end(), extra.begin(), extra.end());
    return RunPlughostProgram(args, e);
  }
  std::string Log() { return ReadBytes(dir.file("log")); }
};

// One combination of image and plug-in behaviour for PlughostModes. An empty pluginMode lets the
// fixture do its work inside Start, "continue" makes it work through Continue calls, and legacy
// sets TESTINVERT_LEGACY to 1.
struct ModeCase {
  ColorMode mode;
  int depth;
  bool alpha;
  bool selection;
  const char* pluginMode;  // TESTINVERT_MODE
  bool legacy;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. It is
// declared before the suite uses it and defined after CaseName, which it calls.
void PrintTo(const ModeCase& c, std::ostream* os);

// Builds the test's name from the parameter: RGB, 8 bits and nothing else gives "RGB8Start", while
// the Lab case with alpha, continue and legacy gives "Lab8AlphaContinueLegacy". GoogleTest wants
// names that are unique within the suite and made of letters, digits and underscores, so a new
// field in ModeCase needs its own part here if two cases differ by nothing else.
std::string CaseName(const ::testing::TestParamInfo<ModeCase>& info) {
  const ModeCase& c = info.param;
  std::string n = std::string(c.mode == ColorMode::Grey ? "Grey" : c.mode == ColorMode::RGB ? "RGB" : "Lab") +
                  std::to_string(c.depth);
  if (c.alpha) n += "Alpha";
  if (c.selection) n += "Selection";
  n += c.pluginMode[0] ? "Continue" : "Start";
  if (c.legacy) n += "Legacy";
  return n;
}

// The index 0 merely fills the TestParamInfo; CaseName reads nothing but the parameter.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << CaseName({c, 0}); }

// Takes the folder and environment from PlughostRun and the case from WithParamInterface.
// PlughostRun already derives from Test, so the interface class is used here rather than
// TestWithParam.
class PlughostModes : public PlughostRun, public ::testing::WithParamInterface<ModeCase> {};

// The fixture's output matches the expected pixels in every mode, depth,
// with and without selection and transparency, whether it works inside
// Start (padded tiles, plane by plane) or through Continue calls (all
// planes interleaved).
TEST_P(PlughostModes, InvertsToExpectedPixels) {
  const ModeCase& c = GetParam();
  const int32_t w = 83, h = 61;  // not a multiple of the fixture's tile size
  auto doc = MakeTestDocument(c.mode, c.depth, w, h, c.alpha, 7);
  WriteImage(*doc, dir.file("in.tif"));
  std::vector<std::string> args = {"run", "TestInvert", dir.file("in.tif"), dir.file("out.tif"), "--quiet"};
  std::vector<uint8_t> sel;
  // The same selection serves twice: as the mask file for the run and, through sel, for the
  // expected pixels. Without a selection sel stays empty and ExpectedInvert gets a null pointer
  // instead.
  if (c.selection) sel = SelectForRun(w, h, dir.file("mask.png"), args);
  // Read before the run, to prove afterwards that the input file was not rewritten.
  std::string before = ReadBytes(dir.file("in.tif"));
  // Silent runs need no display.
  ProcessResult r = Run(args, {{"TESTINVERT_MODE", c.pluginMode},
                               {"TESTINVERT_LEGACY", c.legacy ? "1" : "0"},
                               {"DISPLAY", "\x01"},
                               {"WAYLAND_DISPLAY", "\x01"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.file("in.tif")), before);
  auto out = ReadImage(dir.file("out.tif"));
  auto expected = ExpectedInvert(*doc, 100, c.selection ? &sel : nullptr);
  // Mode and depth are asserted first, because a comparison of pixels means nothing between layers
  // of different kinds.
  ASSERT_EQ(out->mode(), c.mode);
  ASSERT_EQ(out->depth(), c.depth);
  // An empty string means that no difference was found; otherwise the failure message shows what
  // FirstDifference returned.
  EXPECT_EQ(FirstDifference(out->layer(0), expected->layer(0)), "");
}

// The cases are a choice, not the full product of the fields: each mode appears at both depths,
// selection and alpha appear alone and together, and the Continue path is run once per colour
// mode.
INSTANTIATE_TEST_SUITE_P(
    AllModes, PlughostModes,
    ::testing::Values(ModeCase{ColorMode::RGB, 8, false, false, "", false},
                      ModeCase{ColorMode::RGB, 16, false, false, "", false},
                      ModeCase{ColorMode::Grey, 8, false, false, "", false},
                      ModeCase{ColorMode::Grey, 16, true, false, "", false},
                      ModeCase{ColorMode::Lab, 8, false, false, "", false},
                      ModeCase{ColorMode::Lab, 16, false, true, "", false},
                      ModeCase{ColorMode::RGB, 8, true, true, "", false},
                      ModeCase{ColorMode::RGB, 16, true, true, "", false},
                      ModeCase{ColorMode::Grey, 8, false, true, "continue", false},
                      ModeCase{ColorMode::RGB, 16, true, true, "continue", false},
                      ModeCase{ColorMode::Lab, 8, true, false, "continue", true}),
    CaseName);

TEST_F(PlughostRun, CallsTheSelectorsInOrder) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 20, 10, false), dir.file("in.png"));
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("in.png"), dir.file("out.png")}).exitCode, 0);
  // The whole log is compared, so an extra, missing or reordered call fails too. A run without
  // --dialog shows playInfo=2, and the amount is 100 when nothing sets another.
  EXPECT_EQ(Log(), "Parameters\nPrepare\nStart playInfo=2\namount=100\nFinish\n");
}

TEST_F(PlughostRun, ContinueIsCalledUntilTheRequestsAreEmpty) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 20, 10, false), dir.file("in.png"));
  // Tiles of 8 pixels over 20 x 10 give three columns (8, 8 and 4 wide) and two rows (8 and 2
  // high), hence six Continue lines in the log.
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("in.png"), dir.file("out.png")},
                {{"TESTINVERT_MODE", "continue"}, {"TESTINVERT_TILE", "8"}})
                .exitCode,
            0);
  // 3 x 2 tiles: one Continue per tile after Start asked for the first.
  EXPECT_EQ(Log(), "Parameters\nPrepare\nStart playInfo=2\namount=100\nContinue\nContinue\nContinue\nContinue\n"
                   "Continue\nContinue\nFinish\n");
}

TEST_F(PlughostRun, FormatsInAndOut) {
  // JPEG in, PNG out; PNG with alpha in, TIFF out: the pixels are those of
  // the decoded input, inverted.
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 32, 24, false);
  WriteImage(*doc, dir.file("in.jpg"));
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("in.jpg"), dir.file("out.png")}).exitCode, 0);
  // JPEG is lossy, so the expected pixels come from the decoded file and not from doc, whose
  // values the file no longer holds exactly.
  auto decoded = ReadImage(dir.file("in.jpg"));
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out.png"))->layer(0), ExpectedInvert(*decoded, 100, nullptr)->layer(0)), "");

  // PNG keeps 16-bit grey with alpha without loss, so here the generated document itself can serve
  // as the source of the expected pixels.
  auto alpha = MakeTestDocument(ColorMode::Grey, 16, 32, 24, true);
  WriteImage(*alpha, dir.file("a.png"));
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("a.png"), dir.file("a.tif")}).exitCode, 0);
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("a.tif"))->layer(0), ExpectedInvert(*alpha, 100, nullptr)->layer(0)), "");
}

TEST_F(PlughostRun, FiltersTheChosenLayerOnly) {
  auto doc = MakeTestDocument(ColorMode::RGB, 8, 16, 16, false, 1);
  Layer& top = doc->addLayer("Top", true);
  top.setOpacity(60);
  WriteImage(*doc, dir.file("layers.tif"));
  // Layers are counted from 1 on the command line and from 0 in the document: --layer 1 is
  // layer(0), the bottom one, although "Top" was added after it.
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("layers.tif"), dir.file("out.tif"), "--layer", "1"}).exitCode, 0);
  auto out = ReadImage(dir.file("out.tif"));
  ASSERT_EQ(out->layerCount(), 2u);
  // ExpectedInvert is given a whole document, so the bottom layer is made the current one before
  // the expectation for layer(0) is built.
  doc->setCurrentLayer(0);
  EXPECT_EQ(FirstDifference(out->layer(0), ExpectedInvert(*doc, 100, nullptr)->layer(0)), "");
  // The layer that was not chosen must come through with its pixels, name and opacity of 60
  // unchanged.
  EXPECT_EQ(FirstDifference(out->layer(1), doc->layer(1)), "");
  EXPECT_EQ(out->layer(1).name(), "Top");
  EXPECT_EQ(out->layer(1).opacity(), 60);
}

TEST_F(PlughostRun, RecordsAfterADialogRunAndReplaysSilently) {
  // The two images differ in size, depth and alpha, so the replay shows that the recorded step is
  // not tied to the image it was recorded on.
  auto first = MakeTestDocument(ColorMode::RGB, 16, 30, 20, false, 3);
  auto second = MakeTestDocument(ColorMode::RGB, 8, 25, 15, true, 4);
  WriteImage(*first, dir.file("first.tif"));
  WriteImage(*second, dir.file("second.png"));
  // TESTINVERT_DIALOG supplies the dialog's answer, so no one has to press a button. The value 40
  // differs from the usual 100, which lets the later checks tell a recorded amount from the
  // default.
  ProcessResult rec = Run({"run", "TestInvert", dir.file("first.tif"), dir.file("first-out.tif"), "--dialog",
                           "--record", dir.file("step.action")},
                          {{"TESTINVERT_DIALOG", "40"}});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("first-out.tif"))->layer(0), ExpectedInvert(*first, 40, nullptr)->layer(0)), "");

  ProcessResult show = Run({"show", dir.file("step.action")});
  ASSERT_EQ(show.exitCode, 0);
  EXPECT_NE(show.out.find("'tiAm': integer 40"), std::string::npos) << show.out;

  // Empties the log of the recording run, so that the comparison below sees the lines of the
  // replay alone.
  WriteBytes(dir.file("log"), "");
  // TESTINVERT_DIALOG is not set for this run, so the amount of 40 can come only from the action
  // file.
  ProcessResult play = Run({"play", dir.file("step.action"), dir.file("second.png"), dir.file("second-out.png")});
  ASSERT_EQ(play.exitCode, 0) << play.err;
  EXPECT_EQ(Log(), "Prepare\nStart playInfo=2\namount=40\nFinish\n");  // no Parameters with recorded settings
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("second-out.png"))->layer(0), ExpectedInvert(*second, 40, nullptr)->layer(0)), "");

  // With --dialog the recorded settings preload the dialog.
  WriteBytes(dir.file("log"), "");
  ASSERT_EQ(Run({"play", dir.file("step.action"), dir.file("second.png"), dir.file("third.png"), "--dialog"}).exitCode, 0);
  // With --dialog playInfo is 1 where the silent replay above had 2. The amount is still 40
  // although the environment names none, and Parameters is still not called.
  EXPECT_EQ(Log(), "Prepare\nStart playInfo=1\namount=40\nFinish\n");
}

TEST_F(PlughostRun, LegacyProceduresRecordAndReplayTheSameWay) {
  auto doc = MakeTestDocument(ColorMode::Grey, 8, 12, 12, false);
  WriteImage(*doc, dir.file("in.png"));
  // Both runs use the legacy procedures, but the dialog's answer goes to the recording alone. The
  // 70 expected at the end must therefore have travelled through s.action.
  EnvList legacy = {{"TESTINVERT_LEGACY", "1"}};
  EnvList dialog = legacy;
  dialog.push_back({"TESTINVERT_DIALOG", "70"});
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("in.png"), dir.file("a.png"), "--dialog", "--record", dir.file("s.action")},
                dialog).exitCode, 0);
  ASSERT_EQ(Run({"play", dir.file("s.action"), dir.file("in.png"), dir.file("b.png")}, legacy).exitCode, 0);
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("b.png"))->layer(0), ExpectedInvert(*doc, 70, nullptr)->layer(0)), "");
}

TEST_F(PlughostRun, BatchReplayIntoAFolder) {
  auto a = MakeTestDocument(ColorMode::RGB, 8, 10, 10, false, 1), b = MakeTestDocument(ColorMode::Grey, 16, 9, 7, false, 2);
  WriteImage(*a, dir.file("a.png"));
  WriteImage(*b, dir.file("b.tif"));
  // Records an amount of 25 on a.png; x.png is just the output this run has to have and is not
  // looked at again.
  ASSERT_EQ(Run({"run", "TestInvert", dir.file("a.png"), dir.file("x.png"), "--dialog", "--record", dir.file("s.action")},
                {{"TESTINVERT_DIALOG", "25"}}).exitCode, 0);
  fs::create_directory(dir.file("outdir"));
  // Each output takes the name of its input inside the folder, and so its format as well: a.png
  // stays a PNG and b.tif a TIFF. The step recorded on 8-bit RGB is also applied to 16-bit grey.
  ProcessResult r = Run({"play", dir.file("s.action"), "--into", dir.file("outdir"), dir.file("a.png"), dir.file("b.tif")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("outdir/a.png"))->layer(0), ExpectedInvert(*a, 25, nullptr)->layer(0)), "");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("outdir/b.tif"))->layer(0), ExpectedInvert(*b, 25, nullptr)->layer(0)), "");
}

TEST_F(PlughostRun, ListsThePlugins) {
  ProcessResult r = Run({"list"});
  ASSERT_EQ(r.exitCode, 0);
  // Looks for parts of the listing only, so its layout may change without breaking the test.
  EXPECT_NE(r.out.find("TestInvert"), std::string::npos);
  EXPECT_NE(r.out.find("rgb16"), std::string::npos);
}

TEST_F(PlughostRun, AboutCallsTheAboutSelector) {
  ProcessResult r = Run({"about", "TestInvert"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The log holds this one line: showing the about box must not start a filter run, with its
  // Parameters, Prepare and Start.
  EXPECT_EQ(Log(), "About\n");
}

// --------------------------------------------------------------- failures

// A bundle beside the fixture: a copy of its library under another
// manifest, or a manifest with a broken library.
void MakeBundle(const std::string& folder, const std::string& name, const std::string& manifest, bool realLibrary) {
  // The layout is folder/Name.plugin/Contents, holding manifest.ini and Name.so. Missing parent
  // folders are created too, so the first bundle also makes the plug-ins folder itself.
  fs::create_directories(folder + "/" + name + ".plugin/Contents");
  WriteBytes(folder + "/" + name + ".plugin/Contents/manifest.ini", manifest);
  std::string lib = folder + "/" + name + ".plugin/Contents/" + name + ".so";
  if (realLibrary)
    fs::copy_file(std::string(TESTINVERT_BUNDLE) + "/Contents/TestInvert.so", lib);
  else
    WriteBytes(lib, "this is not a shared library");
}

// One way for a run to fail and what must be seen of it. The last three fields have defaults, so a
// case spells them out only up to the last one that differs; their order matters for that reason.
struct FailureCase {
  const char* name;
  std::vector<std::string> extraArgs;
  EnvList env;
  int exitCode;
  const char* message;  // part of the one-line error
  // The name to run, or the marker "PLAY", which makes the test replay bad.action instead of
  // running a plug-in by name.
  std::string plugin = "TestInvert";
  std::string input = "in.png";
  std::string output = "out.png";
};

// Prints the case by its name; the same name becomes the test's name in the suite below.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PlughostFailures : public PlughostRun, public ::testing::WithParamInterface<FailureCase> {};

// Every failure: a distinct exit code, one clear line, no output written
// (an existing output file is left as it was) and the input untouched.
TEST_P(PlughostFailures, FailsCleanly) {
  const FailureCase& c = GetParam();
  // This is a 16-bit image on purpose: RgbOnly lists only rgb8 and must refuse it, while Broken
  // lists rgb16, so that its failure is due to the library and not to the mode.
  WriteImage(*MakeTestDocument(ColorMode::RGB, 16, 24, 16, false), dir.file("in.png"));
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 24, 16, false), dir.file("in8.png"));
  // Begins with the genuine PNG signature, so the file is taken for a PNG and fails in the
  // decoder, unlike bad.action, which is not recognised as an image when a case uses it as input.
  WriteBytes(dir.file("garbage.png"), "\x89PNG\r\n\x1a\n this is cut short");
  WriteBytes(dir.file("old.png"), "previous output");
  WriteBytes(dir.file("bad.action"), "[Action]\nVersion=1\nSteps=1\n[Step 1]\nPlugin=TestInvert\nSettings=AAAA\n");
  MakeBundle(dir.file("extra"), "RgbOnly", "[Plug-in]\nName=RgbOnly\nModes=rgb8\n", true);
  MakeBundle(dir.file("extra"), "Broken", "[Plug-in]\nName=Broken\nModes=rgb16\n", false);
  MakeBundle(dir.file("extra"), "NoModes", "[Plug-in]\nName=NoModes\n", true);
  std::string input = dir.file(c.input), output = dir.file(c.output);
  // Taken after all files are set up and before the run. For missing.png and for outputs that do
  // not exist yet, the contents alone say little, so existence is recorded separately.
  std::string inputBefore = ReadBytes(input), outputBefore = ReadBytes(output);
  bool outputExisted = fs::exists(output);
  // The option for the folder of extra bundles goes before the command, the case's own arguments
  // after the files.
  std::vector<std::string> args = {"--plugins", dir.file("extra")};
  if (c.plugin == "PLAY") {
    args.insert(args.end(), {"play", dir.file("bad.action"), input, output});
  } else {
    args.insert(args.end(), {"run", c.plugin, input, output});
  }
  args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
  ProcessResult r = Run(args, c.env);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Exactly one newline in the error output means one line: no warnings before it and no second
  // message after it.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(ReadBytes(input), inputBefore);
  // Covers both situations: a new output must not have appeared, and old.png must still be there,
  // with the next check comparing its contents.
  EXPECT_EQ(fs::exists(output), outputExisted);
  EXPECT_EQ(ReadBytes(output), outputBefore);
  // A name starting with a dot is taken for a temporary file left by the writer. The iterator does
  // not descend into subfolders, so only the folder that holds the outputs is searched.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

// Cases that share an exit code are told apart by their message, such as the three for
// kExitPluginLoad. ExistingOutputKept passes --overwrite, so the file already there is not what
// stops the run; the plug-in's error does, and the old contents must survive it. StuckInContinue
// needs continue mode, because its limit counts repeated requests. BadActionFile names PLAY as its
// plug-in to reach the replay branch.
INSTANTIATE_TEST_SUITE_P(
    AllFailures, PlughostFailures,
    ::testing::Values(
        FailureCase{"MissingInput", {}, {}, kExitInput, "cannot open", "TestInvert", "missing.png"},
        FailureCase{"DamagedInput", {}, {}, kExitInput, "not a readable PNG", "TestInvert", "garbage.png"},
        FailureCase{"NotAnImage", {}, {}, kExitInput, "not a PNG, TIFF or JPEG", "TestInvert", "bad.action"},
        FailureCase{"UnknownPlugin", {}, {}, kExitPluginLoad, "no plug-in named 'Nope'", "Nope"},
        FailureCase{"UnloadableLibrary", {}, {}, kExitPluginLoad, "cannot load the plug-in 'Broken'", "Broken"},
        FailureCase{"ManifestWithoutModes", {}, {}, kExitPluginLoad, "lists no Modes", "NoModes"},
        FailureCase{"ModeRefused", {}, {}, kExitModeRefused, "does not accept rgb16 images", "RgbOnly"},
        FailureCase{"PluginError", {}, {{"TESTINVERT_FAIL", "start"}}, kExitPluginError, "reported error -30010"},
        FailureCase{"RefusedRequest", {}, {{"TESTINVERT_FAIL", "badrect"}}, kExitPluginError, "a parameter error (-50)"},
        FailureCase{"CancelledDialog", {"--dialog"}, {{"TESTINVERT_DIALOG", "cancel"}}, kExitCancelled, "cancelled"},
        FailureCase{"SuiteLeft", {}, {{"TESTINVERT_FAIL", "leak"}}, kExitPluginContract, "still holding the suite(s) \"ColorSpace Suite\" v1"},
        FailureCase{"SuiteReleasedTwice", {}, {{"TESTINVERT_FAIL", "overrelease"}}, kExitPluginContract, "more often than it acquired it"},
        FailureCase{"ExceptionEscapes", {}, {{"TESTINVERT_FAIL", "throw"}}, kExitPluginContract, "exception"},
        FailureCase{"CallFromAThread", {}, {{"TESTINVERT_FAIL", "thread"}}, kExitPluginContract, "thread other than"},
        FailureCase{"StuckInContinue", {}, {{"TESTINVERT_FAIL", "stuck"}, {"TESTINVERT_MODE", "continue"}},
                    kExitPluginContract, "asked for the same area 1001 times in a row without changing anything"},
        FailureCase{"BadActionFile", {}, {}, kExitAction, "damaged Settings", "PLAY"},
        FailureCase{"UnknownOutputFormat", {}, {}, kExitUsage, "cannot tell the image format", "TestInvert", "in.png", "out.bmp"},
        FailureCase{"OutputFolderMissing", {}, {}, kExitOutput, "does not exist", "TestInvert", "in.png", "nodir/out.png"},
        FailureCase{"ExistingOutputKept", {"--overwrite"}, {{"TESTINVERT_FAIL", "start"}}, kExitPluginError, "reported", "TestInvert", "in.png", "old.png"},
        FailureCase{"NoDisplay", {"--dialog"}, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}}, kExitNoDisplay, "needs a display"}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(PlughostRun, CtrlCCancelsTheRunAndWritesNothing) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 16, 16, false), dir.file("in.png"));
  // The program is started by hand because the test needs the process id while the run is still
  // going on.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set after the fork, so the variables change the child alone and the test program's own
    // environment stays as it was.
    setenv("TARVELLO_PLUGINS_DIR", dir.file("no-plugins").c_str(), 1);
    setenv("TESTINVERT_LOG", dir.file("log").c_str(), 1);
    setenv("TESTINVERT_FAIL", "wait-cancel", 1);
    freopen("/dev/null", "w", stderr);
    // The list of arguments must end in a null pointer of pointer type, since execl takes variable
    // arguments. It returns only when the program could not be started.
    execl(PlughostExecutable(), PlughostExecutable(), "--plugins", TestPluginsFolder(), "run", "TestInvert", dir.file("in.png").c_str(),
          dir.file("out.png").c_str(), static_cast<char*>(nullptr));
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // program; running them here would repeat the parent's work.
    _exit(127);
  }
  // Waits up to 1000 x 10 ms, about ten seconds, for the plug-in to log that it is waiting. A
  // signal sent sooner could arrive before the run has reached the plug-in, and would then test
  // something else.
  for (int i = 0; i < 1000 && Log().find("waiting") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // The program must end by its own exit: had SIGINT killed it, WIFEXITED would be false and there
  // would be no exit code to compare.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitCancelled);
  EXPECT_FALSE(fs::exists(dir.file("out.png")));
}

}  // namespace
}  // namespace plughost::test

namespace plughost::test {
namespace {

TEST_F(PlughostRun, TraceLogsEveryCallToTheHost) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 12, 10, false), dir.file("in.png"));
  // The dialog and the recording are there to bring the descriptor lines into the trace; the value
  // 50 comes back in the PutInteger line.
  ProcessResult r = Run({"run", "TestInvert", dir.file("in.png"), dir.file("out.png"), "--trace", "--dialog", "--record",
                         dir.file("s.action")},
                        {{"TESTINVERT_DIALOG", "50"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The rectangles follow from the 12 x 10 image: the input area reaches 3 pixels past each edge,
  // from -3 to 12 + 3 = 15 across and to 10 + 3 = 13 down, while the output area is the image
  // itself. Planes 0..0 and 2..2 show the first and the last of the three RGB planes handled one
  // at a time.
  for (const char* line : {"trace: call Parameters", "trace: call Start", "trace: Start returned 0",
                           "acquire \"Property Suite\" v1 -> 0", "release \"Property Suite\" v1 -> 0",
                           "acquire \"No Such Suite\" v1 -> not provided",
                           "get property '8BIM' 'HDPI' [0] -> 0", "set property '8BIM' 'wtch' [0] = 1 -> 0",
                           "advanceState in (-3,-3,15,13) planes 0..0 rate 1 padding 255",
                           "advanceState; out (0,0,12,10) planes 2..2", "progress 1 of 1",
                           "descriptor PutInteger 'tiAm' integer 50 -> 0", "recorded descriptor:",
                           "plug-in file location -> "})
    EXPECT_NE(r.err.find(line), std::string::npos) << "missing: " << line;
  // Without --trace nothing of it appears.
  ProcessResult quiet = Run({"run", "TestInvert", dir.file("in.png"), dir.file("out.png"), "--quiet", "--overwrite"});
  // The second run writes over out.png of the first, hence --overwrite. Its error output must be
  // empty, not merely free of trace lines.
  EXPECT_EQ(quiet.err, "");
}

// --timings prints each phase once the run ends: reading, converting, every
// call of the plug-in with the pixel transfer inside it, writing and the
// total, each with a time; a phase that ran more than once says how often.
TEST_F(PlughostRun, TimingsListEveryPhase) {
  WriteImage(*MakeTestDocument(ColorMode::RGB, 8, 30, 20, false), dir.file("in.png"));
  // The options are chosen to make phases appear: --depth 16 on an 8-bit image forces a
  // conversion, and tiles of 8 over 30 x 20 pixels need 4 x 3 areas per pass, so advanceState runs
  // more than once.
  ProcessResult r = Run({"run", "TestInvert", dir.file("in.png"), dir.file("out.tif"), "--quiet", "--timings",
                         "--depth", "16"},
                        {{"TESTINVERT_TILE", "8"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The heading must stand at the very start of the error output, so nothing may be printed before
  // it.
  ASSERT_EQ(r.err.rfind("plughost: timings (seconds):\n", 0), 0u) << r.err;
  std::vector<std::string> phases;
  std::istringstream lines(r.err.substr(r.err.find('\n') + 1));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, word;
    double seconds = -1;
    // Words up to the first number form the phase's name, so a name may have several: "load
    // plug-in" is joined again with a space. Whatever follows the time is left to the check for
    // repeats.
    while (words >> word) {
      char* end = nullptr;
      double v = std::strtod(word.c_str(), &end);
      // A word counts as a number only if strtod used all of it. For a word it cannot convert, end
      // points at the word's start, where the character is not the terminator.
      if (end && !*end) {
        seconds = v;
        break;
      }
      name += (name.empty() ? "" : " ") + word;
    }
    // The starting value of -1 remains when a line holds no number, so such a line fails here.
    EXPECT_GE(seconds, 0.0) << line;
    phases.push_back(name + (line.find("runs)") != std::string::npos ? " (repeated)" : ""));
  }
  const std::vector<std::string> expected = {"read",    "convert", "load plug-in", "Parameters",
                                             "Prepare", "Start",   "advanceState (repeated)",
                                             "Finish",  "write",   "total"};
  // Names, order and repeat marks are compared together. Continue is not among them, because the
  // fixture does its work inside Start in this mode.
  EXPECT_EQ(phases, expected) << r.err;
  // Without the option nothing of it appears.
  EXPECT_EQ(Run({"run", "TestInvert", dir.file("in.png"), dir.file("out2.tif"), "--quiet"}).err, "");
}

TEST_F(PlughostRun, CoordinatesBeyondSixteenBits) {
  // A width of 40000 is beyond 32767, the largest signed 16-bit value. With tiles of 4000 the
  // ninth spans 32000 to 36000 and crosses that limit, and the tenth lies wholly past it.
  auto doc = MakeTestDocument(ColorMode::Grey, 8, 40000, 3, false, 5);
  WriteImage(*doc, dir.file("wide.png"));
  ProcessResult r = Run({"run", "TestInvert", dir.file("wide.png"), dir.file("wide-out.png"), "--quiet"},
                        {{"TESTINVERT_TILE", "4000"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("wide-out.png"))->layer(0), ExpectedInvert(*doc, 100, nullptr)->layer(0)), "");
}

TEST_F(PlughostRun, ConvertsToLabBeforeFiltering) {
  auto rgb = MakeTestDocument(ColorMode::RGB, 16, 20, 20, false, 9);
  WriteImage(*rgb, dir.file("rgb.png"));
  ProcessResult r = Run({"run", "TestInvert", dir.file("rgb.png"), dir.file("lab.tif"), "--mode", "lab", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto out = ReadImage(dir.file("lab.tif"));
  EXPECT_EQ(out->mode(), ColorMode::Lab);
  // The expectation converts first and inverts second, as the run must: inverting in RGB and
  // converting afterwards would give other pixels. It starts from the PNG read back from disk, the
  // same input the program had.
  auto lab = ConvertDocument(*ReadImage(dir.file("rgb.png")), ColorMode::Lab, 16);
  EXPECT_EQ(FirstDifference(out->layer(0), ExpectedInvert(*lab, 100, nullptr)->layer(0)), "");
}

}  // namespace
}  // namespace plughost::test
