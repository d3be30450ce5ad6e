// The number box of sliders: every key edits the value's text and writes it
// back when it is a number in the range; the caret, the selection, the
// clipboard, the character boundaries of a focused draw and the shared blink
// timer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ControlTestSupport.h"
#include "core/Clipboard.h"
#include "core/tests/ClipboardTestSupport.h"
#include "ui/FilterSlider.h"
#include "ui/ValueEditBox.h"

using namespace uitest;

namespace {

// Key codes of the digit keys 0 to 9.
const int kDigitKey[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};

struct Step {
  int key;
  bool shift = false;
  bool command = false;
};

struct KeyCase {
  const char* name;
  int minValue, maxValue, value;
  ValueFormat format;
  int caret, anchor;
  std::vector<Step> keys;
  int expectedValue;
  int expectedCaret;
  int expectedAnchor;
};

class EditBoxKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditBoxKeys, EditTheValuesText) {
  const KeyCase& c = GetParam();
  CKeyState::Reset();
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', c.minValue, c.maxValue, c.value, c.format);
  CFilterSlider slider(&dialog, UI_TEXT("Amount"), &value, c.format);
  CValueEditBox* box = slider.GetEditBox();
  box->SetCaret(c.caret);
  box->SetAnchor(c.anchor);
  for (const Step& s : c.keys) {
    std::vector<int> held;
    if (s.shift) held.push_back(KEY_SHIFT);
    if (s.command) held.push_back(KEY_COMMAND);
    CHeldKeys keys(held);
    // The box takes every key of the table but those with Command.
    EXPECT_EQ(box->OnKeyDown(s.key), !s.command) << c.name << " key " << s.key;
  }
  EXPECT_EQ(value.GetInt(), c.expectedValue) << c.name;
  EXPECT_EQ(box->GetCaret(), c.expectedCaret) << c.name;
  EXPECT_EQ(box->GetAnchor(), c.expectedAnchor) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditBoxKeys,
    ::testing::Values(
        KeyCase{"505 is above the range", 0, 100, 50, VF_Plain, 2, -1, {{kDigitKey[5]}}, 50, 2, -1},
        KeyCase{"0 then 5 then 0", 0, 100, 0, VF_Plain, 1, -1, {{kDigitKey[5]}, {kDigitKey[0]}}, 50, 2, -1},
        KeyCase{"keypad digits", 0, 1000, 0, VF_Plain, 1, -1, {{84}, {89}}, 27, 2, -1},
        KeyCase{"minus", -100, 100, 30, VF_Plain, 0, -1, {{27}}, -30, 0, -1},
        KeyCase{"keypad minus twice", -100, 100, 30, VF_Plain, 0, -1, {{78}, {78}}, -30, 0, -1},
        KeyCase{"keypad plus", -100, 100, -30, VF_Plain, 0, -1, {{69}}, 30, 0, -1},
        KeyCase{"shift and = is plus", -100, 100, -30, VF_Plain, 0, -1, {{24, true}}, 30, 0, -1},
        KeyCase{"deleting the sign of +7 keeps 7", 0, 100, 7, VF_Signed, 1, -1, {{KEY_DELETE}}, 7, 0, -1},
        KeyCase{"delete at the start", 0, 100, 42, VF_Plain, 0, -1, {{KEY_DELETE}}, 42, 0, -1},
        KeyCase{"forward delete at the end", 0, 100, 42, VF_Plain, 2, -1, {{KEY_FORWARD_DELETE}}, 42, 2, -1},
        KeyCase{"forward delete in the middle", 0, 100, 42, VF_Plain, 0, -1, {{KEY_FORWARD_DELETE}}, 2, 0, -1},
        KeyCase{"a selection is deleted", 0, 1000, 123, VF_Plain, 1, 3, {{KEY_DELETE}}, 1, 1, -1},
        KeyCase{"a digit replaces the selection", 0, 1000, 123, VF_Plain, 3, 1, {{kDigitKey[9]}}, 19, 2, -1},
        KeyCase{"shift-left selects one, then two", 0, 10000, 1234, VF_Plain, 3, -1,
                {{KEY_LEFT, true}, {KEY_LEFT, true}}, 1234, 1, 3},
        KeyCase{"a plain arrow drops the selection", 0, 10000, 1234, VF_Plain, 3, 1, {{KEY_RIGHT}}, 1234, 4, -1},
        KeyCase{"home and end", 0, 10000, 1234, VF_Plain, 2, -1, {{KEY_HOME}}, 1234, 0, -1},
        KeyCase{"the caret stops at the ends", 0, 10000, 1234, VF_Plain, 4, -1, {{KEY_RIGHT}, {KEY_END}}, 1234, 4, -1},
        KeyCase{"a caret beyond the text counts as its end", 0, 1000, 12, VF_Plain, 9, -1, {{kDigitKey[3]}}, 123, 3,
                -1},
        // Command and a digit is a dialog's shortcut (Ctrl+0 best fit), not
        // typing.
        KeyCase{"command and a digit is left to the dialog", 0, 100, 1, VF_Plain, 1, -1, {{kDigitKey[2], false, true}},
                1, 1, -1}));

// An owner slider whose box a test drives with the clipboard.
struct ClipboardFixture {
  CTestDialog dialog;
  CValue value;
  CFilterSlider slider;
  explicit ClipboardFixture(int v, int minValue = -1000000, int maxValue = 1000000)
      : value(MakeRangeValue('tstA', minValue, maxValue, v)), slider(&dialog, UI_TEXT("Amount"), &value, VF_Plain) {}
  CValueEditBox* box() { return slider.GetEditBox(); }
  bool Command(int key) {
    CHeldKeys command({KEY_COMMAND});
    return box()->OnKeyDown(key);
  }
};

std::wstring Clipboard() {
  wchar_t* text = GetClipboardText();
  std::wstring s = text ? text : L"";
  std::free(text);
  return s;
}

TEST(EditBoxClipboard, CopyCutAndPasteWithTheLengthAndRangeChecks) {
  REQUIRE_DISPLAY();
  core_test::ClipboardLock lock;
  CKeyState::Reset();
  ClipboardFixture f(12345);
  // Copy and cut the selected "234".
  f.box()->SetCaret(4);
  f.box()->SetAnchor(1);
  EXPECT_TRUE(f.Command(8));  // C
  EXPECT_EQ(Clipboard(), L"234");
  EXPECT_EQ(f.value.GetInt(), 12345);
  EXPECT_TRUE(f.Command(7));  // X
  EXPECT_EQ(f.value.GetInt(), 15);
  EXPECT_EQ(f.box()->GetCaret(), 1);
  // Paste at the caret.
  ASSERT_TRUE(SetClipboardText(L"70"));
  EXPECT_TRUE(f.Command(9));  // V
  EXPECT_EQ(f.value.GetInt(), 1705);
  EXPECT_EQ(f.box()->GetCaret(), 3);
  // A paste that makes the text 21 characters or longer pastes nothing.
  ClipboardFixture wide(0, INT32_MIN, INT32_MAX);
  wide.box()->SetCaret(1);
  ASSERT_TRUE(SetClipboardText(L"12345678901234567890"));
  EXPECT_TRUE(wide.Command(9));
  EXPECT_EQ(wide.value.GetInt(), 0);
  // Twenty digits fit the box but not an integer: the edit is refused, not
  // wrapped into the range.
  ASSERT_TRUE(SetClipboardText(L"4294967296"));
  wide.box()->SetCaret(1);
  EXPECT_TRUE(wide.Command(9));  // "04294967296"
  EXPECT_EQ(wide.value.GetInt(), 0);
  EXPECT_EQ(wide.box()->GetCaret(), 1);
  // A pasted text that is no number reads as the number before it.
  ASSERT_TRUE(SetClipboardText(L"abc"));
  f.box()->SetCaret(4);
  EXPECT_TRUE(f.Command(9));  // "1705abc"
  EXPECT_EQ(f.value.GetInt(), 1705);
}

TEST(EditBoxDigits, OnlyDigitKeysGiveACharacter) {
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', 0, 100, 0);
  CFilterSlider slider(&dialog, UI_TEXT("Amount"), &value, VF_Plain);
  UIChar ch = 0;
  for (int d = 0; d < 10; ++d) {
    ASSERT_TRUE(slider.GetEditBox()->GetNumericCharacter(kDigitKey[d], ch));
    EXPECT_EQ(ch, static_cast<UIChar>('0' + d));
  }
  ASSERT_TRUE(slider.GetEditBox()->GetNumericCharacter(92, ch));
  EXPECT_EQ(ch, L'9');
  for (int code : {0, 24, 27, 36, 69, 81, 90, 93})
    EXPECT_FALSE(slider.GetEditBox()->GetNumericCharacter(code, ch)) << code;
  // Other keys are not the box's; "=" is a sign only with Shift.
  EXPECT_FALSE(slider.GetEditBox()->OnKeyDown(0));
  EXPECT_FALSE(slider.GetEditBox()->OnKeyDown(24));
  EXPECT_FALSE(slider.GetEditBox()->OnKeyDown(KEY_RETURN));
}

TEST(EditBoxText, SignedFormatsShowAPlusAndTheTextIsRebuiltFromTheValue) {
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', -100, 100, 7, VF_Signed);
  CFilterSlider slider(&dialog, UI_TEXT("Amount"), &value, VF_Signed);
  UIChar text[20];
  slider.GetEditBox()->GetValueText(text, 20);
  EXPECT_EQ(std::wstring(text), L"+7");
  value.SetInt(-7);
  slider.GetEditBox()->GetValueText(text, 20);
  EXPECT_EQ(std::wstring(text), L"-7");
  value.SetInt(0);
  slider.GetEditBox()->GetValueText(text, 20);
  EXPECT_EQ(std::wstring(text), L"0");
  slider.GetEditBox()->GetValueText(text, 2);
  EXPECT_EQ(std::wstring(text), L"0");
}

TEST(EditBoxMouse, ClicksPlaceTheCaretAfterTheCharacterAndDragsSelect) {
  REQUIRE_DISPLAY();
  CTestDialog dialog;
  CValue value = MakeRangeValue('tstA', 0, 10000, 1234);
  CFilterSlider slider(&dialog, UI_TEXT("Amount"), &value, VF_Plain);
  CDRect r = MakeCDRect(0, 0, 20, 300);
  slider.SetRect(&r);
  CValueEditBox* box = slider.GetEditBox();
  // Before the first focused draw every boundary is 0: a click goes to the end.
  CDPoint p = MakeCDPoint(10, 250);
  box->OnMouseDown(&p);
  EXPECT_EQ(box->GetCaret(), 4);
  // A focused draw measures the characters from the right edge.
  dialog.SetStoredFocusControl(&slider);
  CCanvas canvas(300, 20);
  MacControlDC dc(&slider);
  slider.OnDraw(&dc);
  const int* b = box->GetBoundaries();
  EXPECT_EQ(b[4], 281 - 2);
  EXPECT_EQ(b[9], 281 - 2);
  for (int i = 0; i < 4; ++i) EXPECT_LT(b[i], b[i + 1]);
  // A click on the second character puts the caret after it.
  p.h = static_cast<int16_t>((b[1] + b[2]) / 2);
  box->OnMouseDown(&p);
  EXPECT_EQ(box->GetCaret(), 2);
  EXPECT_EQ(box->GetAnchor(), -1);
  p.h = static_cast<int16_t>(b[0] - 3);
  box->OnMouseTrack(&p);
  EXPECT_EQ(box->GetCaret(), 0);
  EXPECT_EQ(box->GetAnchor(), 2);
  p.h = static_cast<int16_t>((b[1] + b[2]) / 2);
  box->OnMouseTrack(&p);
  EXPECT_EQ(box->GetAnchor(), -1);
}

TEST(EditBoxTimer, OnlyTheFocusedBoxBlinksAndTheLastBoxStopsTheTimer) {
  ASSERT_EQ(CValueEditBoxTimer::self, nullptr);
  CTestDialog dialog;
  CValue a = MakeRangeValue('tstA', 0, 100, 1), b = MakeRangeValue('tstB', 0, 100, 2);
  auto* first = new CFilterSlider(&dialog, UI_TEXT("A"), &a);
  auto* second = new CFilterSlider(&dialog, UI_TEXT("B"), &b);
  ASSERT_NE(CValueEditBoxTimer::self, nullptr);
  EXPECT_TRUE(CValueEditBoxTimer::self->IsRunning());
  EXPECT_EQ(CValueEditBoxTimer::refCount, 2);
  EXPECT_EQ(CValueEditBoxTimer::self->GetBoxes().size(), 2u);
  dialog.SetStoredFocusControl(second);
  CValueEditBoxTimer::self->OnTimer();
  EXPECT_TRUE(first->GetEditBox()->IsCaretOn());
  EXPECT_FALSE(second->GetEditBox()->IsCaretOn());
  // A disabled slider does not blink.
  second->EnableControl(false);
  CValueEditBoxTimer::self->OnTimer();
  EXPECT_FALSE(second->GetEditBox()->IsCaretOn());
  dialog.SetStoredFocusControl(nullptr);
  delete first;
  EXPECT_EQ(CValueEditBoxTimer::refCount, 1);
  delete second;
  EXPECT_EQ(CValueEditBoxTimer::self, nullptr);
  EXPECT_EQ(CValueEditBoxTimer::refCount, 0);
  // A new box after that makes a new timer.
  CFilterSlider third(&dialog, UI_TEXT("C"), &a);
  EXPECT_NE(CValueEditBoxTimer::self, nullptr);
}

}  // namespace
