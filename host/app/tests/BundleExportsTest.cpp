// Plug-in libraries export the host entry point and the product globals and
// nothing else; every bundle the build puts into the plug-ins folder loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "PluginRegistry.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

namespace fs = std::filesystem;

// Runs nm in a shell on a built library and gathers the names it defines for the dynamic linker,
// so that the tests can hold them against two allow-lists. The fixture's set must match its list
// exactly, while products found by scanning the real plug-ins folder are judged by the kind in
// their manifest. The last test loads what the same scan finds. If nm cannot read a library, the
// result is an empty set and not an error.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  std::string cmd = "nm -D --defined-only '" + library + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[900];
    // A line such as "0000000000001139 T PluginMain" gives PluginMain. The widths leave each array
    // room for its terminator, and a line with fewer than three fields is skipped.
    if (std::sscanf(line, "%63s %7s %899s", addr, type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

const std::set<std::string> kAllowed = {"PluginMain", "ZephyraName", "ZephyraPrefName", "VersionName"};
const std::set<std::string> kAutomationExports = {"AutoPluginMain"};

TEST(BundleExports, TheFixtureExportsOnlyItsEntryAndGlobals) {
  std::set<std::string> names = DefinedDynamicSymbols(std::string(TESTINVERT_BUNDLE) + "/Contents/TestInvert.so");
  EXPECT_EQ(names, kAllowed);
  EXPECT_TRUE(fs::is_directory(std::string(TESTINVERT_BUNDLE) + "/Contents/Resources"));
  // The fixture stays out of the folder users and the demo see.
  EXPECT_FALSE(fs::exists(std::string(REAL_PLUGINS_DIR) + "/TestInvert.plugin"));
}

TEST(BundleExports, EveryBuiltProductExportsOnlyItsEntryAndGlobals) {
  PluginRegistry registry;
  registry.scan({REAL_PLUGINS_DIR});
  int filters = 0;
  for (const auto& p : registry.plugins()) {
    const std::string lib = p->libraryPath();
    std::set<std::string> names = DefinedDynamicSymbols(lib);
    if (p->manifest().kind == PluginKind::Automation) {
      EXPECT_EQ(names, kAutomationExports) << lib;
      continue;
    }
    ++filters;
    // An empty set would pass the loop below unnoticed, so the entry point is asked for by name.
    // The other names may be absent here, unlike in the fixture.
    EXPECT_TRUE(names.count("PluginMain")) << lib;
    for (const std::string& n : names) EXPECT_TRUE(kAllowed.count(n)) << lib << " exports " << n;
  }
  if (filters == 0) GTEST_SKIP() << "no filter product is built yet";
}

TEST(BundleExports, PlughostLoadsEveryBuiltBundle) {
  PluginRegistry registry;
  registry.scan({REAL_PLUGINS_DIR});
  // ADD_FAILURE does not stop the test, so the bundles that did scan are still loaded below.
  for (const auto& b : registry.broken()) ADD_FAILURE() << b.reason;
  for (const auto& p : registry.plugins()) {
    EXPECT_NO_THROW(p->load()) << p->name();
    EXPECT_TRUE(p->filterEntry() || p->automationEntry()) << p->name();
  }
  if (registry.plugins().empty()) GTEST_SKIP() << "no product is built yet";
}

}  // namespace
}  // namespace plughost::test
