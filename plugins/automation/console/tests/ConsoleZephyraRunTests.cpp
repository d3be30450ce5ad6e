// Zephyra through plughost with the console loaded: its result on a new
// layer or a new document, or on the current layer; recording and replaying
// such a run; and a run whose result nobody makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ActionFile.h"
#include "ImageFile.h"
#include "TestSupport.h"
#include "ZephyraDialogRun.h"
#include "ZephyraLicenceSupport.h"

namespace console_test {
namespace {

namespace ph = plughost;
namespace pt = plughost::test;
namespace fs = std::filesystem;

constexpr const char* kZephyraEvent = "20aaaca7-3fdf-4855-9bfe-93aa9e773cc0";

class ZephyraOnNewLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    zephyra_test::AcceptLicence();
    // A photograph of 320 x 256 pixels, as a TIFF of one layer.
    auto photo = ph::ReadImage(ZEPHYRA_TEST_DATA "/building-crop.png");
    ph::WriteImage(*photo, In());
    // What Zephyra's Default makes of it in place.
    Run({"run", "Zephyra", In(), File("reference.tif"), "--preset", "Default"});
    reference = ph::ReadImage(File("reference.tif"));
    original = ph::ReadImage(In());
  }

  std::string File(const std::string& name) const { return dir.file(name); }
  std::string In() const { return dir.file("in.tif"); }

  // plughost without a display: the console's alerts go to standard error.
  pt::ProcessResult Run(std::vector<std::string> args, bool expectSuccess = true,
                        const pt::EnvList& env = {{"DISPLAY", "\x01"}}) {
    args.insert(args.begin(), "--quiet");
    pt::ProcessResult r = pt::RunPlughostProgram(args, env);
    if (expectSuccess) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return r;
  }

  // The output holds the source layer untouched and, above it, Zephyra's
  // result at 60 %; the source is current again, as the console leaves it.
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

  pt::TempDir dir;
  std::unique_ptr<ph::Document> reference, original;
};

TEST_F(ZephyraOnNewLayers, TheResultGoesWhereTheRunAsks) {
  // A new layer at 60 %, seen as plughost layers lists it.
  Run({"run", "Zephyra", In(), File("layer.tif"), "--preset", "Default", "--new-layer", "--opacity", "60"});
  ExpectNewLayer(File("layer.tif"));
  const pt::ProcessResult listed = Run({"layers", File("layer.tif")});
  EXPECT_EQ(listed.out, File("layer.tif") +
                            ": 320 x 256, RGB, 8 bits, 2 layers\n"
                            "  2  \"Background copy\"  opacity 60%\n"
                            "  1  \"Background\"  opacity 100%  (current)\n");

  // A new document, written beside the output; the output keeps the image
  // as it was.
  Run({"run", "Zephyra", In(), File("doc.tif"), "--preset", "Default", "--new-document"});
  auto first = ph::ReadImage(File("doc.tif"));
  ASSERT_EQ(first->layerCount(), 1u);
  EXPECT_EQ(pt::FirstDifference(first->layer(0), original->layer(0)), "");
  auto second = ph::ReadImage(File("doc-2.tif"));
  ASSERT_EQ(second->layerCount(), 1u);
  EXPECT_EQ(pt::FirstDifference(second->layer(0), reference->layer(0)), "");

  // The current layer: filtered in place, nothing duplicated.
  EXPECT_EQ(ph::ReadImage(File("reference.tif"))->layerCount(), 1u);
  EXPECT_FALSE(fs::exists(File("reference-2.tif")));
}

// Recording a run whose result goes to a new layer, and what the dialog
// records when it is confirmed that way: both replay to the same documents.
TEST_F(ZephyraOnNewLayers, RecordedAndConfirmedStepsReplayToTheSameDocuments) {
  Run({"run", "Zephyra", In(), File("layer.tif"), "--preset", "Default", "--new-layer", "--opacity", "60", "--record",
       File("recorded.action")});
  Run({"play", File("recorded.action"), In(), File("replayed.tif")});
  ExpectNewLayer(File("replayed.tif"));

  const ph::Descriptor confirmed = zephyra_test::DialogRunDescriptor([](CPSPluginApplication& application) {
    ASSERT_TRUE(application.GetSession()->SelectPreset('setA'));
    CValueList* current = application.GetSession()->GetCurrent();
    current->GetByKey('stvS')->SetInt(static_cast<int>('setA'));
    current->GetByKey('pdOu')->SetInt(1);
    current->GetByKey('pdNo')->SetInt(60);
  });
  pt::WriteOneStepAction(File("confirmed.action"), kZephyraEvent, "Zephyra", confirmed);
  Run({"play", File("confirmed.action"), In(), File("confirmed.tif")});
  ExpectNewLayer(File("confirmed.tif"));

  // A new document from a recorded step, in a batch.
  Run({"run", "Zephyra", In(), File("doc.tif"), "--preset", "Default", "--new-document", "--record",
       File("document.action")});
  fs::create_directory(File("batch"));
  Run({"play", File("document.action"), "--into", File("batch"), In()});
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(File("batch/in.tif"))->layer(0), original->layer(0)), "");
  EXPECT_EQ(pt::FirstDifference(ph::ReadImage(File("batch/in-2.tif"))->layer(0), reference->layer(0)), "");
}

// Without the console nobody makes the new layer: the run says so and writes
// nothing, rather than an unfiltered copy of the input.
TEST_F(ZephyraOnNewLayers, WithoutTheConsoleNothingIsWritten) {
  fs::create_directory(File("plug-ins"));
  fs::create_directory_symlink(fs::path(TARVELLO_PLUGINS_DIR) / "Zephyra.plugin", File("plug-ins/Zephyra.plugin"));
  const pt::ProcessResult r = Run({"run", "Zephyra", In(), File("out.tif"), "--preset", "Default", "--new-layer"},
                                  false, {{"DISPLAY", "\x01"}, {"TARVELLO_PLUGINS_DIR", File("plug-ins")}});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_NE(r.err.find("wrote no pixels, and no automation plug-in made its result on a new layer or document; "
                       "nothing was written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(File("out.tif")));
  // --opacity says nothing without --new-layer.
  const pt::ProcessResult refused = Run({"run", "Zephyra", In(), File("out.tif"), "--opacity", "50"}, false);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--opacity needs --new-layer"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace console_test
