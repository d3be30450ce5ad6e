// Manifests and bundle discovery.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostFailure.h"
#include "PluginRegistry.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

// create_directories makes each missing level, so a name such as "one/Tarvello" plants a bundle
// one folder deeper than "one".
void Bundle(const std::string& folder, const std::string& name, const std::string& manifest) {
  fs::create_directories(folder + "/" + name + ".plugin/Contents");
  WriteBytes(folder + "/" + name + ".plugin/Contents/manifest.ini", manifest);
}

struct ManifestCase {
  const char* text;
  const char* error;  // nullptr: valid
};

TEST(Manifest, ParsesAndRefuses) {
  TempDir dir;
  const ManifestCase cases[] = {
      {"[Plug-in]\nName=A\nModes=rgb8;RGB16;grey8;gray16;lab8;lab16\nEvent=abc\n", nullptr},
      {"[Plug-in]\nName=A\nKind=automation\n", nullptr},
      {"[Plug-in]\nModes=rgb8\n", "has no Name"},
      {"[Plug-in]\nName=A\nKind=scanner\nModes=rgb8\n", "unknown Kind"},
      {"[Plug-in]\nName=A\nModes=cmyk8\n", "unknown mode 'cmyk8'"},
      {"[Plug-in]\nName=A\n", "lists no Modes"},
      {"[Plug-in]\nName=A\nModes=rgb8\nLibrary=../../evil.so\n", "outside its bundle"},
      {"not a key file", "cannot be read"},
  };
  // Each case overwrites the same m.ini. A refusal must come as a HostFailure with the plug-in
  // load code, and its text need only contain the listed fragment.
  for (const ManifestCase& c : cases) {
    WriteBytes(dir.file("m.ini"), c.text);
    if (!c.error) {
      EXPECT_NO_THROW(ReadManifest(dir.file("m.ini"), "A")) << c.text;
      continue;
    }
    try {
      ReadManifest(dir.file("m.ini"), "A");
      // Reached only when ReadManifest returned instead of throwing; the loop still goes on to the
      // remaining cases.
      ADD_FAILURE() << c.text;
    } catch (const HostFailure& f) {
      EXPECT_EQ(f.code(), kExitPluginLoad);
      EXPECT_NE(std::string(f.what()).find(c.error), std::string::npos) << f.what();
    }
  }
  // The first case has no Library line, so the A.so expected below is a default, and its six Modes
  // entries cover both spellings, grey and gray.
  WriteBytes(dir.file("m.ini"), cases[0].text);
  Manifest m = ReadManifest(dir.file("m.ini"), "A");
  EXPECT_EQ(m.library, "A.so");
  EXPECT_EQ(m.eventID, "abc");
  EXPECT_EQ(m.modes.size(), 6u);
  Plugin p(m, "/x/A.plugin");
  EXPECT_TRUE(p.accepts(ColorMode::Lab, 16));
  EXPECT_EQ(p.libraryPath(), "/x/A.plugin/Contents/A.so");
}

TEST(PluginRegistry, FindsBundlesInFoldersAndLinks) {
  TempDir dir;
  Bundle(dir.file("one"), "First", "[Plug-in]\nName=First\nModes=rgb8\n");
  Bundle(dir.file("one/Tarvello"), "Nested", "[Plug-in]\nName=Nested Filter\nModes=rgb8\nEvent=e-1\n");
  Bundle(dir.file("two"), "Again", "[Plug-in]\nName=first\nModes=grey8\n");  // same name: the first one wins
  Bundle(dir.file("two"), "Bad", "[Plug-in]\nName=Bad\n");
  fs::create_directory_symlink(dir.file("one"), dir.file("two/loop"));  // seen already
  fs::create_directory_symlink(dir.file("two"), dir.file("two/self"));   // a loop
  PluginRegistry r;
  // The folder "missing" is never created, so scan has to pass over it without failing.
  r.scan({dir.file("one"), dir.file("two"), dir.file("missing")});
  // First and Nested Filter remain: "first" differs from First only in case, and Bad belongs in
  // the broken list.
  ASSERT_EQ(r.plugins().size(), 2u);
  EXPECT_NE(r.find("FIRST"), nullptr);
  EXPECT_EQ(r.find("first")->bundlePath(), dir.file("one/First.plugin"));
  EXPECT_EQ(r.find("Nested"), r.find("nested filter"));  // by bundle name or manifest name
  EXPECT_EQ(r.findByEvent("e-1"), r.find("Nested"));
  // First has no Event line, so an empty event must not be taken as a match for it.
  EXPECT_EQ(r.findByEvent(""), nullptr);
  ASSERT_EQ(r.broken().size(), 1u);
  // An ASSERT, because the next line dereferences the result.
  ASSERT_NE(r.findBroken("Bad"), nullptr);
  EXPECT_NE(r.findBroken("Bad")->reason.find("lists no Modes"), std::string::npos);
  EXPECT_EQ(r.fromRef(r.find("First")->ref()), r.find("First"));
  EXPECT_EQ(r.fromRef(nullptr), nullptr);
}

}  // namespace
}  // namespace plughost::test
