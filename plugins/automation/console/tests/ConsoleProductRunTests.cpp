// A filter with an output choice through plughost with the console loaded:
// its result on a new layer or a new document, or on the current layer;
// recording such a run, and what its confirmed dialog records, replayed to
// the same documents; and a run whose result nobody makes. The filter is the
// product this test program is built with (Zephyra or Lustrova), on the
// photograph CONSOLE_TEST_IMAGE; the tests' suite is CONSOLE_TEST_SUITE, a
// name of its own for each product.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HostFailure.h"
#include "ImageFile.h"
#include "PluginRegistry.h"
#include "TestSupport.h"
#include "core/tests/DialogRunTestSupport.h"
#include "core/tests/ProductRunTestSupport.h"

namespace console_test {
namespace {

namespace ph = plughost;
namespace pt = plughost::test;
namespace fs = std::filesystem;

TARVELLO_USING_NS

class CONSOLE_TEST_SUITE : public core_test::ProductRunTest {
 protected:
  void SetUp() override {
    ProductRunTest::SetUp();
    core_test::AcceptLicence();
    product = WideToUtf8(ZephyraName);
    // The photograph as a TIFF of one layer, and what the product's first
    // built-in preset makes of it in place.
    ph::WriteImage(*ph::ReadImage(CONSOLE_TEST_IMAGE), In());
    preset = PresetNames().front();
    RunProduct(In(), File("reference.tif"), {"--preset", preset});
    reference = ph::ReadImage(File("reference.tif"));
    original = ph::ReadImage(In());
    ASSERT_NE(pt::FirstDifference(reference->layer(0), original->layer(0)), "") << "the preset changes the image";
  }

  std::string File(const std::string& name) const { return Scratch(name); }
  std::string In() const { return Scratch("in.tif"); }

  // The output holds the source layer untouched and, above it, the
  // product's result at 60 %; the source is current again, as the console
  // leaves it.
  void ExpectNewLayer(const std::string& path) {
    auto out = ph::ReadImage(path);
    ASSERT_EQ(out->layerCount(), 2u) << path;
    EXPECT_EQ(pt::FirstDifference(out->layer(0), original->layer(0)), "") << path;
    EXPECT_EQ(out->layer(0).opacity(), 100) << path;
    EXPECT_EQ(pt::FirstDifference(out->layer(1), reference->layer(0)), "") << path;
    EXPECT_EQ(out->layer(1).opacity(), 60) << path;
    EXPECT_EQ(out->layer(1).name(), "Background copy") << path;
    EXPECT_EQ(out->currentLayer(), 0u) << path;
  }

  std::string product, preset;
  std::unique_ptr<ph::Document> reference, original;
};

TEST_F(CONSOLE_TEST_SUITE, TheResultGoesWhereTheRunAsks) {
  // A new layer at 60 %, as plughost layers lists it.
  RunProduct(In(), File("layer.tif"), {"--preset", preset, "--new-layer", "--opacity", "60"});
  ExpectNewLayer(File("layer.tif"));
  const pt::ProcessResult listed = Run({"layers", File("layer.tif")});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, File("layer.tif") + ": " + std::to_string(original->width()) + " x " +
                            std::to_string(original->height()) +
                            ", RGB, 8 bits, 2 layers\n"
                            "  2  \"Background copy\"  opacity 60%\n"
                            "  1  \"Background\"  opacity 100%  (current)\n");

  // A new document, written beside the output; the output keeps the image
  // as it was.
  RunProduct(In(), File("doc.tif"), {"--preset", preset, "--new-document"});
  auto first = ph::ReadImage(File("doc.tif"));
  ASSERT_EQ(first->layerCount(), 1u);
  EXPECT_EQ(pt::FirstDifference(first->layer(0), original->layer(0)), "");
  auto second = ph::ReadImage(File("doc-2.tif"));
  ASSERT_EQ(second->layerCount(), 1u);
  EXPECT_EQ(pt::FirstDifference(second->layer(0), reference->layer(0)), "");

  // The current layer: filtered in place, nothing duplicated.
  EXPECT_EQ(reference->layerCount(), 1u);
  EXPECT_FALSE(fs::exists(File("reference-2.tif")));
}

// Recording a run whose result goes to a new layer, and what the dialog
// records when it is confirmed that way: both replay to the same documents.
TEST_F(CONSOLE_TEST_SUITE, RecordedAndConfirmedStepsReplayToTheSameDocuments) {
  RunProduct(In(), File("layer.tif"),
             {"--preset", preset, "--new-layer", "--opacity", "60", "--record", File("recorded.action")});
  pt::ProcessResult r = Run({"--quiet", "play", File("recorded.action"), In(), File("replayed.tif")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectNewLayer(File("replayed.tif"));

  const ph::Descriptor confirmed = core_test::DialogRunDescriptor([](CPSPluginApplication& application) {
    const long id = application.GetPresets()->front().GetId();
    ASSERT_TRUE(application.GetSession()->SelectPreset(id));
    CValueList* current = application.GetSession()->GetCurrent();
    current->GetByKey(application.GetPresetIDKey())->SetInt(static_cast<int>(id));
    current->GetByKey('pdOu')->SetInt(1);
    current->GetByKey('pdNo')->SetInt(60);
  });
  const ph::Manifest manifest =
      ph::ReadManifest((fs::path(TARVELLO_PLUGINS_DIR) / (product + ".plugin") / "Contents" / "manifest.ini").string(),
                       product);
  pt::WriteOneStepAction(File("confirmed.action"), manifest.eventID, product, confirmed);
  r = Run({"--quiet", "play", File("confirmed.action"), In(), File("confirmed.tif")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectNewLayer(File("confirmed.tif"));

  // A new document from a recorded step, in a batch.
  RunProduct(In(), File("doc.tif"), {"--preset", preset, "--new-document", "--record", File("document.action")});
  fs::create_directory(File("batch"));
  r = Run({"--quiet", "play", File("document.action"), "--into", File("batch"), In()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(File("batch/in.tif"))->layer(0), original->layer(0)), "");
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(File("batch/in-2.tif"))->layer(0), reference->layer(0)), "");
}

// Every name a run with a new document may write is checked before any
// work: a new document's name that exists (without --overwrite) or is the
// input, and in a batch one that is another image's output (also with
// --overwrite: the run would replace what it wrote itself), are refused with
// nothing written. With --overwrite the files that were there are replaced.
TEST_F(CONSOLE_TEST_SUITE, EveryNameARunWithANewDocumentMayWriteIsCheckedFirst) {
  fs::create_directory(File("shoot"));
  fs::copy_file(In(), File("shoot/a.tif"));
  fs::copy_file(In(), File("shoot/a-2.tif"));
  struct Case {
    const char* what;
    std::vector<std::string> present;  // files made first, holding "keep"
    std::vector<std::string> args;     // after run PRODUCT
    int exitCode;
    std::string message;
  } cases[] = {
      {"its new document's name exists", {"doc-2.tif"}, {In(), File("doc.tif")}, 2,
       "'" + File("doc-2.tif") + "' exists already, and the run's new document would be written there"},
      {"its new document's name is the input", {}, {File("doc-2.tif"), File("doc.tif"), "--overwrite"}, 2,
       "is the input '" + File("doc-2.tif") + "'"},
      {"one image's new document is another's output", {}, {"--into", File("out"), File("shoot")}, 2,
       "'" + File("out/a-2.tif") + "' would be written twice"},
      {"the same with --overwrite", {}, {"--into", File("out"), File("shoot"), "--overwrite"}, 2,
       "'" + File("out/a-2.tif") + "' would be written twice"},
      {"with --overwrite the files that were there", {"doc.tif", "doc-2.tif"}, {In(), File("doc.tif"), "--overwrite"},
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : c.present) pt::WriteBytes(File(name), "keep");
    if (c.args[0] == File("doc-2.tif")) fs::copy_file(In(), File("doc-2.tif"));
    std::vector<std::string> args = {"run", product};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--preset", preset, "--new-document"});
    const pt::ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(pt::FirstDifference(ph::ReadImage(File("doc.tif"))->layer(0), original->layer(0)), "");
      EXPECT_EQ(pt::FirstDifference(ph::ReadImage(File("doc-2.tif"))->layer(0), reference->layer(0)), "");
    } else {
      for (const std::string& name : c.present) EXPECT_EQ(pt::ReadBytes(File(name)), "keep") << name;
      if (c.present.empty()) {
        EXPECT_FALSE(fs::exists(File("doc.tif")));
      }
      EXPECT_FALSE(fs::exists(File("out")));
    }
    for (const char* name : {"doc.tif", "doc-2.tif"}) fs::remove(File(name));
  }
}

// A run whose first document was written and whose other one could not be
// (here the file system takes files of one size and not the other's) writes
// what it can and says so: not "nothing was done", but that some outputs
// were written.
TEST_F(CONSOLE_TEST_SUITE, AFailureAfterAnOutputWasWrittenSaysSo) {
  RunProduct(In(), File("doc.tif"), {"--preset", preset, "--new-document"});
  const auto first = fs::file_size(File("doc.tif")), second = fs::file_size(File("doc-2.tif"));
  if (first == second) GTEST_SKIP() << "both documents are written as files of one size";
  fs::remove(File("doc.tif"));
  fs::remove(File("doc-2.tif"));
  pt::ProcessLimits limits;
  limits.fileSizeBytes = static_cast<long long>((first + second) / 2);
  const pt::ProcessResult r = pt::RunPlughostWithLimits(
      {"--quiet", "run", product, In(), File("doc.tif"), "--preset", preset, "--new-document"}, env, limits);
  EXPECT_EQ(r.exitCode, ph::kExitBatchPartly) << r.err;
  const std::string small = File(first < second ? "doc.tif" : "doc-2.tif");
  const std::string large = File(first < second ? "doc-2.tif" : "doc.tif");
  EXPECT_TRUE(fs::exists(small));
  EXPECT_FALSE(fs::exists(large));
  EXPECT_NE(r.err.find("not every document was written: wrote " + small + ", but not " + large), std::string::npos)
      << r.err;
}

// Without the console nobody makes the new layer: the run says so and writes
// nothing, rather than an unfiltered copy of the input.
TEST_F(CONSOLE_TEST_SUITE, WithoutTheConsoleNothingIsWritten) {
  fs::create_directory(File("plug-ins"));
  fs::create_directory_symlink(fs::path(TARVELLO_PLUGINS_DIR) / (product + ".plugin"),
                               File("plug-ins/" + product + ".plugin"));
  pt::EnvList alone = env;
  alone.emplace_back("TARVELLO_PLUGINS_DIR", File("plug-ins"));
  const pt::ProcessResult r = pt::RunPlughostProgram(
      {"--quiet", "run", product, In(), File("out.tif"), "--preset", preset, "--new-layer"}, alone);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_NE(r.err.find("wrote no pixels, and no automation plug-in made its result on a new layer or document; "
                       "nothing was written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(File("out.tif")));
  // --opacity says nothing without --new-layer.
  const pt::ProcessResult refused = Run({"run", product, In(), File("out.tif"), "--opacity", "50"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--opacity needs --new-layer"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace console_test
