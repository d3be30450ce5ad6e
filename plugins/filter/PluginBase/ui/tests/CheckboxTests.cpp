// Check boxes, radio groups and image check boxes; the fixed-capacity list;
// the text box and the static label.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "core/SimpleString.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "ui/SimpleList.h"
#include "ui/TextBox.h"

using namespace uitest;

namespace {

TEST(Checkbox, AClickTurnsZeroOnAndAnythingElseOff) {
  CAnnounceDialog dialog;
  CValue value = MakeRangeValue('tstA', -1, 5, 0);
  CFilterCheckbox box(&dialog, UI_TEXT("Box"), &value);
  EXPECT_EQ(box.GetHeight(), 16);
  EXPECT_TRUE(box.IsShadowedText());
  CDPoint p = MakeCDPoint(0, 0);
  struct Case {
    int before, after;
  };
  for (Case c : {Case{0, 1}, Case{1, 0}, Case{5, 0}, Case{-1, 0}}) {
    value.SetInt(c.before);
    box.OnClicked(&p);
    EXPECT_EQ(value.GetInt(), c.after) << c.before;
  }
  EXPECT_EQ(dialog.Count(), 4);
  value.SetInt(2);
  EXPECT_FALSE(box.IsChecked());
  box.SetCheckedValue(2);
  EXPECT_TRUE(box.IsChecked());
}

// A radio button that counts its refreshes.
class CCountingRadio : public CFilterRadioButton {
 public:
  using CFilterRadioButton::CFilterRadioButton;
  void UpdateControl() override { ++updates; }
  int updates = 0;
};

TEST(RadioGroup, AClickSetsItsValueAndRefreshesItsGroupOnly) {
  CAnnounceDialog dialog;
  int choice = 0, other = 0;
  std::vector<CCountingRadio*> buttons;
  for (int i = 0; i < 5; ++i) {
    auto* b = static_cast<CCountingRadio*>(
        dialog.AddElementSafe(new CCountingRadio(&dialog, UI_TEXT("R"), i < 3 ? &choice : &other)));
    b->SetCheckedValue(i < 3 ? i : i - 3);
    b->SetActionID(700 + i);
    buttons.push_back(b);
  }
  buttons[0]->SetGroupBegin(true);
  buttons[3]->SetGroupBegin(true);
  EXPECT_EQ(buttons[0]->GetHeight(), 14);
  EXPECT_TRUE(buttons[0]->IsRadioMode());
  CDPoint p = MakeCDPoint(0, 0);
  buttons[2]->OnClicked(&p);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(dialog.Count(), 1);
  // The whole group and the first button of the next group are refreshed.
  std::vector<int> updates;
  for (auto* b : buttons) updates.push_back(b->updates);
  EXPECT_EQ(updates, (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(dialog.actions, (std::vector<int>{702}));
  // Clicking the button that is on changes and announces nothing, but still
  // reports its action and refreshes the group.
  buttons[2]->OnClicked(&p);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(dialog.Count(), 1);
  EXPECT_EQ(buttons[0]->updates, 2);
  EXPECT_EQ(dialog.actions.size(), 2u);
  // A value no button stands for shows all of them off.
  choice = 7;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(buttons[i]->IsChecked());
  // Without a group begin at or before it nothing is refreshed.
  buttons[0]->SetGroupBegin(false);
  int before = buttons[1]->updates;
  buttons[1]->OnClicked(&p);
  EXPECT_EQ(buttons[1]->updates, before);
}

// The colours of the parts of a check box drawn at (0, 0), 20 high.
struct BoxPixels {
  CDColor frame, inside, centre, text;
};

BoxPixels DrawBox(CGenericControl* box, int font, int& size) {
  box->SetFont(font);
  CDRect r = MakeCDRect(0, 0, 20, 120);
  box->SetRect(&r);
  CCanvas canvas(120, 20);
  MacControlDC dc(box);
  box->OnDraw(&dc);
  size = CFilterCheckbox::BoxSizeOfFont(font);
  int top = (20 - size) / 2;
  BoxPixels px;
  px.frame = canvas.Pixel(1, top);
  px.inside = canvas.Pixel(3, top + 2);
  px.centre = canvas.Pixel(1 + size / 2, top + size / 2);
  px.text = 0;
  return px;
}

TEST(CheckboxDrawing, BoxSizeTickAndMixedState) {
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', -1, 1, 0);
  CFilterCheckbox box(&dialog, UI_TEXT("Sharpen"), &value);
  MacControlDC ref(&box);
  for (int font : {0, 8}) {
    int size = 0;
    value.SetInt(0);
    BoxPixels off = DrawBox(&box, font, size);
    EXPECT_EQ(off.frame, ref.GetBlackColor()) << font;
    EXPECT_EQ(off.inside, ref.GetWhiteColor()) << font;
    EXPECT_EQ(off.centre, ref.GetWhiteColor()) << font;
    EXPECT_EQ(size, font == 8 ? 12 : 14);
    value.SetInt(-1);
    BoxPixels mixed = DrawBox(&box, font, size);
    EXPECT_EQ(mixed.centre, ref.Get3DDarkColor()) << font;
    value.SetInt(1);
    BoxPixels on = DrawBox(&box, font, size);
    // The tick's middle stroke passes the lower half of the box.
    EXPECT_EQ(on.inside, ref.GetWhiteColor());
  }
  // The tick: its lowest point lies on the box's lower inner rows.
  value.SetInt(1);
  box.SetFont(0);
  CDRect r = MakeCDRect(0, 0, 20, 120);
  box.SetRect(&r);
  CCanvas canvas(120, 20);
  MacControlDC dc(&box);
  box.OnDraw(&dc);
  int black = 0;
  for (int y = 5; y < 15; ++y)
    for (int x = 3; x < 13; ++x) black += canvas.Pixel(x, y) == ref.GetBlackColor();
  EXPECT_GT(black, 15);
  // Disabled: a darker inside and no shadowed text.
  box.EnableControl(false);
  CCanvas grey(120, 20);
  box.OnDraw(&dc);
  EXPECT_EQ(grey.Pixel(3, 5), ref.Darken3DColor(ref.GetWhiteColor()));
}

TEST(RadioDrawing, CircleSizeAndTextStartByFont) {
  CTestDialog dialog;
  int choice = 1;
  CFilterRadioButton radio(&dialog, UI_TEXT("Fine"), &choice);
  radio.SetCheckedValue(1);
  MacControlDC ref(&radio);
  for (int font : {0, 7}) {
    radio.SetFont(font);
    CDRect r = MakeCDRect(0, 0, 20, 120);
    radio.SetRect(&r);
    CCanvas canvas(120, 20);
    MacControlDC dc(&radio);
    radio.OnDraw(&dc);
    int d = font == 7 ? 12 : 14;
    int top = (20 - d) / 2;
    // The dot at the centre, white between it and the outline.
    EXPECT_EQ(canvas.Pixel(1 + d / 2, top + d / 2), ref.GetBlackColor()) << font;
    EXPECT_EQ(canvas.Pixel(1 + d / 2, top + 2), ref.GetWhiteColor()) << font;
    // Nothing but the background left of where the text starts.
    CDColor bg = radio.GetBackgroundColor(&ref);
    int textStart = 1 + d + 5;
    EXPECT_EQ(CountDiffering(canvas.Surface(), 1 + d + 1, 0, textStart, 20, bg), 0) << font;
    EXPECT_GT(CountDiffering(canvas.Surface(), textStart, 0, 120, 20, bg), 0) << font;
  }
}

TEST(ImageCheckbox, LooksPressedWhileChecked) {
  CTestDialog dialog;
  int on = 0;
  CImageCheckbox box(&dialog, UI_TEXT(""), &on);
  CDRect r = MakeCDRect(0, 0, 24, 24);
  box.SetRect(&r);
  MacControlDC ref(&box);
  // The top row of the face inside its frame.
  auto centre = [&] {
    CCanvas canvas(24, 24);
    MacControlDC dc(&box);
    box.OnDraw(&dc);
    return canvas.Pixel(12, 2);
  };
  CDColor up = centre();
  CDPoint p = MakeCDPoint(5, 5);
  box.OnClicked(&p);
  EXPECT_EQ(on, 1);
  EXPECT_TRUE(box.IsChecked());
  CDColor down = centre();
  EXPECT_NE(up, down);
  EXPECT_EQ(down, ref.Lighten3DColor(ref.Lighten3DColor(ref.Get3DLightFaceColor())));
}

TEST(SimpleList, HoldsTwoHundredItemsAndChecksItsIndexes) {
  CSimpleList<CSimpleString> texts;
  CSimpleString s(L"entry");
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(texts.Add(&s));
  EXPECT_FALSE(texts.Add(&s));
  EXPECT_EQ(texts.GetCount(), 200);
  EXPECT_EQ(std::wstring(texts.Get(199)->GetBuffer()), L"entry");
  EXPECT_EQ(texts.Get(200), nullptr);
  EXPECT_EQ(texts.Get(-1), nullptr);
  texts.Clear();
  EXPECT_EQ(texts.GetCount(), 0);
  EXPECT_NE(texts.Get(0), nullptr);
  CSimpleList<unsigned int> numbers;
  unsigned int n = 65535;
  EXPECT_TRUE(numbers.Add(&n));
  EXPECT_EQ(*numbers.Get(0), 65535u);
}

TEST(TextBox, ReadsIntoItsBufferWithinItsSize) {
  CTestDialog dialog;
  CTextBox box(&dialog, UI_TEXT("Portrait"));
  UIChar buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  box.ReadControl();  // no buffer: nothing
  box.SetBuffer(buffer, 1);
  box.ReadControl();
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], L'#');
  box.SetBuffer(buffer, 5);
  box.ReadControl();
  EXPECT_EQ(std::wstring(buffer), L"Port");
  // Without a field the string is left as it is.
  UIString text = L"kept";
  box.GetControlText(text);
  EXPECT_EQ(text, L"kept");
  EXPECT_TRUE(box.CanHaveFocus());
  EXPECT_EQ(box.GetPlatformControlType(), PLATFORM_VIEW_TEXT_FIELD);
}

TEST(TextBox, ReadsTheFieldOnScreen) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  CTextBox* box = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    box = static_cast<CTextBox*>(d->AddElementSafe(new CTextBox(d, UI_TEXT("Night"))));
    CDRect r = MakeCDRect(10, 10, 30, 150);
    box->SetRect(&r);
  };
  RunModal(&dialog, [&] {
    gtk_entry_set_text(GTK_ENTRY(box->GetControlHandle()), "Night Scene");
    UIString text;
    box->GetControlText(text);
    EXPECT_EQ(text, L"Night Scene");
    UIChar buffer[6];
    box->GetControlText(buffer, 5);
    EXPECT_EQ(std::wstring(buffer), L"Night");
    box->SetFocus();
    EXPECT_EQ(dialog.GetStoredFocusControl(), box);
    dialog.CloseDialog(1);
  });
}

TEST(FilterLabel, KeepsItsFirstTextAsToolTipAndDrawsItsText) {
  CTestDialog dialog;
  CFilterLabel label(&dialog, UI_TEXT("Luminance"));
  EXPECT_EQ(label.GetHeight(), 18);
  EXPECT_TRUE(label.IsMultiline());
  EXPECT_EQ(ToolTipOf(&label), L"Luminance");
  label.SetText(UI_TEXT("Chroma"));
  EXPECT_EQ(ToolTipOf(&label), L"Luminance");
  CFilterLabel empty(&dialog, UI_TEXT(""));
  EXPECT_EQ(ToolTipOf(&empty), L"");
  // The text starts at the left; a single line is centred vertically.
  CDRect r = MakeCDRect(0, 0, 40, 200);
  label.SetRect(&r);
  label.SetMultiline(false);
  CCanvas canvas(200, 40);
  MacControlDC dc(&label);
  label.OnDraw(&dc);
  CDColor bg = label.GetBackgroundColor(&dc);
  EXPECT_EQ(CountDiffering(canvas.Surface(), 0, 0, 200, 10, bg), 0);
  EXPECT_GT(CountDiffering(canvas.Surface(), 0, 12, 10, 28, bg), 0);
  EXPECT_EQ(CountDiffering(canvas.Surface(), 0, 30, 200, 40, bg), 0);
}

}  // namespace
