// Bracketing: where the current value stands in a series and the values of
// its tabs, and the Parameter Bracketing dialog's choices.
#include <gtest/gtest.h>

#include "PresetDialogTestSupport.h"
#include "core/tests/FakeApplication.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/ValueDropDownBox.h"
#include "workbench/Bracketing.h"

using namespace wbtest;

namespace {

struct SeriesCase {
  int current, minValue, maxValue, unit, step, total;
  int centre;
  std::vector<int> values;
};

class BracketingSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(BracketingSeries, KeepsTheCurrentValueInTheRangeOfTheSeries) {
  const SeriesCase& c = GetParam();
  CBracketingSeries s = MakeBracketingSeries(c.current, c.minValue, c.maxValue, c.unit, c.step, c.total);
  EXPECT_EQ(s.centre, c.centre);
  EXPECT_EQ(s.values, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BracketingSeries,
    ::testing::Values(
        // In the middle of 0..100: 40, 50, 60 with the 50 tab in the centre.
        SeriesCase{50, 0, 100, 1, 10, 3, 1, {40, 50, 60}},
        // Near the top the last value is cut at the maximum.
        SeriesCase{95, 0, 100, 1, 10, 3, 1, {85, 95, 100}},
        // At the top the current value moves one place to the right.
        SeriesCase{100, 0, 100, 1, 10, 3, 2, {80, 90, 100}},
        // At the bottom it moves one place to the left.
        SeriesCase{0, 0, 100, 1, 10, 3, 0, {0, 10, 20}},
        // Seven previews of a signed value at its top.
        SeriesCase{20, -20, 20, 1, 2, 7, 6, {8, 10, 12, 14, 16, 18, 20}},
        // Steps in value units: a value step of 2 halves the distance.
        SeriesCase{50, 0, 100, 2, 10, 3, 1, {45, 50, 55}},
        // A step of 0 (a missing preference) counts as 1, a unit of 0 as 1.
        SeriesCase{50, 0, 100, 0, 0, 3, 1, {49, 50, 51}},
        // Two tabs at the top (the most a full tab bar allowed): the current
        // value stays on the last tab of the series.
        SeriesCase{100, 0, 100, 1, 10, 2, 1, {90, 100}}));

// A bracketing dialog's application: parameters of three formats in two
// groups, one kept out of bracketing and one kept out of presets.
class CBracketingApplication : public FakeApplication {
 public:
  CBracketingApplication() {
    Declare('gOne', L"One", 1, VF_Plain, -1, 0);
    Declare('pLvl', L"Level", 2, VF_Signed, 'gOne', 0);
    Declare('pRed', L"Reduction", 2, VF_Percent, 'gOne', 0);
    Declare('pOff', L"Not bracketed", 2, VF_Plain, 'gOne', 0x800000);
    Declare('gTwo', L"Two", 1, VF_Plain, -1, 0);
    Declare('pChs', L"Choice", 2, VF_List, 'gTwo', 0);
    Declare('pOut', L"Output", 2, VF_Plain, 'gTwo', 0xD90000);
    for (auto [key, value] : {std::pair{'prBp', 0}, {'prBr', 5}, {'prBs', 4}, {'prBc', 1}}) {
      CValue v(key, L"", L"", L"", 0, key == 'prBp' ? -1 : 30, value, 1, 100, VF_Plain, 0, 0, 0, L"", false);
      AddPrefParam(v);
    }
  }

 private:
  void Declare(long key, const wchar_t* description, int level, ValueFormat format, long parent, int behaviour) {
    CValue v(key, description, description, description, -20, 100, 0, 1, 100, format, level, parent, -1, L"", false);
    v.SetValueBehaviour(behaviour);
    AddFilterParam(v);
  }
};

class BracketingDialog : public core_test::SettingsTest {
 protected:
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(TARVELLO_WORKBENCH_TEST_BUNDLE);
    ClearBundleImageCache();
  }
  void TearDown() override {
    CPluginBundle::SetPath("");
    ClearBundleImageCache();
  }
  static std::vector<std::pair<std::wstring, unsigned>> Entries(CFilterDropDown* d) {
    std::vector<std::pair<std::wstring, unsigned>> entries;
    CValueDropDownBox* box = d->GetBox();
    for (int i = 0; i < box->GetEntriesCount(); ++i) entries.emplace_back(box->GetEntryText(i), box->GetEntryValue(i));
    return entries;
  }
  CBracketingApplication app;
};

TEST_F(BracketingDialog, OffersTheBracketedParametersByGroupAndStepsByTheirFormat) {
  CBracketingDialog dialog(&app);
  bool ok = RunShown(dialog, [&] {
    CDRect local;
    dialog.GetLocalRect(&local);
    EXPECT_EQ(local, MakeCDRect(0, 0, 360, 410));
    using E = std::vector<std::pair<std::wstring, unsigned>>;
    EXPECT_EQ(Entries(dialog.GetParameterDropDown()),
              (E{{L"Level", 'pLvl'}, {L"Reduction", 'pRed'}, {L"", 65535}, {L"Choice", 'pChs'}}));
    // No stored parameter: the first one; the stored previews and step.
    EXPECT_EQ(dialog.GetParameterKey(), static_cast<int>('pLvl'));
    EXPECT_EQ(dialog.GetPreviews(), 5);
    EXPECT_EQ(dialog.GetStep(), 4);
    EXPECT_EQ(Entries(dialog.GetStepDropDown()), (E{{L"2", 2}, {L"4", 4}, {L"6", 6}, {L"8", 8}, {L"10", 10}}));
    if (cairo_surface_t* shot = uitest::Screenshot(GTK_WIDGET(dialog.GetWindowHandle()))) {
      uitest::SavePicture(shot, "bracketing.png");
      cairo_surface_destroy(shot);
    }
    // A percentage offers 5 % to 30 %; the step shown is one of them.
    dialog.GetParameterDropDown()->SelectEntry('pRed');
    dialog.GetParameterDropDown()->OnValueChanged();
    EXPECT_EQ(Entries(dialog.GetStepDropDown()).size(), 6u);
    EXPECT_EQ(Entries(dialog.GetStepDropDown())[5], (std::pair<std::wstring, unsigned>{L"30%", 30}));
    EXPECT_EQ(dialog.GetStep(), 5);
    EXPECT_TRUE(dialog.GetStepDropDown()->IsEnabled());
    // A choice among texts has no steps and no number of previews.
    dialog.GetParameterDropDown()->SelectEntry('pChs');
    dialog.GetParameterDropDown()->OnValueChanged();
    EXPECT_EQ(Entries(dialog.GetStepDropDown()).size(), 0u);
    EXPECT_FALSE(dialog.GetStepDropDown()->IsEnabled());
    EXPECT_FALSE(dialog.GetPreviewsDropDown()->IsEnabled());
    dialog.GetParameterDropDown()->SelectEntry('pRed');
    dialog.GetParameterDropDown()->OnValueChanged();
    dialog.GetPreviewsDropDown()->SelectEntry(7);
    uitest::ClickAt(dialog.GetReplaceBox(), 5, 8);
    dialog.DoOK();
  });
  ASSERT_TRUE(ok);
  // OK stores the choices and writes them.
  EXPECT_EQ(app.GetPreferenceValue('prBp', 0), static_cast<int>('pRed'));
  EXPECT_EQ(app.GetPreferenceValue('prBr', 0), 7);
  EXPECT_EQ(app.GetPreferenceValue('prBs', 0), 5);
  EXPECT_EQ(app.GetPreferenceValue('prBc', 1), 0);
  EXPECT_NE(core_test::FileBytes(SettingsFolder() + "/Preferences.xml").find("<rdf:_1>-1,7</rdf:_1>"),
            std::string::npos);
}

// The lists' entries carry keys and counts, not positions: the wheel and
// the arrow keys go from entry to entry (a step of one in the number would
// choose no parameter, or no previews at all, once the dialog's range of
// 0..0 for a plain variable held it).
TEST_F(BracketingDialog, TheWheelAndTheKeysGoFromEntryToEntry) {
  CBracketingDialog dialog(&app);
  ASSERT_FALSE(RunShown(dialog, [&] {
    CFilterDropDown* parameter = dialog.GetParameterDropDown();
    CFilterDropDown* previews = dialog.GetPreviewsDropDown();
    for (CFilterDropDown* list : {parameter, previews, dialog.GetStepDropDown()}) EXPECT_TRUE(list->IsInstantUpdate());
    enum Move { kWheelDown, kWheelUp, kDown, kUp, kHome, kEnd };
    auto move = [](CFilterDropDown* list, Move m) {
      switch (m) {
        case kWheelDown: list->OnMouseWheel(nullptr, -1); break;
        case kWheelUp: list->OnMouseWheel(nullptr, 1); break;
        case kDown: list->OnKeyDown(KEY_DOWN); break;
        case kUp: list->OnKeyDown(KEY_UP); break;
        case kHome: list->OnKeyDown(KEY_HOME); break;
        case kEnd: list->OnKeyDown(KEY_END); break;
      }
    };
    struct Case {
      CFilterDropDown* list;
      Move move;
      int expected;
    };
    // Level, Reduction, a separator, Choice; the previews 3, 5, 7 (5 stored).
    const Case cases[] = {
        {parameter, kWheelDown, 'pRed'}, {parameter, kWheelDown, 'pChs'}, {parameter, kWheelDown, 'pChs'},
        {parameter, kUp, 'pRed'},        {parameter, kEnd, 'pChs'},       {parameter, kHome, 'pLvl'},
        {parameter, kWheelUp, 'pLvl'},   {parameter, kDown, 'pRed'},      {previews, kWheelDown, 7},
        {previews, kWheelDown, 7},       {previews, kWheelUp, 5},         {previews, kUp, 3},
        {previews, kHome, 3},            {previews, kEnd, 7},
    };
    for (const Case& c : cases) {
      move(c.list, c.move);
      EXPECT_EQ(c.list == parameter ? dialog.GetParameterKey() : dialog.GetPreviews(), c.expected)
          << (c.list == parameter ? "parameter" : "previews") << " move " << c.move;
    }
    // The steps follow the parameter the keys chose: a percentage's.
    EXPECT_EQ(dialog.GetStepDropDown()->GetEntriesCount(), 6);
    dialog.GetStepDropDown()->OnMouseWheel(nullptr, -1);
    EXPECT_EQ(dialog.GetStep(), 10);
    dialog.DoCancel();
  }));
}

TEST_F(BracketingDialog, CancelStoresNothingAndAStoredNumberOtherThan357ShowsAs3) {
  app.GetPreferences()->SetPrefParam('prBr', 4);
  app.GetPreferences()->SetPrefParam('prBp', static_cast<int>('pChs'));
  CBracketingDialog dialog(&app);
  EXPECT_FALSE(RunShown(dialog, [&] {
    EXPECT_EQ(dialog.GetPreviews(), 3);
    EXPECT_EQ(dialog.GetParameterKey(), static_cast<int>('pChs'));
    dialog.DoCancel();
  }));
  EXPECT_EQ(app.GetPreferenceValue('prBr', 0), 4);
  EXPECT_FALSE(core_test::PathExists(SettingsFolder() + "/Preferences.xml"));
}

}  // namespace
