// The number box inside every parameter slider. It keeps no text of its own:
// every key starts from the value's current text, and an edit whose text is
// a number within the value's range is written back at once. The caret
// blinks on one timer shared by every edit box.
#pragma once

#include <set>

#include "core/Timer.h"
#include "ui/ControlComponent.h"

TARVELLO_NS_BEGIN

class CValueEditBox : public CValueComponent {
 public:
  // The longest text a value can have in the box.
  static constexpr int kMaxText = 20;

  CValueEditBox(CGenericControl* control, CValueHolder* holder);
  ~CValueEditBox() override;

  // The holder's integer as text: plain, or with "+" before positive numbers
  // in the signed formats. At most maxChars - 1 characters and a zero.
  virtual void GetValueText(UIChar* buffer, int maxChars);
  // The caret position for a click at x (after the character clicked on).
  virtual int CalcCurrentPos(int x);

  void OnDraw(MacControlDC* dc) override;
  void OnMouseUp(CDPoint*) override {}
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  bool OnSetCursor(CDPoint* point) override;
  // Digits, signs, deleting, caret keys and Command with C, X and V; true
  // when the key was used.
  bool OnKeyDown(int key) override;

  // The character a digit key (main row or keypad) gives under the keyboard
  // layout, dead keys finished as by a space; false for other keys and when
  // the layout gives no character.
  bool GetNumericCharacter(int keyCode, UIChar& ch);
  // The selection of the text (lo inclusive, hi exclusive); unless
  // rangeOnly, copy is a new[] array with the selected characters that the
  // caller deletes. False without a selection.
  bool GetSelection(const UIChar* text, int& lo, int& hi, UIChar*& copy, bool rangeOnly);
  // Removes the selected characters from text; the caret goes to the start.
  bool DeleteSelection(UIChar* text);
  // One blink of the caret, for a box whose owner is enabled and focused.
  void ToggleCursorBlink();

  int GetCaret() const { return m_caret; }
  void SetCaret(int caret) { m_caret = caret; }
  int GetAnchor() const { return m_anchor; }
  void SetAnchor(int anchor) { m_anchor = anchor; }
  bool IsCaretOn() const { return m_caretOn; }
  const int* GetBoundaries() const { return m_boundaries; }

 private:
  UIString ValueText();
  // The selection of a text of length n.
  bool SelectionOf(int n, int& lo, int& hi) const;

  int m_caret;
  int m_anchor;
  int m_boundaries[255];
  bool m_caretOn;
};

// The caret-blink timer of every edit box (500 ms), alive while at least one
// box exists; it holds the set of all boxes.
class CValueEditBoxTimer : public CTimer {
 public:
  CValueEditBoxTimer();
  ~CValueEditBoxTimer() override;
  void OnTimer() override;

  static void AddBox(CValueEditBox* box);
  static void RemoveBox(CValueEditBox* box);

  static CValueEditBoxTimer* self;
  static int refCount;

  const std::set<CValueEditBox*>& GetBoxes() const { return m_boxes; }

 private:
  std::set<CValueEditBox*> m_boxes;
};

TARVELLO_NS_END
