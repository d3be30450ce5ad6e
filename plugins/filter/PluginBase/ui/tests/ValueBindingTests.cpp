// Binding controls to values: the holder, the announcement protocol of
// parameter controls, tool tips with ranges, components, and the plain
// slider with its own value.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ui/ControlComponent.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "ui/FilterSlider.h"
#include "ui/GenericSlider.h"
#include "ui/SliderBar.h"

using namespace uitest;

namespace {

TEST(ValueHolder, BindsAValueAnIntegerOrNothing) {
  CValue value = MakeRangeValue('tstA', -5, 50, 7, VF_Signed);
  int variable = 3;
  CValueHolder toValue(&value, kOwnValueFormat), toInt(&variable, kOwnValueFormat), none;
  EXPECT_EQ(toValue.GetFormat(), VF_Signed);
  EXPECT_EQ(toInt.GetFormat(), VF_Plain);
  EXPECT_EQ(toValue.GetInt(), 7);
  EXPECT_EQ(toValue.GetMinValue(), -5);
  EXPECT_EQ(toValue.GetMaxValue(), 50);
  toValue.SetInt(9);
  EXPECT_EQ(value.GetInt(), 9);
  toInt.SetDataMinValue(1);
  toInt.SetDataMaxValue(4);
  EXPECT_EQ(toInt.GetMinValue(), 1);
  EXPECT_EQ(toInt.GetMaxValue(), 4);
  toInt.SetInt(2);
  EXPECT_EQ(variable, 2);
  none.SetInt(5);
  EXPECT_EQ(none.GetInt(), 0);
  // SetData on a value-bound holder binds the value itself to the integer.
  int external = 42;
  toValue.SetData(&external);
  EXPECT_EQ(value.GetInt(), 42);
  toValue.SetInt(11);
  EXPECT_EQ(external, 11);
  value.SetValuePtr(nullptr);
}

TEST(ValueHolder, ToolTipsShowTheRangeInTheValuesSteps) {
  struct Case {
    int minValue, maxValue, step;
    ValueFormat format;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {0, 100, 1, VF_Percent, L"Detail (0%...100%)"},
      {-50, 50, 1, VF_SignedPercent, L"Detail (-50%...50%)"},
      {0, 1, 1, VF_Plain, L"Detail"},
      {0, 50, 2, VF_Plain, L"Detail (0...100)"},
      {-10, 10, 1, VF_Signed, L"Detail (-10...10)"},
  };
  for (const Case& c : cases) {
    CValue value = MakeRangeValue('tstA', c.minValue, c.maxValue, 0, c.format, c.step, L"Detail");
    CValueHolder holder(&value, kOwnValueFormat);
    UIChar tip[300];
    holder.ConstructToolTip(tip, 300);
    EXPECT_EQ(std::wstring(tip), c.expected);
  }
}

TEST(ValueHolder, AToolTipCutToTheBufferStaysTerminated) {
  CValue value = MakeRangeValue('tstA', 0, 100, 0, VF_Percent, 1, L"Detail");
  CValueHolder holder(&value, kOwnValueFormat);
  UIChar tip[8];
  std::fill(std::begin(tip), std::end(tip), L'#');
  holder.ConstructToolTip(tip, 8);
  EXPECT_EQ(std::wstring(tip), L"Detail ");
  CValueHolder unbound;
  tip[0] = L'#';
  unbound.ConstructToolTip(tip, 8);
  EXPECT_EQ(tip[0], 0);
}

TEST(ParameterControls, TheirToolTipIsTheValuesOrElseTheirText) {
  CTestDialog dialog;
  CValue withTip = MakeRangeValue('tstA', -50, 50, 0, VF_SignedPercent, 1, L"Strength");
  CValue withoutTip = MakeRangeValue('tstB', 0, 100, 0);
  int variable = 0;
  CFilterCheckbox a(&dialog, UI_TEXT("Alpha"), &withTip), b(&dialog, UI_TEXT("Beta"), &withoutTip),
      c(&dialog, UI_TEXT("Gamma"), &variable);
  EXPECT_EQ(ToolTipOf(&a), L"Strength (-50...50)");  // a check box shows format 0
  EXPECT_EQ(ToolTipOf(&b), L" (0...100)");
  EXPECT_EQ(ToolTipOf(&c), L"Gamma");
  CFilterSlider percent(&dialog, UI_TEXT("Strength"), &withTip, VF_SignedPercent);
  EXPECT_EQ(ToolTipOf(&percent), L"Strength (-50%...50%)");
}

TEST(ParameterControls, AnnounceAWriteOrAChangeOnce) {
  CAnnounceDialog dialog;
  CValue value = MakeRangeValue('tstA', 0, 100, 10);
  CFilterCheckbox control(&dialog, UI_TEXT("Box"), &value);
  // The first call announces; a second one with no write in between does not.
  control.OnValueChanged();
  control.OnValueChanged();
  EXPECT_EQ(dialog.Count(), 1);
  // A write of the same integer announces again.
  control.SetInt(10);
  control.OnValueChanged();
  EXPECT_EQ(dialog.Count(), 2);
  // A change made behind the control's back announces.
  value.SetInt(20);
  control.OnValueChanged();
  EXPECT_EQ(dialog.Count(), 3);
  EXPECT_EQ(dialog.announcements.back().step, 0);
  EXPECT_FALSE(dialog.announcements.back().instant);
  EXPECT_TRUE(dialog.announcements.back().processControls);
  control.SetInstantUpdate(true);
  control.SetInt(30);
  control.OnValueChanged();
  EXPECT_TRUE(dialog.announcements.back().instant);
  // Without UpdateDialog nothing is announced, but the last value follows.
  control.SetUpdateDialog(false);
  control.SetInt(40);
  control.OnValueChanged();
  EXPECT_EQ(dialog.Count(), 4);
  EXPECT_EQ(control.GetLastValue(), 40);
  EXPECT_FALSE(control.IsForced());
}

class CTestComponent : public CControlComponent {
 public:
  using CControlComponent::CControlComponent;
};

TEST(Components, HitOnAllFourEdgesOfTheirRectangleInTheOwner) {
  CTestDialog dialog;
  CGenericButton owner(&dialog, UI_TEXT("Owner"));
  CDRect ownerRect = MakeCDRect(100, 200, 140, 400);
  owner.SetRect(&ownerRect);
  CTestComponent component(&owner);
  CDRect r = MakeCDRect(5, 10, 15, 30);
  component.SetRect(&r);
  CDRect d;
  component.GetDrawRect(&d);
  // The owner has no view: its draw rectangle is its rectangle.
  EXPECT_EQ(d, MakeCDRect(105, 210, 115, 230));
  for (CDPoint p : {MakeCDPoint(105, 210), MakeCDPoint(115, 230), MakeCDPoint(105, 230), MakeCDPoint(115, 210)})
    EXPECT_TRUE(component.HitTest(&p));
  for (CDPoint p : {MakeCDPoint(104, 210), MakeCDPoint(116, 230), MakeCDPoint(110, 209), MakeCDPoint(110, 231)})
    EXPECT_FALSE(component.HitTest(&p));
  EXPECT_EQ(std::wstring(component.GetText()), L"Owner");
  // A component deleted through its base destroys the derived part too.
  CControlComponent* base = new CSliderBar(&owner, nullptr);
  delete base;
}

class CRecordingSlider : public CGenericSlider {
 public:
  using CGenericSlider::CGenericSlider;
  void OnValueChanged(int value) override { values.push_back(value); }
  std::vector<int> values;
};

TEST(GenericSlider, HasNoRangeUntilLimitedAndReportsEveryValueItsBarSets) {
  CTestDialog dialog;
  CRecordingSlider slider(&dialog, UI_TEXT("Size"), 0, false);
  CDRect r = MakeCDRect(0, 0, 20, 200);
  slider.SetRect(&r);
  EXPECT_EQ(slider.GetOwnValue()->GetMinValue(), 0);
  EXPECT_EQ(slider.GetOwnValue()->GetMaxValue(), 0);
  // Without a range a press leaves the value at the minimum and the thumb at
  // the bar's left end.
  CDRect bar;
  slider.GetBar()->GetDrawRect(&bar);
  CDPoint p = MakeCDPoint(10, bar.left + 50);
  slider.OnMouseDown(&p);
  EXPECT_EQ(slider.GetValue(), 0);
  EXPECT_EQ(slider.GetBar()->GetThumbPos(), bar.left);
  slider.SetLimits(0, 100);
  slider.SetValue(30);
  EXPECT_TRUE(slider.values.size() == 1 && slider.values[0] == 0);
  slider.values.clear();
  p.h = static_cast<int16_t>(bar.right);
  slider.OnMouseDown(&p);
  p.h = static_cast<int16_t>(bar.left);
  slider.OnMouseTrack(&p);
  EXPECT_EQ(slider.values, (std::vector<int>{100, 0}));
  // The caption takes its text width + 12 at the left.
  int tw = 0, th = 0;
  MacControlDC::GetTextSize(&slider, UI_TEXT("Size"), 0, tw, th, false);
  EXPECT_EQ(bar.left, tw + 12);
  EXPECT_EQ(bar.right, 192);
  EXPECT_EQ(RectWidth(*slider.GetLabel()->GetRect()), tw + 12);
  // With the caption above, the bar starts below it, inset by 8.
  CRecordingSlider above(&dialog, UI_TEXT("Size"), 30, true);
  CDRect tall = MakeCDRect(0, 0, 60, 200);
  above.SetRect(&tall);
  above.GetBar()->GetDrawRect(&bar);
  EXPECT_EQ(bar, MakeCDRect(30, 8, 60, 192));
  EXPECT_EQ(*above.GetLabel()->GetRect(), MakeCDRect(0, 8, 30, 200));
}

}  // namespace
