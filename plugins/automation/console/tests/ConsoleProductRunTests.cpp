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
