// The Preset Manager and preset import: the buttons each state enables,
// renaming and notes written safely, deleting with its question, choosing
// the preset folder (stored only by OK), export and import through the
// folder chooser, and CopyPresets' question and count.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "PresetDialogTestSupport.h"
#include "core/FileSystem.h"
#include "core/PreferencesFile.h"
#include "core/ProductIdentity.h"
#include "ui/Translator.h"
#include "workbench/PresetImport.h"
#include "workbench/PresetManagerDialog.h"

using namespace wbtest;
using uitest::ClickAt;
using uitest::SendKey;
using uitest::SendKeyStroke;

namespace {

class PresetManager : public PresetDialogTest {
 protected:
  GtkWidget* Window(CGenericDialog& d) { return GTK_WIDGET(d.GetWindowHandle()); }
  // The tree's row of the preset (or group) named so.
  static const CTreeItemInfo* Row(CPresetManagerDialog_& d, const std::wstring& name) {
    for (const CTreeItemInfo& row : d.GetTree()->GetRows())
      if (row.item->name == name) return &row;
    return nullptr;
  }
  // A click on the row's text selects it; a click in its box checks it.
  static void Select(CPresetManagerDialog_& d, const std::wstring& name) {
    const CTreeItemInfo* row = Row(d, name);
    ASSERT_NE(row, nullptr) << WideToUtf8(name);
    ClickAt(d.GetTree(), 120, row->top + 6);
    uitest::PastDoubleClickTime();
  }
  static void Check(CPresetManagerDialog_& d, const std::wstring& name) {
    const std::vector<CTreeItemInfo>& rows = d.GetTree()->GetRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].item->name != name) continue;
      const CDRect& box = *d.GetTree()->GetCheckboxes()[i]->GetRect();
      ClickAt(d.GetTree(), (box.left + box.right) / 2, (box.top + box.bottom) / 2);
      return;
    }
    ADD_FAILURE() << "no row " << WideToUtf8(name);
  }
  // Types into the in-place editor and keeps the text (Command-Return).
  void TypeInEditor(CPresetManagerDialog_& d, const std::string& text) {
    ASSERT_TRUE(d.GetTree()->GetEditBox()->IsVisible());
    gtk_entry_set_text(GTK_ENTRY(d.GetTree()->GetEditBox()->GetControlHandle()), text.c_str());
    SendKey(Window(d), GDK_KEY_Control_L, true);
    SendKeyStroke(Window(d), GDK_KEY_Return);
    SendKey(Window(d), GDK_KEY_Control_L, false);
  }
  static bool Enabled(CGenericControl* c) { return c->IsEnabled(); }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    for (CPreset& p : *app->GetPresets())
      if (!p.IsPredefined()) names.emplace_back(p.GetName());
    return names;
  }
  // A folder of its own with preset files made by the application.
  std::string FolderWithPresets(const std::string& name, const std::vector<std::wstring>& presets) {
    const std::string folder = Scratch(name);
    g_mkdir_with_parents(folder.c_str(), 0700);
    const std::wstring location = app->GetPreferences()->GetPresetsLocation();
    app->GetPreferences()->SetPresetsLocation(Utf8ToWide(folder));
    for (const std::wstring& preset : presets) app->Save(preset, L"Imported");
    app->GetPreferences()->SetPresetsLocation(location);
    app->LoadPresets(true);
    return folder;
  }
};

TEST_F(PresetManager, WithoutCustomPresetsOnlyImportCanBeUsed) {
  CPresetManagerDialog dialog(app.get());
  RunShown(dialog, [&] {
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(local, MakeCDRect(0, 0, 480, 400));
    EXPECT_EQ(dialog.GetLocationText(), SettingsFolderW());
    EXPECT_EQ(dialog.GetTree()->GetRoot()->GetSize(), 0);  // built-in presets are not shown
    EXPECT_FALSE(Enabled(dialog.GetRenameButton()));
    EXPECT_FALSE(Enabled(dialog.GetNotesButton()));
    EXPECT_FALSE(Enabled(dialog.GetDeleteButton()));
    EXPECT_FALSE(Enabled(dialog.GetExportButton()));
    EXPECT_TRUE(Enabled(dialog.GetImportButton()));
    dialog.DoCancel();
  });
}

TEST_F(PresetManager, SelectingAndCheckingEnableTheButtonsThatActOnThem) {
  app->Save(L"Evening", L"People");
  app->Save(L"Morning", L"People");
  app->Save(L"Moon", L"Night");
  CPresetManagerDialog dialog(app.get());
  RunShown(dialog, [&] {
    // Groups in the order of their names, presets in list order.
    ASSERT_EQ(dialog.GetTree()->GetRoot()->GetSize(), 2);
    EXPECT_EQ(dialog.GetTree()->GetRoot()->GetItem(0)->name, L"Night");
    if (cairo_surface_t* shot = uitest::Screenshot(Window(dialog))) {
      uitest::SavePicture(shot, "preset-manager.png");
      cairo_surface_destroy(shot);
    }
    Select(dialog, L"People");  // a group holds no preset
    EXPECT_FALSE(Enabled(dialog.GetRenameButton()));
    EXPECT_FALSE(Enabled(dialog.GetDeleteButton()));
    Select(dialog, L"Morning");
    EXPECT_TRUE(Enabled(dialog.GetRenameButton()));
    EXPECT_TRUE(Enabled(dialog.GetNotesButton()));
    EXPECT_TRUE(Enabled(dialog.GetDeleteButton()));
    EXPECT_FALSE(Enabled(dialog.GetExportButton()));
    Check(dialog, L"People");
    EXPECT_TRUE(dialog.IsAnyChecked());
    EXPECT_TRUE(Enabled(dialog.GetExportButton()));
    Check(dialog, L"People");
    EXPECT_FALSE(dialog.IsAnyChecked());
    EXPECT_FALSE(Enabled(dialog.GetExportButton()));
    dialog.DoCancel();
  });
}

TEST_F(PresetManager, RenameWritesTheNewFileFirstAndRefusesTheNameOfAnotherPreset) {
  app->Save(L"evening", L"People", L"soft");
  app->Save(L"Morning", L"People");
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  RunShown(dialog, [&] {
    Select(dialog, L"evening");
    ClickAt(dialog.GetRenameButton(), 10, 10);
    // Another preset's name in other letters: refused, the editor stays.
    alerts.Queue(GTK_RESPONSE_OK);
    TypeInEditor(dialog, "MORNING");
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0],
              WideToUtf8(TRANSLATOR::_Apreset_with_the_specified_name_already_exists_Please_specify_a_different_name));
    EXPECT_TRUE(dialog.GetTree()->GetEditBox()->IsVisible());
    EXPECT_NE(app->Named(L"evening"), nullptr);
    // Its own name in other letters is taken: the old file goes.
    TypeInEditor(dialog, "Evening");
    EXPECT_FALSE(dialog.GetTree()->GetEditBox()->IsVisible());
    dialog.DoOK();
  });
  ASSERT_NE(app->Named(L"Evening"), nullptr);
  EXPECT_STREQ(app->Named(L"Evening")->GetDescription(), L"soft");
  EXPECT_TRUE(core_test::PathExists(PresetFile("People_Evening.xml")));
  EXPECT_FALSE(core_test::PathExists(PresetFile("People_evening.xml")));
  // Read back from disk: the renamed preset, once.
  app->LoadPresets(true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Evening", L"Morning"}));
}

// Return in the rename box ends the rename and keeps the name; the manager
// stays open, and a second Return confirms it.
TEST_F(PresetManager, ReturnEndsTheRenameAndASecondReturnConfirmsTheManager) {
  app->Save(L"evening", L"People", L"soft");
  CPresetManagerDialog dialog(app.get());
  RunShown(dialog, [&] {
    Select(dialog, L"evening");
    ClickAt(dialog.GetRenameButton(), 10, 10);
    ASSERT_TRUE(dialog.GetTree()->GetEditBox()->IsVisible());
    gtk_entry_set_text(GTK_ENTRY(dialog.GetTree()->GetEditBox()->GetControlHandle()), "Dusk");
    SendKeyStroke(Window(dialog), GDK_KEY_Return);
    uitest::Flush();
    EXPECT_FALSE(dialog.GetTree()->GetEditBox()->IsVisible());
    EXPECT_EQ(dialog.GetDialogResult(), 0) << "the Return that ended the rename closed the manager";
    EXPECT_NE(app->Named(L"Dusk"), nullptr);
    SendKeyStroke(Window(dialog), GDK_KEY_Return);
    uitest::Flush();
    EXPECT_EQ(dialog.GetDialogResult(), 1);
    if (dialog.GetDialogResult() == 0) dialog.DoCancel();
  });
  app->LoadPresets(true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Dusk"}));
}

TEST_F(PresetManager, NotesAreWrittenIntoThePresetsFile) {
  app->Save(L"Evening", L"People", L"soft");
  CPresetManagerDialog dialog(app.get());
  RunShown(dialog, [&] {
    Select(dialog, L"Evening");
    ClickAt(dialog.GetNotesButton(), 10, 10);
    TypeInEditor(dialog, "warm light");
    dialog.DoOK();
  });
  app->LoadPresets(true);
  ASSERT_NE(app->Named(L"Evening"), nullptr);
  EXPECT_STREQ(app->Named(L"Evening")->GetDescription(), L"warm light");
}

// A rename whose new file cannot be written keeps the preset: its file,
// its name and the tree stay as they were, and the user is told.
TEST_F(PresetManager, ARenameThatCannotBeWrittenLosesNothing) {
  app->Save(L"Evening", L"People", L"soft");
  const std::string before = core_test::FileBytes(PresetFile("People_Evening.xml"));
  ASSERT_FALSE(before.empty());
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  RunShown(dialog, [&] {
    Select(dialog, L"Evening");
    ClickAt(dialog.GetRenameButton(), 10, 10);
    // No file may grow beyond a few bytes: the new file cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    alerts.Queue(GTK_RESPONSE_OK);
    TypeInEditor(dialog, "Dusk");
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], WideToUtf8(TRANSLATOR::_The_preset_could_not_be_saved));
    EXPECT_EQ(Row(dialog, L"Dusk"), nullptr);
    EXPECT_NE(Row(dialog, L"Evening"), nullptr);
    dialog.GetTree()->EndEditItem(true);
    dialog.DoCancel();
  });
  EXPECT_EQ(core_test::FileBytes(PresetFile("People_Evening.xml")), before);
  EXPECT_FALSE(core_test::PathExists(PresetFile("People_Dusk.xml")));
  ASSERT_NE(app->Named(L"Evening"), nullptr);
  EXPECT_EQ(app->Named(L"Dusk"), nullptr);
}

TEST_F(PresetManager, DeleteAsksAboutTheSelectedOrTheCheckedPresets) {
  for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"}) app->Save(name, L"Five");
  app->Save(L"Solo", L"Other");
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  const std::string ask = WideToUtf8(TRANSLATOR::_Are_you_sure_you_want_to_permanently_delete_the);
  RunShown(dialog, [&] {
    // The selected preset, answered no: nothing goes.
    Select(dialog, L"Solo");
    alerts.Queue(GTK_RESPONSE_CANCEL);
    ClickAt(dialog.GetDeleteButton(), 10, 10);
    EXPECT_EQ(Names().size(), 6u);
    // One checked preset (the selection does not count then).
    Check(dialog, L"A");
    alerts.Queue(GTK_RESPONSE_CANCEL);
    ClickAt(dialog.GetDeleteButton(), 10, 10);
    // The whole group: five presets, four named, then "...".
    Check(dialog, L"A");
    Check(dialog, L"Five");
    alerts.Queue(GTK_RESPONSE_OK);
    ClickAt(dialog.GetDeleteButton(), 10, 10);
    dialog.DoOK();
  });
  ASSERT_EQ(alerts.Texts().size(), 3u);
  EXPECT_EQ(alerts.Texts()[0], ask + "preset 'Solo'?");
  EXPECT_EQ(alerts.Texts()[1], ask + "checked preset 'A'?");
  EXPECT_EQ(alerts.Texts()[2], ask + "5 checked presets?\n\n'A'\n'B'\n'C'\n'D'\n...");
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"Solo"});
  EXPECT_FALSE(core_test::PathExists(PresetFile("Five_A.xml")));
  EXPECT_TRUE(core_test::PathExists(PresetFile("Other_Solo.xml")));
}

TEST_F(PresetManager, AnotherFolderIsShownAtOnceAndStoredOnlyByOK) {
  const std::string other = FolderWithPresets("elsewhere", {L"Far"});
  app->Save(L"Near", L"Mine");
  const std::wstring stored = app->GetPreferences()->GetPresetsLocation();
  {
    CPresetManagerDialog dialog(app.get());
    CFolderAnswers folders;
    RunShown(dialog, [&] {
      folders.Queue(other);
      // Browse: the other folder's presets show.
      CGenericControl* browse = nullptr;
      for (int i = 0; i < dialog.GetControlRegistry()->GetControlCount(); ++i)
        if (auto* b = dynamic_cast<CBrowsePushButton*>(dialog.GetControlRegistry()->GetControl(i))) browse = b;
      ASSERT_NE(browse, nullptr);
      ClickAt(browse, 10, 10);
      ASSERT_EQ(folders.Titles(), std::vector<std::string>{"Preset Location"});
      EXPECT_EQ(dialog.GetLocationText(), Utf8ToWide(other));
      EXPECT_NE(Row(dialog, L"Far"), nullptr);
      EXPECT_EQ(Row(dialog, L"Near"), nullptr);
      dialog.DoCancel();
    });
    EXPECT_EQ(std::wstring(app->GetPreferences()->GetPresetsLocation()), stored);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Near"});
  }
  // OK stores it; the custom preset that was current falls back to the
  // built-in "Default" and its values.
  app->Set('stvS', static_cast<int>(app->Named(L"Near")->GetId()));
  app->Set('nLum', 3);
  CPresetManagerDialog dialog(app.get());
  CFolderAnswers folders;
  EXPECT_TRUE(RunShown(dialog, [&] {
    folders.Queue(other);
    dialog.BrowseLocation();
    dialog.DoOK();
  }));
  EXPECT_EQ(std::wstring(app->GetPreferences()->GetPresetsLocation()), Utf8ToWide(other));
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"Far"});
  EXPECT_EQ(app->Get('stvS'), static_cast<int>('setA'));
  EXPECT_EQ(app->Get('nLum'), 70);
  // And the preferences document holds it.
  CPresetsApplication reread;
  reread.LoadPreferences();
  EXPECT_EQ(std::wstring(reread.GetPreferences()->GetPresetsLocation()), Utf8ToWide(other));
}

TEST_F(PresetManager, ExportCopiesTheCheckedPresetsFilesAndAsksOnceBeforeOverwriting) {
  for (const wchar_t* name : {L"A", L"B", L"C"}) app->Save(name, L"Three");
  const std::string target = Scratch("export");
  g_mkdir_with_parents(target.c_str(), 0700);
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  CFolderAnswers folders;
  RunShown(dialog, [&] {
    Check(dialog, L"Three");
    for (int answer : {-1, int{GTK_RESPONSE_CANCEL}, int{GTK_RESPONSE_OK}}) {
      folders.Queue(target);
      if (answer != -1) alerts.Queue(answer);  // the overwrite question
      alerts.Queue(GTK_RESPONSE_OK);           // the count
      ClickAt(dialog.GetExportButton(), 10, 10);
    }
    dialog.DoOK();
  });
  const std::string question = WideToUtf8(TRANSLATOR::_There_are_already_some_presets);
  EXPECT_EQ(alerts.Texts(), (std::vector<std::string>{"3 files copied", question, "0 files copied", question,
                                                      "3 files copied"}));
  EXPECT_EQ(folders.Titles(), (std::vector<std::string>{"Export Path", "Export Path", "Export Path"}));
  EXPECT_EQ(core_test::FileBytes(target + "/Three_B.xml"), core_test::FileBytes(PresetFile("Three_B.xml")));
}

// Another filter's preset in the folder is not offered: the user is told
// which file it is.
TEST_F(PresetManager, ImportCopiesTheCheckedPresetsOfAnotherFolderIntoThePresetFolder) {
  const std::string other = FolderWithPresets("incoming", {L"One", L"Two"});
  // A legacy preset file travels unchanged.
  ASSERT_TRUE(WriteFileAtomically(other + "/Old_1234.zps", core_test::FileBytes(other + "/Imported_One.xml")));
  ASSERT_TRUE(WriteFileAtomically(
      other + "/Theirs_Look.xml",
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n<rdf:Document rdf:about=\"\">\r\n"
      "<zps:Name><![CDATA[Look]]></zps:Name>\r\n<zps:VM_12345>\r\n<rdf:Seq>\r\n<rdf:_1>-1,9</rdf:_1>\r\n"
      "</rdf:Seq>\r\n</zps:VM_12345>\r\n</rdf:Document></rdf:RDF>"));
  app->Save(L"Mine", L"Own");
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  CFolderAnswers folders;
  RunShown(dialog, [&] {
    folders.Queue(other);
    alerts.Queue(GTK_RESPONSE_OK);  // another filter's preset
    alerts.Queue(GTK_RESPONSE_OK);  // the count
    bool sawImport = false;
    // The import dialog opens over the manager: the user checks the group.
    guint watch = g_timeout_add(30, +[](gpointer data) -> gboolean {
      auto* seen = static_cast<bool*>(data);
      CGenericDialog* top = CGenericDialog::GetTopModalDialog();
      auto* import = dynamic_cast<CPresetManagerImportDialog_*>(top);
      if (!import || !import->GetWindowHandle() || !gtk_widget_get_mapped(GTK_WIDGET(import->GetWindowHandle())))
        return G_SOURCE_CONTINUE;
      CCheckboxTreeControl* tree = import->GetTree();
      *seen = true;
      EXPECT_EQ(tree->GetRoot()->GetSize(), 1);
      EXPECT_EQ(tree->GetRows().size(), 4u);  // the group, One, Two and the legacy preset
      if (tree->GetCheckboxes().empty()) {
        import->DoCancel();
        return G_SOURCE_REMOVE;
      }
      const CDRect& box = *tree->GetCheckboxes()[0]->GetRect();
      ClickAt(tree, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
      import->DoOK();
      return G_SOURCE_REMOVE;
    }, &sawImport);
    ClickAt(dialog.GetImportButton(), 10, 10);
    if (!sawImport) g_source_remove(watch);
    EXPECT_TRUE(sawImport);
    EXPECT_EQ(folders.Titles(), std::vector<std::string>{"Import Path"});
    // The manager shows its own folder again, with the new presets.
    EXPECT_EQ(dialog.GetLocationText(), SettingsFolderW());
    EXPECT_NE(Row(dialog, L"Mine"), nullptr);
    EXPECT_NE(Row(dialog, L"One"), nullptr);
    dialog.DoOK();
  });
  EXPECT_EQ(alerts.Texts(), (std::vector<std::string>{"\"Theirs_Look.xml\" holds another filter's settings, not those "
                                                      "of " + WideToUtf8(ZephyraName) + ": it is not imported.",
                                                      "3 files copied"}));
  EXPECT_EQ(core_test::FileBytes(PresetFile("Old_1234.zps")), core_test::FileBytes(other + "/Old_1234.zps"));
  EXPECT_FALSE(core_test::PathExists(PresetFile("Theirs_Look.xml")));
  EXPECT_EQ(std::wstring(app->GetPreferences()->GetPresetsLocation()), SettingsFolderW());
}

// Presets copied from the folder they are copied into stay whole: nothing
// is copied onto itself, and nothing is asked.
TEST_F(PresetManager, CopyingPresetsIntoTheirOwnFolderLeavesThemWhole) {
  app->Save(L"Mine", L"Own");
  const std::string file = PresetFile("Own_Mine.xml");
  const std::string before = core_test::FileBytes(file);
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  RunShown(dialog, [&] {
    alerts.Queue(GTK_RESPONSE_OK);
    EXPECT_EQ(CopyPresets({Utf8ToWide(file)}, SettingsFolderW()), 0);
    dialog.DoCancel();
  });
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"0 files copied"});
  EXPECT_EQ(core_test::FileBytes(file), before);
}

TEST_F(PresetManager, NamesThatDifferOnlyInLetterCaseDoNotClash) {
  app->Save(L"Mine", L"Own");
  const std::string target = Scratch("case");
  g_mkdir_with_parents(target.c_str(), 0700);
  ASSERT_TRUE(WriteFileAtomically(target + "/own_mine.xml", "other"));
  CPresetManagerDialog dialog(app.get());
  CAlertAnswers alerts;
  RunShown(dialog, [&] {
    alerts.Queue(GTK_RESPONSE_OK);
    EXPECT_EQ(CopyPresets({Utf8ToWide(PresetFile("Own_Mine.xml"))}, Utf8ToWide(target)), 1);
    dialog.DoCancel();
  });
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"1 file copied"});
  EXPECT_EQ(core_test::FileBytes(target + "/own_mine.xml"), "other");
}

TEST(PresetPaths, TheNameIsAfterTheLastSlashAndTheFolderUpToIt) {
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* folder;
  } cases[] = {{L"/a/b/c.xml", L"c.xml", L"/a/b/"}, {L"c.xml", L"c.xml", L"c.xml"}, {L"/a/", L"", L"/a/"}};
  for (const Case& c : cases) {
    std::wstring name, folder, alone;
    GetFilePathPart(c.path, name, true);
    GetFilePathPart(c.path, folder, false);
    GetFileNameFromPath(c.path, alone);
    EXPECT_EQ(name, c.name) << WideToUtf8(c.path);
    EXPECT_EQ(folder, c.folder) << WideToUtf8(c.path);
    EXPECT_EQ(alone, c.name);
  }
}

}  // namespace
