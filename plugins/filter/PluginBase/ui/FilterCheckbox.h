// Value-bound check boxes: an on/off box, or in radio mode one choice of a
// group of boxes bound to one value (each with its own checked value). The
// radio button and the image check box are check boxes drawn differently.
#pragma once

#include "ui/FilterParameterButton.h"

TARVELLO_NS_BEGIN

class CFilterCheckbox : public CFilterParameterButton {
 public:
  // Format 0, radio mode off, checked value 1, 16 high, shadowed text.
  CFilterCheckbox(CGenericControl* parent, const UIChar* text, CValue* value);
  CFilterCheckbox(CGenericControl* parent, const UIChar* text, int* data);
  ~CFilterCheckbox() override;

  // Radio mode: sets the checked value unless it is set already. Otherwise
  // 0 becomes 1 and any other value 0. Then the button's click.
  void OnClicked(CDPoint* point) override;
  // A box (12 pixels for the 11-point fonts, else 14) with a tick for a
  // value above 0 and a filled square for a value below 0 (mixed), and the
  // text right of it.
  void OnDraw(MacControlDC* dc) override;
  // The value equals the checked value.
  bool IsChecked() override;

  virtual bool IsRadioMode() { return m_radioMode; }
  virtual void SetRadioMode(bool radio) { m_radioMode = radio; }
  virtual int GetCheckedValue() { return m_checkedValue; }
  virtual int* GetCheckedValuePtr() { return &m_checkedValue; }
  virtual void SetCheckedValue(int value) { m_checkedValue = value; }

  // The box size for a font code.
  static int BoxSizeOfFont(CDFont font) { return font == 7 || font == 8 || font == 9 ? 12 : 14; }

 private:
  void Init();

  bool m_radioMode;
  int m_checkedValue;
};

// One button of a radio group bound to an integer. A group is a run of the
// parent's children from one whose IsGroupBegin is true up to the next.
class CFilterRadioButton : public CFilterCheckbox {
 public:
  // 14 high, radio mode on; the creator sets its checked value.
  CFilterRadioButton(CGenericControl* parent, const UIChar* text, int* variable);
  ~CFilterRadioButton() override;

  // The check box's radio click, then the group is refreshed.
  void OnClicked(CDPoint* point) override;
  // A circle (12 or 14 pixels) with a dot while checked, the text right of it.
  void OnDraw(MacControlDC* dc) override;
  // Refreshes every button of this button's group (and the first of the
  // next group).
  virtual void UpdateRadioGroup();
};

// A check box drawn as a push button face with its image, pressed while
// checked.
class CImageCheckbox : public CFilterCheckbox {
 public:
  CImageCheckbox(CGenericControl* parent, const UIChar* text, int* data) : CFilterCheckbox(parent, text, data) {}
  CImageCheckbox(CGenericControl* parent, const UIChar* text, CValue* value) : CFilterCheckbox(parent, text, value) {}
  ~CImageCheckbox() override;
  void OnDraw(MacControlDC* dc) override;
};

TARVELLO_NS_END
