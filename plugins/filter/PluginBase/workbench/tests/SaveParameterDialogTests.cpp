// The Save Settings dialog: its size by the number of parameter groups, the
// lists of names and groups, what OK stores (the checked groups' values,
// a replaced preset, the current preset) and when it refuses.
#include <gtest/gtest.h>

#include "PresetDialogTestSupport.h"
#include "core/PresetFile.h"
#include "ui/EditDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/MessageBox.h"
#include "ui/Translator.h"
#include "ui/TextBox.h"
#include "workbench/SaveParameterDialog.h"

using namespace wbtest;
using uitest::ClickAt;

namespace {

class SaveSettings : public PresetDialogTest {
 protected:
  // Types the texts into the fields, as the user does, and presses OK.
  static void TypeAndConfirm(CSaveParameterDialog& d, const std::string& name, const std::string& group,
                             const std::string& notes = "") {
    gtk_entry_set_text(GTK_ENTRY(d.GetNameDropDown()->GetTextBox()->GetControlHandle()), name.c_str());
    gtk_entry_set_text(GTK_ENTRY(d.GetGroupDropDown()->GetTextBox()->GetControlHandle()), group.c_str());
    gtk_entry_set_text(GTK_ENTRY(d.GetNotesBox()->GetControlHandle()), notes.c_str());
    ClickAt(d.GetOKButton(), 10, 10);
  }
  static std::vector<std::wstring> Entries(CEditDropDown* list) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list->GetNumberOfEntries(); ++i) texts.emplace_back(list->GetEntry(i));
    return texts;
  }
};

TEST_F(SaveSettings, OffersEveryGroupPresetsHoldCheckedAndStoresTheCheckedGroups) {
  CSaveParameterDialog dialog(app.get());
  app->Set('nLum', 11);
  app->Set('dShp', -3);
  bool ok = RunShown(dialog, [&] {
    // "Noise" and "Detail"; the output group is not a preset's.
    ASSERT_EQ(dialog.GetSubsets()->GetValues().size(), 2u);
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(local, MakeCDRect(0, 0, 350 + 2 * 25, 380));
    for (CValue& subset : dialog.GetSubsets()->GetValues()) EXPECT_EQ(subset.GetInt(), 1);
    if (cairo_surface_t* shot = uitest::Screenshot(GTK_WIDGET(dialog.GetWindowHandle()))) {
      uitest::SavePicture(shot, "save-settings.png");
      cairo_surface_destroy(shot);
    }
    // The user unchecks "Detail".
    CGenericControl* detailBox = nullptr;
    for (int i = 0; i < dialog.GetControlRegistry()->GetControlCount(); ++i) {
      CGenericControl* c = dialog.GetControlRegistry()->GetControl(i);
      if (dynamic_cast<CFilterCheckbox*>(c) && UIString(c->GetText()) == L"Detail") detailBox = c;
    }
    ASSERT_NE(detailBox, nullptr);
    ClickAt(detailBox, 5, 8);
    EXPECT_EQ(dialog.GetSubsets()->GetByKey('gDet')->GetInt(), 0);
    TypeAndConfirm(dialog, "Evening", "People", "Soft light");
  });
  ASSERT_TRUE(ok);
  CPreset* preset = app->Named(L"Evening");
  ASSERT_NE(preset, nullptr);
  EXPECT_STREQ(preset->GetGroupName(), L"People");
  EXPECT_STREQ(preset->GetDescription(), L"Soft light");
  ASSERT_NE(preset->GetByKey('nLum'), nullptr);
  EXPECT_EQ(preset->GetByKey('nLum')->GetInt(), 11);
  EXPECT_NE(preset->GetByKey('nCol'), nullptr);
  EXPECT_EQ(preset->GetByKey('dShp'), nullptr);
  EXPECT_EQ(preset->GetByKey('oTgt'), nullptr);
  // The new preset is the current one and its file is written.
  EXPECT_EQ(app->Get('stvS'), static_cast<int>(preset->GetId()));
  EXPECT_TRUE(core_test::PathExists(PresetFile("People_Evening.xml")));
}

TEST_F(SaveSettings, NamesOfEveryPresetAndGroupsOfCustomPresetsAreListedOnceSorted) {
  app->Save(L"zebra", L"People");
  app->Save(L"Apple", L"People");
  app->Save(L"Moon", L"Night");
  CSaveParameterDialog dialog(app.get());
  RunShown(dialog, [&] {
    EXPECT_EQ(Entries(dialog.GetGroupDropDown()), (std::vector<std::wstring>{L"Night", L"People"}));
    EXPECT_EQ(Entries(dialog.GetNameDropDown()),
              (std::vector<std::wstring>{L"Apple", L"Default", L"Landscape", L"Moon", L"zebra"}));
    dialog.DoCancel();
  });
}

TEST_F(SaveSettings, ANameOfOtherLetterCaseReplacesThatCustomPresetAndKeepsBuiltInsApart) {
  app->Save(L"evening", L"People", L"old notes");
  const size_t before = app->GetPresets()->size();
  CSaveParameterDialog dialog(app.get());
  app->Set('nLum', 42);
  ASSERT_TRUE(RunShown(dialog, [&] { TypeAndConfirm(dialog, "Evening", "People", "new notes"); }));
  EXPECT_EQ(app->GetPresets()->size(), before);
  ASSERT_NE(app->Named(L"Evening"), nullptr);
  EXPECT_EQ(app->Named(L"evening"), nullptr);
  EXPECT_STREQ(app->Named(L"Evening")->GetDescription(), L"new notes");
  // The old file, differing only in letter case, is gone.
  EXPECT_TRUE(core_test::PathExists(PresetFile("People_Evening.xml")));
  EXPECT_FALSE(core_test::PathExists(PresetFile("People_evening.xml")));

  // A built-in preset's name makes a custom preset beside it.
  CSaveParameterDialog second(app.get());
  ASSERT_TRUE(RunShown(second, [&] { TypeAndConfirm(second, "Landscape", "Mine"); }));
  int landscapes = 0;
  for (CPreset& p : *app->GetPresets())
    if (std::wstring(p.GetName()) == L"Landscape") ++landscapes;
  EXPECT_EQ(landscapes, 2);
  EXPECT_TRUE(app->FindPreset('setB')->IsPredefined());
}

TEST_F(SaveSettings, NamesAreCutTo199CharactersAndNothingIsStoredWithoutNameAndGroup) {
  CSaveParameterDialog dialog(app.get());
  const size_t before = app->GetPresets()->size();
  ASSERT_TRUE(RunShown(dialog, [&] {
    // Both empty: OK does nothing, the dialog stays open.
    TypeAndConfirm(dialog, "", "");
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    EXPECT_EQ(app->GetPresets()->size(), before);
    TypeAndConfirm(dialog, std::string(250, 'n'), "");
  }));
  ASSERT_EQ(app->GetPresets()->size(), before + 1);
  EXPECT_EQ(std::wstring(app->GetPresets()->back().GetName()), std::wstring(199, L'n'));
}

TEST_F(SaveSettings, APresetThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
  // A preset location that cannot take files: a file stands in its place
  // (as a full disk or a folder closed to writing, also for the root user).
  const std::string blocked = Scratch("not-a-folder");
  ASSERT_TRUE(WriteFileAtomically(blocked, "x"));
  app->GetPreferences()->SetPresetsLocation(Utf8ToWide(blocked));
  CSaveParameterDialog dialog(app.get());
  CAlertAnswers alerts;
  const size_t before = app->GetPresets()->size();
  bool ok = RunShown(dialog, [&] {
    alerts.Queue(GTK_RESPONSE_OK);
    TypeAndConfirm(dialog, "Evening", "People");
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], WideToUtf8(TRANSLATOR::_The_preset_could_not_be_saved));
    dialog.DoCancel();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(app->GetPresets()->size(), before);
}

TEST_F(SaveSettings, CancelStoresNothing) {
  CSaveParameterDialog dialog(app.get());
  const size_t before = app->GetPresets()->size();
  EXPECT_FALSE(RunShown(dialog, [&] {
    gtk_entry_set_text(GTK_ENTRY(dialog.GetNameDropDown()->GetTextBox()->GetControlHandle()), "Evening");
    ClickAt(dialog.GetCancelButton(), 10, 10);
  }));
  EXPECT_EQ(app->GetPresets()->size(), before);
  EXPECT_FALSE(core_test::PathExists(PresetFile("_Evening.xml")));
}

}  // namespace
