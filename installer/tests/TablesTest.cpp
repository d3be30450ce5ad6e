// The installer's tables: host paths files, the hosts found and added, the
// products found beside the installer with a default product or without,
// the page texts and the summary, the places and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "CommandLine.h"
#include "HostsListController.h"
#include "InstallerPlaces.h"
#include "InstallerTestSupport.h"
#include "InstallerTexts.h"
#include "PluginsListController.h"

namespace installer {
namespace {

using namespace installer_test;

// ---------------------------------------------------------- paths files

struct PathsFileCase {
  const char* name;
  // Held as a std::string because the layouts contain NUL bytes, which a plain C string would end
  // at.
  std::string bytes;
  bool found;
  // Read only when found is true; a failing case must leave the row's earlier text in place
  // instead.
  std::string folder;
};

class PathsFileBytes : public testing::TestWithParam<PathsFileCase> {};

TEST_P(PathsFileBytes, FolderIsTheTextAfterTheSecondNulFromTheEnd) {
  const PathsFileCase& c = GetParam();
  std::string buffer = c.bytes;
  // The added terminator lies one past the size handed to getBufferData and counts as the last
  // NUL. For "h", NUL, "/p/" the NULs are then at 1 and 5, so the folder starts at 2. With a
  // further NUL at the end of the data they are at 1, 5 and 6; the second from the end is 5, the
  // text after it is empty and the call returns false.
  buffer.push_back('\0');
  // The row starts with a marker text, so a failed call that cleared or overwrote the folder would
  // show up.
  tableDataObject row{"plughost", "unchanged", ""};
  EXPECT_EQ(getBufferData(buffer.data(), c.bytes.size(), row), c.found);
  EXPECT_EQ(row.hostFullPath, c.found ? c.folder : "unchanged");
}

// Built by count, since a std::string made from the literal "\0" would be empty and the layouts
// below would lose their separators.
const std::string N(1, '\0');

// Without any NUL in the data the folder starts at the second byte, so "x/p/Plug-ins" gives
// "/p/Plug-ins" and the single byte "x" leaves nothing. The names become part of the test names,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PathsFileBytes,
    testing::Values(PathsFileCase{"HostDataThenFolder", "plughost" + N + "/opt/ph/Plug-ins/", true,
                                  "/opt/ph/Plug-ins/"},
                    PathsFileCase{"SeveralFieldsBefore", "a" + N + "b" + N + "/p/", true, "/p/"},
                    PathsFileCase{"NoNulStartsAtTheSecondByte", "x/p/Plug-ins", true, "/p/Plug-ins"},
                    PathsFileCase{"NonAsciiBytesAreKept", "h" + N + "/p/Plüg-ins 写真/", true, "/p/Plüg-ins 写真/"},
                    PathsFileCase{"TrailingNulLeavesNoFolder", "h" + N + "/p/" + N, false, ""},
                    PathsFileCase{"OneByte", "x", false, ""}, PathsFileCase{"Empty", "", false, ""}),
    [](const testing::TestParamInfo<PathsFileCase>& i) { return std::string(i.param.name); });

TEST(PathsFile, AFileThatCannotBeOpenedIsSaidAndLeavesTheRow) {
  TempTree t;
  tableDataObject row{"plughost", "", ""};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadFile(t.path("missing Paths"), row));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open file " + t.path("missing Paths") + "\n");
  EXPECT_EQ(row.hostFullPath, "");

  // The same row is used again, which shows that a failed read does not keep a later one from
  // filling it. The helper's file is found under the host's name followed by " Paths".
  WriteHostPathsFile(t.root(), "plughost", "/somewhere/Plug-ins/");
  EXPECT_TRUE(ReadFile(t.path("plughost Paths"), row));
  EXPECT_EQ(row.hostFullPath, "/somewhere/Plug-ins/");
}

// ---------------------------------------------------------------- hosts

TEST(HostsTable, KnownHostsWithAPathsFileAreListedAndAddedFoldersAreOther) {
  TempTree t;
  HostsListController hlc;
  hlc.initTable(t.root());
  EXPECT_TRUE(hlc.rows().empty()) << "no paths file, no host";

  WriteHostPathsFile(t.root(), "plughost", "/opt/ph/Plug-ins/");
  WriteHostPathsFile(t.root(), "Some Other Program", "/elsewhere/");
  // A second initTable on the same controller reads the folder again, so a paths file written
  // after the first call is picked up.
  hlc.initTable(t.root());
  ASSERT_EQ(hlc.rows().size(), 1u) << "only known hosts are read";
  EXPECT_EQ(hlc.rows()[0], (tableDataObject{"plughost", "/opt/ph/Plug-ins/", ""}));

  // addRow ends the folder with a slash when it lacks one: "/my/plug-ins" becomes "/my/plug-ins/",
  // while "/" already ends with one and stays a single character.
  hlc.addRow("/my/plug-ins");
  hlc.addRow("/");
  ASSERT_EQ(hlc.rows().size(), 3u);
  EXPECT_EQ(hlc.rows()[1], (tableDataObject{"other", "/my/plug-ins/", ""}));
  EXPECT_EQ(hlc.rows()[2].hostFullPath, "/");

  // Cells are chosen by the column identifiers, spelled exactly like this; an unknown identifier
  // changes nothing. Unlike addRow, setCell stores the text as typed, so "/edited" gets no closing
  // slash.
  hlc.setCell(1, "Collumn1", "my host");
  hlc.setCell(1, "Collumn2", "/edited");
  hlc.setCell(1, "another column", "ignored");
  EXPECT_EQ(hlc.rows()[1], (tableDataObject{"my host", "/edited", ""}));

  // With three rows the valid indexes are 0 to 2, so -1 and 3 test both sides of the range.
  // Deleting row 0 afterwards moves the edited row from index 1 to index 0.
  hlc.deleteSelectedRow(-1);
  hlc.deleteSelectedRow(3);
  EXPECT_EQ(hlc.rows().size(), 3u) << "no row selected, nothing deleted";
  hlc.deleteSelectedRow(0);
  ASSERT_EQ(hlc.rows().size(), 2u);
  EXPECT_EQ(hlc.rows()[0].hostName, "my host");
}

TEST(HostsTable, AHostWhosePathsFileNamesNoFolderIsNotListed) {
  TempTree t;
  // The length is given because the text holds NUL bytes: h, NUL, three bytes of "/p/" and NUL
  // make 6. Without it only "h" would be written. The closing NUL leaves no text for the folder,
  // so the host is reported on stderr and gets no row.
  WriteFile(t.path("plughost Paths"), std::string("h\0/p/\0", 6));
  HostsListController hlc;
  testing::internal::CaptureStderr();
  hlc.initTable(t.root());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("names no plug-ins folder"), std::string::npos);
  EXPECT_TRUE(hlc.rows().empty());
}

// ------------------------------------------------------------- products

TEST(ProductsTable, RowsInTableOrder) {
  // Products reuse the hosts' row type: hostName holds the product's label, hostFullPath the name
  // of its shipped folder and the third field the bundle's file name. The first two rows share
  // Zephyra.plugin, so the bundle name alone does not identify a product; the folder name does.
  const auto& t = PluginsListController::ProductTable();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], (tableDataObject{"Zephyra Plug-in", "Zephyra 5 Plug-in", "Zephyra.plugin"}));
  EXPECT_EQ(t[1], (tableDataObject{"Zephyra Professional Plug-in", "Zephyra 4 Plug-in", "Zephyra.plugin"}));
  EXPECT_EQ(t[2],
            (tableDataObject{"Zephyra Standard Plug-in", "Zephyra Standard 4 Plug-in", "ZephyraStandard.plugin"}));
  EXPECT_EQ(t[3], (tableDataObject{"Lustrova Plug-in", "Lustrova 2 Plug-in", "Lustrova.plugin"}));
  EXPECT_EQ(t[4], (tableDataObject{"Kestrix Plug-in", "Kestrix 2 Plug-in", "Kestrix.plugin"}));
}

struct ProductsCase {
  const char* name;
  std::vector<std::string> present;
  // Compared with folder names, not labels; empty means that no default product is set.
  std::string defaultPlugin;
  std::vector<std::string> shown;  // folder names
  // Filled only when the default product was found and is shown alone; empty whenever the ordinary
  // list is shown.
  std::string single;              // defaultPluginName
};

class ProductsFound : public testing::TestWithParam<ProductsCase> {};

TEST_P(ProductsFound, ShownAndTicked) {
  const ProductsCase& c = GetParam();
  TempTree t;
  MakeShippedFolder(t.path("ship"), c.present, true);
  PluginsListController plc(t.path("ship"));
  // Anything initTable prints is captured and dropped unchecked, which keeps the test's output
  // quiet. The capture must be ended by the matching call before another one can start.
  testing::internal::CaptureStderr();
  plc.initTable(c.defaultPlugin);
  testing::internal::GetCapturedStderr();
  std::vector<std::string> shown, ticked;
  for (size_t i = 0; i < plc.rows().size(); ++i) {
    shown.push_back(plc.rows()[i].hostFullPath);
    EXPECT_TRUE(plc.isTicked(i));
  }
  // The list to install is compared apart from the visible rows: right after initTable each shown
  // row is ticked, so both must hold the same folders in the same order.
  for (const tableDataObject& r : plc.pluginsForInstall()) ticked.push_back(r.hostFullPath);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(ticked, c.shown);
  EXPECT_EQ(plc.defaultPluginName(), c.single);
}

// A default narrows the list only if it equals the name of a folder that is present. "Lustrova 2
// Plug-in" does, and is shown alone. "Lustrova Plug-in" is a label, and the folder of "Kestrix 2
// Plug-in" is missing, so both fall back to showing what was found. The second case lists its
// folders in reverse to show that the table decides the order.
INSTANTIATE_TEST_SUITE_P(Folders, ProductsFound,
                         testing::Values(ProductsCase{"NoneBesideTheInstaller", {}, "", {}, ""},
                                         ProductsCase{"TwoInTableOrder",
                                                      {"Kestrix 2 Plug-in", "Zephyra 5 Plug-in"},
                                                      "",
                                                      {"Zephyra 5 Plug-in", "Kestrix 2 Plug-in"},
                                                      ""},
                                         ProductsCase{"DefaultProductAlone",
                                                      {"Zephyra 5 Plug-in", "Lustrova 2 Plug-in"},
                                                      "Lustrova 2 Plug-in",
                                                      {"Lustrova 2 Plug-in"},
                                                      "Lustrova 2 Plug-in"},
                                         ProductsCase{"DefaultThatIsNoFolderName",
                                                      {"Zephyra 5 Plug-in", "Lustrova 2 Plug-in"},
                                                      "Lustrova Plug-in",
                                                      {"Zephyra 5 Plug-in", "Lustrova 2 Plug-in"},
                                                      ""},
                                         ProductsCase{"DefaultWhoseFolderIsMissing",
                                                      {"Zephyra 5 Plug-in"},
                                                      "Kestrix 2 Plug-in",
                                                      {"Zephyra 5 Plug-in"},
                                                      ""}),
                         [](const testing::TestParamInfo<ProductsCase>& i) { return std::string(i.param.name); });

TEST(ProductsTable, UntickingRebuildsTheProductsToInstallInTableOrder) {
  TempTree t;
  MakeShippedFolder(t.path("ship"), {"Zephyra 5 Plug-in", "Lustrova 2 Plug-in", "Kestrix 2 Plug-in"}, true);
  PluginsListController plc(t.path("ship"));
  plc.initTable("");
  // Indexes count the shown rows, not the product table: row 1 here is Lustrova, which is entry 3
  // of the table.
  plc.setTicked(1, false);
  ASSERT_EQ(plc.pluginsForInstall().size(), 2u);
  EXPECT_EQ(plc.pluginsForInstall()[0].hostFullPath, "Zephyra 5 Plug-in");
  EXPECT_EQ(plc.pluginsForInstall()[1].hostFullPath, "Kestrix 2 Plug-in");
  plc.setTicked(0, false);
  plc.setTicked(1, true);
  // Only rows 0 to 2 exist, so ticking row 7 is ignored. Rows 1 and 2 remain ticked, and Lustrova
  // comes before Kestrix although it was ticked last.
  plc.setTicked(7, true);
  ASSERT_EQ(plc.pluginsForInstall().size(), 2u);
  EXPECT_EQ(plc.pluginsForInstall()[0].hostFullPath, "Lustrova 2 Plug-in");
}

// ---------------------------------------------------------------- texts

TEST(Texts, PagesOfTheNormalAndTheSingleProductFlow) {
  // An empty product name selects the general wording. The spaces at the start and end are part of
  // the expected texts and differ between them: the general title ends with a space, the one
  // naming a product does not.
  EXPECT_EQ(HostsPageTitle(""), " Choose the host(s) in which to install the plug-in(s) ");
  EXPECT_EQ(HostsPageLabel(""), " Installer will install plug-in(s) in the following host(s).");
  EXPECT_EQ(SummaryPageLabel(""), " Installer will install the specified plug-in(s) for the selected host(s). ");
  EXPECT_EQ(HostsPageTitle("Lustrova Plug-in"), " Choose the host(s) in which to install the Lustrova Plug-in");
  EXPECT_EQ(HostsPageLabel("Lustrova Plug-in"),
            " Installer will install the Lustrova Plug-in in the following host(s).");
  EXPECT_EQ(SummaryPageLabel("Lustrova Plug-in"),
            " Installer will install the Lustrova Plug-in for the selected host(s). ");
}

// Products and hosts are counted separately, one giving "plugin" or "host" and two the plural.
// When a single product is named it stands in the sentence itself, and the product list may be
// empty.
TEST(Texts, SummaryNamesProductsAndHostsInSingularOrPlural) {
  const tableDataObject z{"Zephyra Plug-in", "Zephyra 5 Plug-in", "Zephyra.plugin"};
  const tableDataObject k{"Kestrix Plug-in", "Kestrix 2 Plug-in", "Kestrix.plugin"};
  const tableDataObject ph{"plughost", "/p/", ""}, other{"other", "/o/", ""};
  EXPECT_EQ(SummaryText("", {z}, {ph}),
            "By clicking \"Install\" button you will install the following plugin: \n    Zephyra Plug-in\n"
            "for the following host: \n    plughost\n");
  EXPECT_EQ(SummaryText("", {z, k}, {ph, other}),
            "By clicking \"Install\" button you will install the following plugins: \n    Zephyra Plug-in\n"
            "    Kestrix Plug-in\nfor the following hosts: \n    plughost\n    other\n");
  EXPECT_EQ(SummaryText("Lustrova Plug-in", {}, {ph}),
            "By clicking \"Install\" button you will install the Lustrova Plug-in for the following host: \n"
            "    plughost\n");
}

// --------------------------------------------------------------- places

TEST(Places, PathsAreJoinedWithOneSeparator) {
  EXPECT_EQ(JoinPath("/p/Plug-ins", "Tarvello"), "/p/Plug-ins/Tarvello");
  EXPECT_EQ(JoinPath("/p/Plug-ins/", "Tarvello"), "/p/Plug-ins/Tarvello");
  // Repeated separators at the end of the folder and one at the start of the name collapse into
  // one, yet the root folder keeps its slash.
  EXPECT_EQ(JoinPath("/p/Plug-ins//", "/Tarvello"), "/p/Plug-ins/Tarvello");
  EXPECT_EQ(JoinPath("/", "Tarvello"), "/Tarvello");
  EXPECT_FALSE(IsUsableFolder(""));
  // A folder must be an absolute path; the root alone is enough.
  EXPECT_FALSE(IsUsableFolder("relative"));
  EXPECT_TRUE(IsUsableFolder("/"));
}

TEST(Places, TheDefaultProductComesFromTheUsersSettingsThenFromBesideTheProducts) {
  TempTree t;
  EXPECT_EQ(DefaultPluginSetting(t.path("prefs"), t.path("ship")), "");
  // The files are added from the lowest priority up, so each check adds one source: first none,
  // then the one beside the products, then the user's, which wins while both exist.
  WriteFile(t.path("ship/Installer.ini"), "[Installer]\ndefaultPlugin=Kestrix 2 Plug-in\n");
  EXPECT_EQ(DefaultPluginSetting(t.path("prefs"), t.path("ship")), "Kestrix 2 Plug-in");
  WriteFile(t.path("prefs/Tarvello/Installer.ini"), "[Installer]\ndefaultPlugin=Lustrova 2 Plug-in\n");
  EXPECT_EQ(DefaultPluginSetting(t.path("prefs"), t.path("ship")), "Lustrova 2 Plug-in");
}

TEST(Places, PreferencesFolderFollowsTheConfigurationFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, because the text getenv points to may not outlive a change of that
  // variable. Later only the null test of the old pointer is used.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/some/config", 1);
  // Skipped for root started through sudo or pkexec, where the folder need not come from this
  // process's own variable.
  if (geteuid() != 0 || (!std::getenv("SUDO_UID") && !std::getenv("PKEXEC_UID"))) {
    EXPECT_EQ(UserPreferencesFolder(), "/some/config");
  }
  EXPECT_EQ(HostPathsFile("/some/config", "plughost"), "/some/config/plughost Paths");
  // A variable that was not set is removed again rather than set to empty. The checks above are
  // EXPECTs, so a failing one does not skip this step.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

// --------------------------------------------------------- command line

CommandLine Parse(std::vector<std::string> args) {
  // The program name takes the place of argv[0]. It goes in before the pointers are collected, as
  // inserting could move the strings they point to.
  args.insert(args.begin(), "tarvello-installer");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineOptions, CommandsAndTheirValues) {
  CommandLine l = Parse({});
  EXPECT_EQ(l.mode, CommandLine::Mode::Window);
  l = Parse({"--list", "--source", "/s", "--default-plugin", "Kestrix 2 Plug-in"});
  EXPECT_EQ(l.mode, CommandLine::Mode::List);
  EXPECT_EQ(l.source, "/s");
  EXPECT_TRUE(l.defaultPluginGiven);
  EXPECT_EQ(l.defaultPlugin, "Kestrix 2 Plug-in");
  // --install takes words up to the next option, whereas --host takes exactly one and may be
  // repeated. That value is accepted even with a leading dash, as "-a folder" shows. Products may
  // be labels or folder names and are kept as written.
  l = Parse({"--install", "Zephyra Plug-in", "Kestrix 2 Plug-in", "--host", "-a folder", "--host", "/b"});
  EXPECT_EQ(l.mode, CommandLine::Mode::Install);
  EXPECT_EQ(l.products, (std::vector<std::string>{"Zephyra Plug-in", "Kestrix 2 Plug-in"}));
  EXPECT_EQ(l.hosts, (std::vector<std::string>{"-a folder", "/b"}));
  EXPECT_EQ(Parse({"--help"}).mode, CommandLine::Mode::Help);
  // In turn: an unknown option, an option without its value, two commands at once, a word
  // belonging to no option, and a host given without --install.
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--frobnicate"}, {"--host"}, {"--list", "--install"}, {"stray"}, {"--host", "/a"}})
    EXPECT_FALSE(Parse(bad).error.empty()) << bad[0];
}

}  // namespace
}  // namespace installer
