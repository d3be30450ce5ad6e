// The lists, check box and sliders of Kestrix's dialog that move other
// values with their own: what each writes, what Custom brings back, how the
// wheel steps over separators, and how Auto Resolution is switched.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "GrainSelectControls.h"
#include "ui/ValueDropDownBox.h"
#include "KestrixTestSupport.h"
#include "ui/tests/ControlTestSupport.h"

using namespace uitest;
using namespace kxtest;
using namespace TARVELLO_NS::Grain;

namespace {

// A dialog with Kestrix's values that counts preview updates and history
// steps and keeps the remembered custom values.
class CLinksDialog : public CAnnounceDialog, public CGrainDialogLinks {
 public:
  explicit CLinksDialog(CApplication* application) { SetDialogApplication(application); }
  // The dialog hands out a pointer to its own record, so a test can change `custom` after a
  // control is made and the next choice of Custom reads the new numbers.
  GrainCustomValues* GetCustomValues() override { return &custom; }
  CFilterSlider* GetResolutionSlider() override { return resolution; }
  CFilterSlider* GetBlurSlider() override { return blur; }
  void AddToUndo(bool, CTabStrip*) override { ++undoSteps; }
  GrainCustomValues custom;
  // Both slider pointers stay null unless a test assigns them, as the check box test does; the
  // blur and resolution slider tests run with null here.
  CFilterSlider* resolution = nullptr;
  CFilterSlider* blur = nullptr;
  int undoSteps = 0;
};

class KestrixSelectControls : public testing::Test {
 protected:
  // The control is bound to the value of `key` itself, so V(key) reads back whatever the control
  // or one of its links wrote.
  template <class T>
  T* Make(long key) {
    auto* control = new T(&dialog, UI_TEXT(""), k.Value(key));
    dialog.AddElement(control);
    return control;
  }
  // Chooses list entry `entry` as the user does.
  static void Choose(CFilterDropDown* list, int entry) {
    // SetInt alone only places the entry; OnValueChanged is what makes the list write its linked
    // values. The two together must count as one preview update.
    list->SetInt(entry);
    list->OnValueChanged();
  }
  int V(long key) { return k.Value(key)->GetInt(); }

  // Declared before the dialog, whose initializer takes the address of k.app; members are built in
  // this order and destroyed in reverse.
  KestrixApp k;
  CLinksDialog dialog{&k.app};
};

TEST_F(KestrixSelectControls, TonersWriteTheirPairAndCustomBringsBackTheRememberedOne) {
  struct Case {
    long list, greenRed, blueYellow;
    // Points at the remembered pair inside the dialog: index 0 is written to the greenRed key,
    // index 1 to the blueYellow key.
    int32_t* custom;
  };
  const Case cases[] = {{'kxCz', 'kxTr', 'kxTb', dialog.custom.shadowsToning},
                        {'khCz', 'khTr', 'khTb', dialog.custom.highlightsToning}};
  for (const Case& c : cases) {
    // The cast gives both arms of the conditional a common type, since the two list classes are
    // different pointer types.
    CFilterDropDown* list = c.list == 'kxCz' ? static_cast<CFilterDropDown*>(Make<CToningSelectComboBox>(c.list))
                                             : Make<CToningHSelectComboBox>(c.list);
    // Each tuple is the entry, then the expected greenRed and blueYellow values.
    const std::vector<std::tuple<int, int, int>> entries = {{1, 40, 40}, {10, -10, -100}, {12, 50, 0}, {17, 0, 50}};
    for (auto [entry, gr, by] : entries) {
      Choose(list, entry);
      EXPECT_EQ(V(c.greenRed), gr) << c.list << " " << entry;
      EXPECT_EQ(V(c.blueYellow), by) << c.list << " " << entry;
    }
    // Custom: (0, 0) until the dialog remembered a pair.
    Choose(list, 19);
    EXPECT_EQ(V(c.greenRed), 0);
    EXPECT_EQ(V(c.blueYellow), 0);
    c.custom[0] = 7;
    c.custom[1] = -3;
    // Entry 1 moves the pair to 40, 40 first, so 7 and -3 can only come from the remembered
    // values, and choosing a toner must not overwrite those.
    Choose(list, 1);
    Choose(list, 19);
    EXPECT_EQ(V(c.greenRed), 7);
    EXPECT_EQ(V(c.blueYellow), -3);
  }
  // Every choice is one preview update and one history step.
  EXPECT_EQ(dialog.Count(), 14);
  // Two lists with seven choices each: four toners, Custom, entry 1 and Custom again. The linked
  // writes to the pair add no updates or steps of their own.
  EXPECT_EQ(dialog.undoSteps, 14);
}

TEST_F(KestrixSelectControls, CurveTypesAndLensFiltersWriteTheValuesTheyStandFor) {
  CToneSelectComboBox* curve = Make<CToneSelectComboBox>('kxTc');
  // Starting all nine at 5, which is no expected result, proves that the zeros below are really
  // written and not just left over.
  for (long key : {'kxGp', 'kxBs', 'kxCs', 'st4X', 'st4W', 'kxBh', 'kxCh', 'kxDp', 'kxLp'}) k.Set(key, 5);
  Choose(curve, 2);  // Strong Contrast
  const std::vector<std::pair<long, int>> strong = {{'kxGp', 0}, {'kxBs', 0}, {'kxCs', 20}, {'st4X', 0}, {'st4W', 40},
                                                    {'kxBh', 0}, {'kxCh', 0}, {'kxDp', 0},  {'kxLp', 0}};
  for (auto [key, value] : strong) EXPECT_EQ(V(key), value) << key;
  // The slots hold 1 to 9 in curve order, so checking kxGp against 1 and kxLp against 9 pins both
  // ends of the mapping.
  for (int c = 0; c < 9; ++c) dialog.custom.curve[c] = c + 1;
  Choose(curve, 6);  // Custom
  EXPECT_EQ(V('kxGp'), 1);
  EXPECT_EQ(V('kxLp'), 9);

  CLensFilterSelectComboBox* lens = Make<CLensFilterSelectComboBox>('kxFp');
  // 33 is there to show that a filter choice writes the hue and leaves kxFt alone.
  k.Set('kxFt', 33);
  Choose(lens, 6);  // Blue
  EXPECT_EQ(V('kxFc'), 240);
  EXPECT_EQ(V('kxFt'), 33);
  dialog.custom.lensHue = 77;
  Choose(lens, 9);  // Custom
  EXPECT_EQ(V('kxFc'), 77);
}

TEST_F(KestrixSelectControls, TheWheelStepsOverSeparatorsExceptInTheBracketingList) {
  CToningSelectComboBox* toner = Make<CToningSelectComboBox>('kxCz');
  // The empty entries are the menu's separators; the others keep their numbers.
  ASSERT_EQ(toner->GetEntriesCount(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(toner->GetBox()->ShowsAsSeparator(i), i == 11 || i == 18) << i;
  EXPECT_EQ(toner->GetBox()->GetEntryValue(12), 12u);
  // Start entry, wheel delta, expected entry. A negative delta moves down the list: from 10, -1
  // would land on separator 11 and goes on to 12. Entries 0 and 19 are the ends, where the wheel
  // stays put.
  const std::vector<std::tuple<int, int, int>> steps = {{10, -1, 12}, {12, 1, 10}, {17, -1, 19}, {0, 1, 0}, {19, -1, 19}};
  for (auto [from, delta, to] : steps) {
    toner->SetInt(from);
    toner->OnMouseWheel(nullptr, delta);
    EXPECT_EQ(V('kxCz'), to) << from << " " << delta;
  }
  // Bound to the same value as the toner list, so the step from 10 to 11 shows this class stopping
  // where the other one skips.
  CBraketComboBox bracket(&dialog, UI_TEXT(""), k.Value('kxCz'));
  bracket.SetInt(10);
  const int before = dialog.Count();
  bracket.OnMouseWheel(nullptr, -1);
  EXPECT_EQ(V('kxCz'), 11);
  ASSERT_EQ(dialog.Count(), before + 1);
  EXPECT_TRUE(dialog.announcements.back().instant);
}

TEST_F(KestrixSelectControls, AutoResolutionStartsAtTheLowestResolutionAndGovernsItsSliders) {
  k.Set('kxAr', 0);
  CAutoResCheckBox* box = Make<CAutoResCheckBox>('kxAr');
  EXPECT_EQ(box->GetHandledState(), 0);
  dialog.resolution = Make<CResolutionSlider>('kxRs');
  dialog.blur = Make<CBlurSlider>('kxBl');
  // Enabled explicitly, so that finding them disabled after the click is the check box's doing.
  for (CFilterSlider* s : {dialog.resolution, dialog.blur}) s->EnableControl(true);
  k.Set('kxRs', 4000);
  box->OnClicked(nullptr);
  EXPECT_EQ(V('kxAr'), 1);
  // There is no image here, and a size of 0 x 0 gives the lowest automatic resolution, 1800, in
  // place of the 4000 set above.
  EXPECT_EQ(V('kxRs'), 1800);
  EXPECT_EQ(box->GetHandledState(), 1);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_FALSE(dialog.resolution->IsEnabled());
  EXPECT_FALSE(dialog.blur->IsEnabled());
  const int updates = dialog.Count();
  box->OnValueChanged();  // the same state again: nothing
  EXPECT_EQ(dialog.Count(), updates);
  box->OnClicked(nullptr);
  EXPECT_EQ(V('kxAr'), 0);
  EXPECT_FALSE(box->IsChecked());
  EXPECT_TRUE(dialog.resolution->IsEnabled());
}

TEST_F(KestrixSelectControls, MovingTheBlurAwayFromTheAutomaticValueSwitchesAutoOff) {
  k.Set('kxAr', 1);
  CValueDataList values;
  values.FillFrom(k.Current());
  int resolution = 0, blur = 0;
  // With both outputs given, the function reports the automatic values instead of storing them in
  // the list.
  CalcAutoResolutionAndImageBlur(&k.app, &values, &resolution, &blur);
  CBlurSlider* slider = Make<CBlurSlider>('kxBl');
  slider->SetInt(blur);
  slider->OnValueChanged();
  EXPECT_EQ(V('kxAr'), 1);
  // One unit past the automatic value is enough to switch Auto off; there is no tolerance.
  slider->SetInt(blur + 1);
  slider->OnValueChanged();
  EXPECT_EQ(V('kxAr'), 0);
  // The resolution slider the same way.
  k.Set('kxAr', 1);
  CResolutionSlider* res = Make<CResolutionSlider>('kxRs');
  // The resolution computed earlier still holds, because the blur is no input to it.
  res->SetInt(resolution);
  res->OnValueChanged();
  EXPECT_EQ(V('kxAr'), 1);
  res->SetInt(resolution + 1);
  res->OnValueChanged();
  EXPECT_EQ(V('kxAr'), 0);
}

TEST_F(KestrixSelectControls, SlidersStepByTheValuesStepAndADisabledOneTakesNoMouse) {
  k.Set('kxAr', 0);
  CResolutionSlider* resolution = Make<CResolutionSlider>('kxRs');
  // The rectangle also covers the point 10, 240 used for the mouse events below, so a press is not
  // ignored merely for missing the slider.
  CDRect r = MakeCDRect(0, 0, 20, 250);
  resolution->SetRect(&r);
  resolution->EnableControl(true);
  k.Set('kxRs', 3000);
  resolution->OnMouseWheel(nullptr, 1);
  EXPECT_EQ(V('kxRs'), 3100);
  {
    // Shift counts as held until this block ends. It turns the step of 100 into 1000, for the
    // wheel and the arrow keys alike.
    CHeldKeys shift({KEY_SHIFT});
    resolution->OnMouseWheel(nullptr, 1);
    EXPECT_EQ(V('kxRs'), 4100);
    EXPECT_TRUE(resolution->OnKeyDown(KEY_DOWN));
    EXPECT_EQ(V('kxRs'), 3100);
  }
  // The horizontal wheel takes the large step without Shift, 3100 to 2100, while the arrow key
  // after it is back to 100.
  resolution->OnMouseHWheel(nullptr, -1);
  EXPECT_EQ(V('kxRs'), 2100);
  resolution->OnKeyDown(KEY_UP);
  EXPECT_EQ(V('kxRs'), 2200);
  // Disabled: presses, drags, releases and double clicks change nothing.
  resolution->EnableControl(false);
  CDPoint p{10, 240};
  for (int i = 0; i < 2; ++i) {
    resolution->OnMouseDown(&p);
    resolution->OnMouseTrack(&p);
    resolution->OnMouseUp(&p);
    resolution->OnMouseDblClick(&p);
    EXPECT_EQ(V('kxRs'), 2200);
    // Enabled but not allowed to be: the same.
    resolution->SetCanEnable(false);
  }
}

}  // namespace
