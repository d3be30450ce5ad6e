/*
 * Runs the file helpers against real files in the Scratch() folder: atomic writes, listings,
 * conversion between paths and file URLs, then deletion, renaming and copying. A typical test
 * builds a small tree with Touch and mkdir, calls a helper, and checks the disk as well as the
 * returned value. Tests that count entries need the scratch folder to be empty when they begin.
 * Helpers that take URLs get them from Url, so those tests also depend on PathToFileURL, which has
 * a test of its own here.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "SettingsTestSupport.h"
#include "core/FileSystem.h"

using namespace core_test;

namespace {

class FileSystemTest : public SettingsTest {
 protected:
  // Writes through WriteFileAtomically, so a fault there shows up in nearly every test. A failed
  // ASSERT_TRUE leaves only this function; the calling test carries on.
  void Touch(const std::string& path, const std::string& bytes = "x") { ASSERT_TRUE(WriteFileAtomically(path, bytes)); }
  // The folder flag decides the final slash: Scratch("a") with true gives a URL ending in "/a/",
  // with false one ending in "/a".
  std::u16string Url(const std::string& path, bool folder) { return Utf8ToUtf16(PathToFileURL(path, folder)); }
};

TEST_F(FileSystemTest, AtomicWriteReplacesAndKeepsPermissions) {
  const std::string file = Scratch("notes.txt");
  Touch(file, "first");
  // 0640 is neither the usual 0644 of a new file nor the 0600 of a private temporary one, so a
  // replacement that kept its own mode would be noticed.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  Touch(file, "second");
  EXPECT_EQ(FileBytes(file), "second");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(Scratch(), entries));
  EXPECT_EQ(entries.size(), 1u);  // no temporary file left behind
}

// A process ended in the middle of a write (here by the system, at a
// file-size limit, as kill -9 would end it) leaves the previous file as it
// was and no temporary file beside it: the temporary file has no name
// while it is written.
TEST_F(FileSystemTest, AWriteEndedByTheSystemLeavesNoTemporaryFile) {
  const std::string file = Scratch("Preferences.xml");
  Touch(file, "before");
  // The size limit applies to a whole process and the signal ends it, so the write happens in a
  // child and the test itself survives.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With the signal ignored or handled, the write would merely return an error; the default
    // action ends the process at the limit, 4096 bytes into the 100000.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit size{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &size);
    WriteFileAtomically(file, std::string(100000, 'x'));
    // Reached only if the write returned. The exit is then a normal one, which the WIFSIGNALED
    // check in the parent rejects.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not ended by the limit";
  EXPECT_EQ(FileBytes(file), "before");
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(Scratch(), entries));
  ASSERT_EQ(entries.size(), 1u) << entries.back().name;
}

TEST_F(FileSystemTest, FailedWriteLeavesThePreviousFileIntact) {
  EXPECT_FALSE(WriteFileAtomically(Scratch("missing/file.txt"), "x"));
  const std::string folderAsTarget = Scratch("taken");
  ASSERT_EQ(::mkdir(folderAsTarget.c_str(), 0700), 0);
  EXPECT_FALSE(WriteFileAtomically(folderAsTarget, "x"));
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(Scratch(), entries));
  // Only the folder made above is there: neither failed write left a temporary file, and the
  // missing parent folder was not created.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_FALSE(WriteFileAtomically("", "x"));
}

// Names that are not UTF-8 are listed too, as their bytes.
TEST_F(FileSystemTest, ListingKeepsNamesThatAreNotUtf8AndTellsFoldersFromLinks) {
  Touch(Scratch("file"));
  Touch(Scratch("bad\xFFname"));
  ASSERT_EQ(::mkdir(Scratch("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(Scratch("folder").c_str(), Scratch("link").c_str()), 0);
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(Scratch(), entries));
  // The test assumes no order from ListDirectory, so it sorts by name before checking entries by
  // index.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "bad\xFFname");
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, "file");
  EXPECT_FALSE(entries[1].isFolder);
  EXPECT_EQ(entries[2].name, "folder");
  EXPECT_TRUE(entries[2].isFolder);
  EXPECT_EQ(entries[3].name, "link");
  // The link points to a folder but is reported by its own type, not its target's.
  EXPECT_FALSE(entries[3].isFolder);
  EXPECT_FALSE(ListDirectory(Scratch("nowhere"), entries));
}

TEST_F(FileSystemTest, FileUrlsRoundTrip) {
  struct Case {
    const char* path;
    bool folder;
    const char* url;
  } cases[] = {
      {"/a b/c", false, "file:///a%20b/c"},
      {"/x/100%#?", false, "file:///x/100%25%23%3F"},
      {"/\xC3\x84/", true, "file:///%C3%84/"},
      {"/plug/Zephyra.plugin", true, "file:///plug/Zephyra.plugin/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathToFileURL(c.path, c.folder), c.url);
    std::string back;
    ASSERT_TRUE(FileURLToPath(c.url, back));
    // The way back drops a folder's final slash, so "/\xC3\x84/" is expected without it; the size
    // check would keep a bare "/" whole.
    std::string expected = c.path;
    if (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    EXPECT_EQ(back, expected);
  }
  std::string path;
  EXPECT_TRUE(FileURLToPath("file:///a b/100%/x#y", path));  // unescaped text is escaped first
  EXPECT_EQ(path, "/a b/100%/x#y");
  EXPECT_FALSE(FileURLToPath("http://host/a", path));
  EXPECT_FALSE(FileURLToPath("file://elsewhere/a", path));
  EXPECT_EQ(PathToFileURL("relative", false), "");
}

TEST_F(FileSystemTest, ConversionRingHasSixteenBuffersOf127Units) {
  const char16_t* first = _t("first");
  EXPECT_EQ(std::u16string(first), u"first");
  // The first call took one buffer and these 15 take the rest, so call 17 gets the first buffer
  // again and overwrites its text. A pointer from _t therefore holds its text only until the
  // sixteenth call after it.
  for (int i = 0; i < 15; ++i) EXPECT_NE(_t("other"), first);
  const char16_t* seventeenth = _t(".zip");
  EXPECT_EQ(seventeenth, first);
  EXPECT_EQ(std::u16string(seventeenth), u".zip");
  EXPECT_EQ(std::u16string(_t(std::string(300, 'a').c_str())).size(), 127u);
  EXPECT_EQ(std::u16string(_t("\xC3\x84")), u"\u00C4");
}

TEST_F(FileSystemTest, FileReferencesAndTheirUrls) {
  const std::string bundle = Scratch("Zephyra.plugin");
  ASSERT_EQ(::mkdir(bundle.c_str(), 0700), 0);
  FSRef ref{};
  std::snprintf(ref.path, sizeof ref.path, "%s", bundle.c_str());
  std::u16string url;
  ASSERT_TRUE(FSRef2String(&ref, url));
  EXPECT_EQ(url, Url(bundle, true));
  EXPECT_EQ(url.back(), u'/');

  FSRef resolved{};
  // Swaps the final slash for ".old/", naming a folder that does not exist: a well-formed URL is
  // not enough to get a reference.
  EXPECT_FALSE(String2FSRef(url.substr(0, url.size() - 1) + u".old/", &resolved));
  ASSERT_TRUE(String2FSRef(url, &resolved));
  EXPECT_STREQ(resolved.path, bundle.c_str());
  EXPECT_FALSE(FSRef2String(nullptr, url));
}

TEST_F(FileSystemTest, SubpathListingsAreSortedAndFoldersEndWithASlash) {
  // Created in reverse order, so that the sorted result does not simply mirror the order of
  // creation.
  for (const char* name : {"b", "a"}) ASSERT_EQ(::mkdir(Scratch(name).c_str(), 0700), 0);
  Touch(Scratch("z.zip"));
  Touch(Scratch("y.txt"));
  const std::u16string folder = Url(Scratch(), true);
  std::vector<std::u16string> dirs;
  GetSubdirs(folder, dirs, true);
  EXPECT_EQ(dirs, (std::vector<std::u16string>{Url(Scratch("a"), true), Url(Scratch("b"), true)}));
  // The vector starts with an entry to show that results are added to it, not put in place of its
  // contents. The last argument selects full URLs (true) or bare names (false).
  std::vector<std::u16string> zips{u"kept"};
  GetSubfiles(folder, u"zip", zips, false);
  EXPECT_EQ(zips, (std::vector<std::u16string>{u"kept", u"z.zip"}));
  std::vector<std::u16string> all;
  GetSubpaths(folder, u"*", false, all, false);
  EXPECT_EQ(all, (std::vector<std::u16string>{u"", u"", u"y.txt", u"z.zip"}));  // folders: nothing after the "/"
  std::vector<std::u16string> none;
  GetSubdirs(Url(Scratch("missing"), true), none, true);
  EXPECT_TRUE(none.empty());
}

TEST_F(FileSystemTest, DeleteDirRemovesATreeButNeverFollowsLinks) {
  const std::string outside = Scratch("outside");
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  Touch(outside + "/precious");
  const std::string tree = Scratch("Zephyra.plugin.old");
  ASSERT_EQ(g_mkdir_with_parents((tree + "/Contents/Resources/deep").c_str(), 0700), 0);
  Touch(tree + "/Contents/manifest.ini");
  Touch(tree + "/Contents/Resources/deep/image1.png");
  // If deletion followed this link, it would reach the file in the outside folder, which must
  // survive.
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "/Contents/linked").c_str()), 0);
  DeleteDir(Url(tree, true));
  EXPECT_FALSE(PathExists(tree));
  EXPECT_EQ(FileBytes(outside + "/precious"), "x");

  // A link given as the folder itself is removed, its target kept.
  ASSERT_EQ(::symlink(outside.c_str(), Scratch("alias").c_str()), 0);
  DeleteDir(Url(Scratch("alias"), false));
  // The target still exists, so a link left behind would be seen whether or not PathExists follows
  // links.
  EXPECT_FALSE(PathExists(Scratch("alias")));
  EXPECT_TRUE(PathExists(outside + "/precious"));
}

TEST_F(FileSystemTest, DeleteAndRenameByUrl) {
  Touch(Scratch("Zephyra.zip"));
  DeleteFile(Url(Scratch("Zephyra.zip"), false));
  EXPECT_FALSE(PathExists(Scratch("Zephyra.zip")));
  DeleteFile(Url(Scratch("never-there"), false));  // nothing to do

  ASSERT_EQ(::mkdir(Scratch("Zephyra.plugin").c_str(), 0700), 0);
  EXPECT_TRUE(RenameFile(Url(Scratch("Zephyra.plugin"), true), u"Zephyra.plugin.old"));
  EXPECT_TRUE(PathExists(Scratch("Zephyra.plugin.old")));
  // The new name must be a plain name within the same folder; an empty one, "..", or one with a
  // slash is refused. The folder stays in place after each refusal, so every round starts from the
  // same state.
  for (const char16_t* bad : {u"", u"..", u"../escape", u"a/b"})
    EXPECT_FALSE(RenameFile(Url(Scratch("Zephyra.plugin.old"), true), bad));
  EXPECT_FALSE(RenameFile(Url(Scratch("missing"), false), u"other"));
}

TEST_F(FileSystemTest, DeleteFileByPath) {
  // The literal is split because "b" and "e" are hex digits and would otherwise be read as part of
  // the \x9C escape.
  const std::string file = Scratch("\xC3\x9C" "bersicht_Nacht.xml");
  Touch(file);
  EXPECT_TRUE(DeleteFile(Utf8ToWide(file)));
  EXPECT_FALSE(PathExists(file));
  EXPECT_FALSE(DeleteFile(file.c_str()));
  EXPECT_FALSE(DeleteFile(static_cast<const char*>(nullptr)));
  // The explicit length of 3 keeps the embedded null in the string. Cut at the null, the path
  // would name a different file, "a", so it is refused.
  EXPECT_FALSE(DeleteFile(std::wstring(L"a\0b", 3)));
}

TEST_F(FileSystemTest, CopyFileGoesIntoTheDestinationsFolder) {
  ASSERT_EQ(::mkdir(Scratch("export").c_str(), 0700), 0);
  const std::string source = Scratch("Gr\xC3\xBCn_Preset.xml");
  Touch(source, "document");
  // The destination's own name is not used: the copy keeps the source's.
  EXPECT_TRUE(CopyFile(Utf8ToWide(source), Utf8ToWide(Scratch("export/ignored.xml")), true));
  EXPECT_EQ(FileBytes(Scratch("export/Gr\xC3\xBCn_Preset.xml")), "document");
  EXPECT_FALSE(PathExists(Scratch("export/ignored.xml")));

  // New content in the source tells a refused copy from one that was made: with true an existing
  // file is kept, with false it is replaced.
  Touch(source, "changed");
  EXPECT_FALSE(CopyFile(source.c_str(), (Scratch("export") + "/").c_str(), true));
  EXPECT_EQ(FileBytes(Scratch("export/Gr\xC3\xBCn_Preset.xml")), "document");
  EXPECT_TRUE(CopyFile(source.c_str(), (Scratch("export") + "/").c_str(), false));
  EXPECT_EQ(FileBytes(Scratch("export/Gr\xC3\xBCn_Preset.xml")), "changed");
  EXPECT_FALSE(CopyFile(Scratch("missing.xml").c_str(), (Scratch("export") + "/").c_str(), false));
  EXPECT_FALSE(CopyFile(source.c_str(), Scratch("nowhere/x").c_str(), false));
}

}  // namespace
