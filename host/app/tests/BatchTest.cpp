// plughost as a batch tool, end to end with the TestInvert fixture: outputs
// never replace an input or an existing file unasked, folders of images are
// filtered into another folder with one failure not stopping the others,
// and the closing messages say which settings ran.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "ActionFile.h"
#include "BatchPlan.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Keyed by path, so two snapshots can be compared name by name. Folders are not listed: a new
  // empty folder does not show and has to be checked for separately.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() || e.is_symlink()) files[e.path().string()] = ReadBytes(e.path().string());
  return files;
}

// Names what differs between two snapshots, with a as the earlier one. An empty result means that
// the same files hold the same bytes, and a failing test prints the paths.
std::string Lines(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string d;
  for (const auto& [k, v] : a)
    if (!b.count(k)) d += "removed " + k + "\n";
    else if (b.at(k) != v) d += "changed " + k + "\n";
  for (const auto& [k, v] : b)
    if (!a.count(k)) d += "added " + k + "\n";
  return d;
}

// A settings document with one stored value, used both as a file given with --settings and as the
// filter's last-used settings.
const char* kSettingsDocument =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
    "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/TI/1.0/presets/\">\r\n"
    "<zps:Name>Soft</zps:Name>\r\n<zps:Group>Looks</zps:Group>\r\n"
    "<zps:VM_1953055085>\r\n<rdf:Seq>\r\n<rdf:_1>-1,30</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1953055085>\r\n"
    "</rdf:Document></rdf:RDF>";

// Gives each test a temporary folder of its own and runs the real program in a process of its own,
// with an environment that points into that folder.
struct BatchRun : ::testing::Test {
  TempDir dir;
  EnvList env;
  void SetUp() override {
    fs::create_directory(dir.file("no-plugins"));
    fs::create_directory(dir.file("data"));
    // With the data folder inside the temporary one, last-used settings on the machine running the
    // tests cannot change a result or a closing message.
    env = {{"TARVELLO_PLUGINS_DIR", dir.file("no-plugins")},
           {"TESTINVERT_LOG", dir.file("log")},
           {"XDG_DATA_HOME", dir.file("data")}};
  }
  ProcessResult Run(const std::vector<std::string>& args, EnvList extra = {}, const std::string& workingFolder = "") {
    // The extra variables go into a copy, so they hold for this run and do not leak into later
    // runs of the same test.
    EnvList e = env;
    e.insert(e.end(), extra.begin(), extra.end());
    return RunPlughostProgram(args, e, workingFolder);
  }
  // Writes the image and also returns the document it was made from, so that a test can work out
  // the expected pixels without reading the input back.
  std::unique_ptr<Document> Image(const std::string& name, uint32_t seed = 1) {
    auto doc = MakeTestDocument(ColorMode::RGB, 8, 21, 13, false, seed);
    WriteImage(*doc, dir.file(name));
    return doc;
  }
  // What the fixture plug-in wrote about the calls it got. It reads as empty when the plug-in was
  // not called, and the refusals depend on that.
  std::string Log() { return ReadBytes(dir.file("log")); }
};

// Every refusal: exit code 2 (or what is named), one line saying why, and
// not one file changed, added or removed: inputs and existing outputs stay
// byte for byte as they were.
TEST_F(BatchRun, RefusalsChangeNoFile) {
  // One set of files serves all the cases below. This works because no case may change anything,
  // which the loop checks after each run.
  Image("in.png");
  Image("other.png", 2);
  fs::create_directories(dir.file("a"));
  fs::create_directories(dir.file("b"));
  // The same file name in two folders: filtered into one folder, both would end up as same.png
  // there.
  Image("a/same.png", 3);
  Image("b/same.png", 4);
  Image("a/x.png", 5);
  WriteImage(*MaskDocument(MakeSelection(21, 13), 21, 13), dir.file("mask.png"));
  // Neither link can be recognised as the input by comparing path texts; the files behind the
  // names have to be compared.
  fs::create_symlink(dir.file("in.png"), dir.file("link.png"));
  fs::create_hard_link(dir.file("in.png"), dir.file("hard.png"));
  fs::create_directories(dir.file("done"));
  // Folder a holds same.png and x.png, and done holds only x.png. Filtering a into done therefore
  // meets exactly one existing output, the count given in the expected message.
  Image("done/x.png", 6);
  WriteBytes(dir.file("look.xml"), kSettingsDocument);
  WriteOneStepAction(dir.file("s.action"), "", "TestInvert", Descriptor());
  // The exit code comes last and has a default, so a case spells it out only when the refusal is
  // not a usage error.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    int exitCode = kExitUsage;
  };
  const std::string in = dir.file("in.png");
  // Several cases add --overwrite on purpose: it allows replacing an earlier output, but must not
  // allow writing over an image, a selection or a settings file that the run reads.
  const Case cases[] = {
      {"OutputIsTheInput", {"run", "TestInvert", in, in}, "is the input"},
      {"OutputIsTheInputSpelledOtherwise", {"run", "TestInvert", in, dir.path() + "/a/../in.png"}, "is the input"},
      {"OutputIsALinkToTheInput", {"run", "TestInvert", in, dir.file("link.png"), "--overwrite"}, "is the input"},
      {"OutputIsAHardLinkOfTheInput", {"run", "TestInvert", in, dir.file("hard.png"), "--overwrite"}, "is the input"},
      {"OutputIsTheSelection", {"run", "TestInvert", in, dir.file("mask.png"), "--selection", dir.file("mask.png"),
                                "--overwrite"}, "is the input"},
      {"PlayOutputIsTheInput", {"play", dir.file("s.action"), in, in, "--overwrite"}, "is the input"},
      {"IntoTheInputsFolder", {"run", "TestInvert", "--into", dir.file("a"), dir.file("a"), "--overwrite"}, "is the input"},
      {"PlayIntoTheInputsFolder", {"play", dir.file("s.action"), "--into", dir.path(), in}, "is the input"},
      {"TwoInputsOneOutput", {"run", "TestInvert", "--into", dir.file("new"), dir.file("a/same.png"),
                              dir.file("b/same.png")}, "would both be written to"},
      {"TwoFoldersOneOutput", {"play", dir.file("s.action"), "--into", dir.file("new"), dir.file("a"), dir.file("b")},
       "would both be written to"},
      {"OneInputTwice", {"run", "TestInvert", "--into", dir.file("new"), in, dir.path() + "/./in.png"}, "is given twice"},
      {"ExistingOutput", {"run", "TestInvert", in, dir.file("other.png")}, "exists already; add --overwrite"},
      {"ExistingOutputsInTheFolder", {"run", "TestInvert", "--into", dir.file("done"), dir.file("a")},
       "1 output exists already in"},
      {"RecordOverAnInput", {"run", "TestInvert", in, dir.file("out.png"), "--settings", dir.file("look.xml"),
                             "--record", dir.file("look.xml")}, "the action file"},
      {"RecordWithoutSettings", {"run", "TestInvert", in, dir.file("out.png"), "--record", dir.file("r.action")},
       "--record needs settings to record: add --dialog"},
      {"FolderWithoutInto", {"run", "TestInvert", dir.file("a"), dir.file("out.png")}, "filter the images in it with --into"},
      {"IntoAFile", {"run", "TestInvert", "--into", in, dir.file("a")}, "it is not a folder", kExitOutput},
      {"NoImagesInTheFolder", {"run", "TestInvert", "--into", dir.file("new"), dir.file("no-plugins")}, "no images to filter",
       kExitInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, so that a change is blamed on the case that made it.
    const auto before = Snapshot(dir.path());
    ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one line break means that the reason is given in one line, with no usage text or
    // second message after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Lines(before, Snapshot(dir.path())), "");
    // The snapshots list files and not folders, so an output folder made before the refusal would
    // go unnoticed without this check.
    EXPECT_FALSE(fs::exists(dir.file("new")));
    EXPECT_EQ(Log(), "") << "the plug-in was called";
  }
}

TEST_F(BatchRun, OverwriteReplacesAnExistingOutput) {
  auto doc = Image("in.png");
  // These bytes are no image, so reading the output back as one already proves that the file was
  // replaced.
  WriteBytes(dir.file("out.png"), "an earlier result");
  ProcessResult r = Run({"run", "TestInvert", dir.file("in.png"), dir.file("out.png"), "--overwrite"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // No settings are given, so the filter is expected to work at an amount of 100. FirstDifference
  // returns an empty string when the two layers are equal.
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out.png"))->layer(0), ExpectedInvert(*doc, 100, nullptr)->layer(0)), "");
}

// A folder of images, a file that is not one and a damaged image, filtered
// into a folder that does not exist yet: the images are written in name
// order, the damaged one is reported and the batch ends with code 12.
TEST_F(BatchRun, AFolderBatchWritesTheGoodImagesAndReportsTheOthers) {
  fs::create_directory(dir.file("shoot"));
  fs::create_directory(dir.file("shoot/raw"));
  // The three images differ in mode, size and partly in depth, so anything wrongly carried over
  // from one image to the next would show in the pixels.
  auto a = MakeTestDocument(ColorMode::RGB, 8, 21, 13, false, 1);
  auto b = MakeTestDocument(ColorMode::Grey, 16, 17, 9, true, 2);
  auto c = MakeTestDocument(ColorMode::Lab, 16, 15, 11, false, 3);
  WriteImage(*a, dir.file("shoot/a.png"));
  WriteImage(*b, dir.file("shoot/b.tif"));
  WriteImage(*c, dir.file("shoot/c.tif"));
  // It begins with the signature of a PNG file, so it counts as an image and fails when it is
  // read. The text file below has no such start and is skipped instead.
  WriteBytes(dir.file("shoot/b2.png"), "\x89PNG\r\n\x1a\n cut short");
  WriteBytes(dir.file("shoot/notes.txt"), "a shoot in the rain");
  Image("extra.png", 4);
  const auto before = Snapshot(dir.file("shoot"));
  // A folder and a single file are given together, and neither out nor out/cleaned exists yet, so
  // both levels have to be made.
  ProcessResult r = Run({"run", "TestInvert", "--into", dir.file("out/cleaned"), dir.file("shoot"), dir.file("extra.png")});
  // This code stands for a batch in which some images were written and others failed.
  EXPECT_EQ(r.exitCode, kExitBatchPartly) << r.err;
  EXPECT_EQ(Lines(before, Snapshot(dir.file("shoot"))), "");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out/cleaned/a.png"))->layer(0), ExpectedInvert(*a, 100, nullptr)->layer(0)), "");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out/cleaned/b.tif"))->layer(0), ExpectedInvert(*b, 100, nullptr)->layer(0)), "");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out/cleaned/c.tif"))->layer(0), ExpectedInvert(*c, 100, nullptr)->layer(0)), "");
  EXPECT_TRUE(fs::exists(dir.file("out/cleaned/extra.png")));
  EXPECT_FALSE(fs::exists(dir.file("out/cleaned/b2.png")));
  EXPECT_FALSE(fs::exists(dir.file("out/cleaned/notes.txt")));
  // What was skipped, what failed, each image written in name order, and a
  // summary that names the failures.
  const std::string& e = r.err;
  size_t skipNotes = e.find("skipping " + dir.file("shoot/notes.txt") + ": not a PNG, TIFF or JPEG image");
  size_t skipFolder = e.find("skipping " + dir.file("shoot/raw") + ": a folder");
  size_t wroteA = e.find("wrote " + dir.file("out/cleaned/a.png"));
  size_t wroteB = e.find("wrote " + dir.file("out/cleaned/b.tif"));
  // Five images are counted: a.png, b.tif, b2.png, c.tif and extra.png. The damaged one is third
  // because the dot in b.tif sorts before the 2 in b2.png. Skipped entries get no number.
  size_t failed = e.find("[3/5] b2.png: error: '" + dir.file("shoot/b2.png") + "' is not a readable PNG image");
  size_t wroteC = e.find("wrote " + dir.file("out/cleaned/c.tif"));
  // The numbers add up to what was given: 4 written and 1 failed make the five images, and the 2
  // skipped are notes.txt and the folder raw.
  size_t summary = e.find("4 written into " + dir.file("out/cleaned") + " with TestInvert and the filter's default "
                          "settings (no last-used settings in " + dir.file("data") + "/Tarvello/TI/1.0/Settings yet); "
                          "1 failed: b2.png; 2 skipped\n");
  // A message that was not found has the largest possible position and could pass one of the order
  // checks below, so all of them must be found first.
  for (size_t at : {skipNotes, skipFolder, wroteA, wroteB, failed, wroteC, summary}) ASSERT_NE(at, std::string::npos) << e;
  EXPECT_LT(wroteA, wroteB);
  EXPECT_LT(wroteB, failed);
  EXPECT_LT(failed, wroteC);
  EXPECT_LT(wroteC, summary);
}

// Covers the two ends of the scale: all images written gives 0, even with a file skipped, and none
// written gives the code for bad input. The mixed case belongs to the folder batch test above.
TEST_F(BatchRun, TheExitCodeSaysWhetherEveryImageWasWritten) {
  fs::create_directory(dir.file("good"));
  fs::create_directory(dir.file("bad"));
  Image("good/1.png", 1);
  Image("good/2.png", 2);
  WriteBytes(dir.file("good/readme.txt"), "not an image, skipped");
  WriteBytes(dir.file("bad/1.png"), "\x89PNG\r\n\x1a\n cut short");
  WriteBytes(dir.file("bad/2.tif"), "II*\0 cut short");
  struct Case {
    const char* folder;
    int exitCode;
    const char* summary;
  };
  const Case cases[] = {{"good", kExitOk, "2 written into"},
                        {"bad", kExitInput, "0 written into"}};
  for (const Case& c : cases) {
    // Each case writes into a folder named after its input, good-out or bad-out, so that neither
    // finds outputs of the other.
    ProcessResult r = Run({"run", "TestInvert", "--into", dir.file(std::string(c.folder) + "-out"), dir.file(c.folder)});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
  }
  // --quiet keeps only what went wrong.
  ProcessResult quiet = Run({"run", "TestInvert", "--into", dir.file("q"), dir.file("good"), "--quiet"});
  EXPECT_EQ(quiet.exitCode, 0);
  // The whole text is compared, not searched, so any progress line or summary that slipped through
  // would fail the test.
  EXPECT_EQ(quiet.err, "plughost: skipping " + dir.file("good/readme.txt") + ": not a PNG, TIFF or JPEG image\n");
}

// With --dialog a batch asks once: the first image opens the dialog and the
// others are filtered silently with the settings confirmed there.
TEST_F(BatchRun, TheDialogOpensForTheFirstImageOnly) {
  // Both originals are kept, because each output is compared with its own image inverted at the
  // amount chosen in the dialog.
  auto first = Image("1.png", 1);
  auto second = Image("2.png", 2);
  ProcessResult r = Run({"run", "TestInvert", "--into", dir.file("out"), dir.file("1.png"), dir.file("2.png"),
                         "--dialog", "--record", dir.file("look.action")},
                        {{"TESTINVERT_DIALOG", "40"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Parameters appears once, before the first image. The first Start has playInfo 1 and the second
  // playInfo 2, and the second still reports amount 40, so the confirmed settings reached it
  // without a dialog.
  EXPECT_EQ(Log(), "Parameters\nPrepare\nStart playInfo=1\namount=40\nFinish\nPrepare\nStart playInfo=2\namount=40\nFinish\n");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out/1.png"))->layer(0), ExpectedInvert(*first, 40, nullptr)->layer(0)), "");
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("out/2.png"))->layer(0), ExpectedInvert(*second, 40, nullptr)->layer(0)), "");
  EXPECT_NE(r.err.find("with TestInvert and the settings confirmed in its dialog for the first image"), std::string::npos)
      << r.err;
  // Two images were filtered, yet the action holds one step: it records the settings and not the
  // number of images they were used on.
  EXPECT_EQ(ReadActionFile(dir.file("look.action")).steps.size(), 1u);
}

// The closing message names the settings that ran.
TEST_F(BatchRun, TheClosingMessageNamesTheSettings) {
  Image("in.png");
  WriteBytes(dir.file("look.xml"), kSettingsDocument);
  Descriptor recorded;
  recorded.put('tiAm', int32_t{30});
  WriteOneStepAction(dir.file("s.action"), "", "TestInvert", recorded);
  // The folder does not exist during the loop below, so runs without settings of their own have to
  // report the filter's defaults and name this place.
  const std::string settingsFolder = dir.file("data") + "/Tarvello/TI/1.0/Settings";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case writes to an output name of its own, so none is refused because of an earlier one.
  // The expected texts end with the line break, so nothing may follow the settings on that line.
  const std::vector<Case> cases = {
      {{"run", "TestInvert", dir.file("in.png"), dir.file("1.png")},
       "wrote " + dir.file("1.png") + " with TestInvert and the filter's default settings (no last-used settings in " +
           settingsFolder + " yet)\n"},
      {{"run", "TestInvert", dir.file("in.png"), dir.file("2.png"), "--settings", dir.file("look.xml")},
       "with TestInvert and the settings file '" + dir.file("look.xml") + "'\n"},
      {{"run", "TestInvert", dir.file("in.png"), dir.file("3.png"), "--dialog", "--settings", dir.file("look.xml")},
       "with TestInvert and the settings confirmed in its dialog (which opened with the settings file '" +
           dir.file("look.xml") + "')\n"},
      {{"play", dir.file("s.action"), dir.file("in.png"), dir.file("4.png")},
       "with '" + dir.file("s.action") + "': TestInvert (its recorded settings)\n"},
  };
  for (const Case& c : cases) {
    // The variable is set for every case but matters for the one with --dialog, where it answers
    // the dialog.
    ProcessResult r = Run(c.args, {{"TESTINVERT_DIALOG", "50"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n got: " << r.err;
  }
  // Once the filter keeps last-used settings, the message says where.
  fs::create_directories(settingsFolder);
  // Written only after the loop, because with this file in place its first case would report
  // last-used settings instead of the defaults.
  WriteBytes(settingsFolder + "/LastUsed.xml", kSettingsDocument);
  ProcessResult r = Run({"run", "TestInvert", dir.file("in.png"), dir.file("5.png")});
  EXPECT_NE(r.err.find("with TestInvert and the filter's last-used settings (from " + settingsFolder + ")\n"),
            std::string::npos)
      << r.err;
}

// While a run writes its documents, one whose name it cannot take goes to
// the first free name beside the output after those the run used, and says
// why: a file that appeared while the run went on (--overwrite replaces only
// what was there before the run), an input, or a file the run wrote itself.
TEST(DocumentNames, ANameThatCannotBeTakenGoesToAFreeNameBesideIt) {
  // The first case shows the pattern. Document 1 gets out.tif. Document 2 wants out-2.tif, which
  // has appeared, and goes to out-3.tif. Document 3 wants out-3.tif, which this run has written by
  // now, and goes to out-4.tif.
  struct Case {
    const char* what;
    bool overwrite;
    std::vector<std::string> before, appearing;  // files beside the output
    std::string input;                           // another input of the run
    // An empty reason means that the document got the name it wanted. Both lists have one entry
    // for each of the three documents.
    std::vector<std::string> placed, why;        // documents 1, 2 and 3
  } cases[] = {
      {"a new document's name appeared", false, {}, {"out-2.tif"}, "",
       {"out.tif", "out-3.tif", "out-4.tif"}, {"", "it exists already", "this run wrote it already"}},
      {"with --overwrite, one that was there is replaced, one that appeared is not", true, {"out-2.tif"},
       {"out-3.tif"}, "", {"out.tif", "out-2.tif", "out-4.tif"}, {"", "", "it was made while the run went on"}},
      {"the output appeared", false, {}, {"out.tif"}, "", {"out-2.tif", "out-3.tif", "out-4.tif"},
       {"it exists already", "this run wrote it already", "this run wrote it already"}},
      {"an input", true, {}, {}, "out-2.tif", {"out.tif", "out-3.tif", "out-4.tif"},
       {"", "it is the input 'INPUT'", "this run wrote it already"}},
  };
  // Each case has its own folder and its own guard, so names noted as written in one case mean
  // nothing to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir.file("in.png"), "image");
    // These files must be there before the batch is planned, and the appearing ones are written
    // after it. With --overwrite this order decides whether a file is replaced or left alone.
    for (const std::string& name : c.before) WriteBytes(dir.file(name), "before");
    OutputGuard guard(c.overwrite);
    if (!c.input.empty()) {
      WriteBytes(dir.file(c.input), "input");
      // The guard has to know the input before any document is placed; otherwise --overwrite would
      // let document 2 take its name.
      guard.addInput(dir.file(c.input));
    }
    // The input's case plans as a run whose new documents were not foreseen
    // (a dialog chose them), so that only the output was checked.
    const std::string out =
        PlanBatch({dir.file("in.png")}, dir.file("out.tif"), "", guard, c.input.empty()).jobs.at(0).output;
    // Written between planning and placing, as when another program saves a file while the filter
    // is working.
    for (const std::string& name : c.appearing) WriteBytes(dir.file(name), "another program's");
    // Declared outside the loop so that the three calls share it. It starts at 1, the number of
    // the output itself.
    size_t last = 1;
    for (size_t n = 1; n <= 3; ++n) {
      // A fresh string for each document, so a reason given for one cannot be mistaken for that of
      // the next.
      std::string why;
      const std::string placed = guard.placeDocument(out, n, last, why);
      EXPECT_EQ(placed, dir.file(c.placed[n - 1])) << "document " << n;
      std::string expected = c.why[n - 1];
      // The input's full path depends on the temporary folder, so the table holds the word INPUT
      // and the path is put in here.
      if (const size_t at = expected.find("INPUT"); at != std::string::npos) expected.replace(at, 5, dir.file(c.input));
      EXPECT_EQ(why, expected) << "document " << n;
      WriteBytes(placed, "written");
      // The file is written and noted before the next document asks for a name. The expected
      // reason "this run wrote it already" depends on that, as the guard could not otherwise tell
      // the file from a stranger's.
      guard.noteWritten(placed);
    }
    // Getting another name is half of the promise; the file that appeared must also still hold its
    // own bytes.
    for (const std::string& name : c.appearing) EXPECT_EQ(ReadBytes(dir.file(name)), "another program's") << name;
  }
}

TEST_F(BatchRun, UnknownPluginsGetASuggestion) {
  Image("in.png");
  // One letter is missing from the name. That is close enough for a suggestion, but the run still
  // fails and does not use the plug-in it guessed.
  ProcessResult r = Run({"run", "TestInvrt", dir.file("in.png"), dir.file("out.png")});
  EXPECT_EQ(r.exitCode, kExitPluginLoad);
  EXPECT_NE(r.err.find("no plug-in named 'TestInvrt' was found; did you mean 'TestInvert'?"), std::string::npos) << r.err;
}

TEST_F(BatchRun, CommandHelpAndFileNamesAfterTheOptionsEnd) {
  ProcessResult help = Run({"run", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Position 0 means that the usage text opens the standard output, with nothing printed before
  // it.
  EXPECT_EQ(help.out.find("usage: plughost run PLUGIN INPUT OUTPUT"), 0u) << help.out;
  auto doc = Image("-dash.png");
  // After the bare -- both names are taken as files although they begin with dashes. They have to
  // be relative for this, as a full path would begin with a slash, so the program is started in
  // the temporary folder.
  ProcessResult r = Run({"run", "TestInvert", "--quiet", "--", "-dash.png", "--out.png"}, {}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FirstDifference(ReadImage(dir.file("--out.png"))->layer(0), ExpectedInvert(*doc, 100, nullptr)->layer(0)), "");
}

}  // namespace
}  // namespace plughost::test
