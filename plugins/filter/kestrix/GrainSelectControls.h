// The controls of Kestrix's dialog that move other values with their own:
// the grain style, density and film format lists, the automatic resolution
// check box and the two sliders it governs, and the lists that stand for a
// set of values (curve type, lens filter, the two toners). Each overrides
// only what a change of its value does; drawing and input are the
// toolkit's. Kestrix's lists step over their empty entries (separators)
// with the mouse wheel; the bracketing dialog's parameter list does not.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterSlider.h"
#include "workbench/Bracketing.h"

TARVELLO_NS_BEGIN

class CLabel;
class CValueList;

namespace Grain {

// The values the dialog remembers for the lists' "Custom" entries: the last
// set of values that matched no named entry.
struct GrainCustomValues {
  int32_t curve[9] = {};             // kxGp, kxBs, kxCs, st4X, st4W, kxBh, kxCh, kxDp, kxLp
  int32_t shadowsToning[2] = {};     // kxTr, kxTb
  int32_t highlightsToning[2] = {};  // khTr, khTb
  int32_t lensHue = 0;               // kxFc
};

// What the controls need of Kestrix's dialog.
class CGrainDialogLinks {
 public:
  virtual ~CGrainDialogLinks() = default;
  virtual GrainCustomValues* GetCustomValues() = 0;
  virtual CFilterSlider* GetResolutionSlider() = 0;
  virtual CFilterSlider* GetBlurSlider() = 0;
};

// Kestrix's lists: the wheel steps over an empty entry of the value's list
// (one entry per notch, two over it); Kestrix's build of the toolkit shows
// such an entry as a separator in the menu.
class CGrainDropDown : public CFilterDropDown {
 public:
  CGrainDropDown(CGenericControl* parent, const UIChar* text, CValue* value);
  void OnMouseWheel(CDPoint* point, int delta) override;

 protected:
  // The session's current values, the dialog's links, and the preview
  // update and history step after a change.
  CValueList* Current();
  CGrainDialogLinks* Links();
  void Announce(bool redraw);
};

// Grain style, grain density and film format: the preview at once.
class CGrainStyleSelectComboBox : public CGrainDropDown {
 public:
  using CGrainDropDown::CGrainDropDown;
  void OnValueChanged() override;
};
class CFilmStyleSelectComboBox : public CGrainStyleSelectComboBox {
 public:
  using CGrainStyleSelectComboBox::CGrainStyleSelectComboBox;
};
class CFilmFormatSelectComboBox : public CGrainStyleSelectComboBox {
 public:
  using CGrainStyleSelectComboBox::CGrainStyleSelectComboBox;
};

// Curve type: a named curve writes its nine tone values, Custom the ones
// the dialog remembered.
class CToneSelectComboBox : public CGrainDropDown {
 public:
  using CGrainDropDown::CGrainDropDown;
  void OnValueChanged() override;
};

// Lens filter: a named filter writes its hue (the density stays), Custom
// the remembered hue.
class CLensFilterSelectComboBox : public CGrainDropDown {
 public:
  using CGrainDropDown::CGrainDropDown;
  void OnValueChanged() override;
};

// Shadows toner (kxCz) and highlights toner (khCz): a named toner writes
// its green/red and blue/yellow pair, Custom the remembered pair.
class CToningSelectComboBox : public CGrainDropDown {
 public:
  using CGrainDropDown::CGrainDropDown;
  void OnValueChanged() override;

 protected:
  void WriteToner(long listKey, long greenRedKey, long blueYellowKey, const int32_t* custom);
};
class CToningHSelectComboBox : public CToningSelectComboBox {
 public:
  using CToningSelectComboBox::CToningSelectComboBox;
  void OnValueChanged() override;
};

// Auto Resolution and Image Blur: switched on it starts the resolution at
// the lowest film resolution until the dialog works out the automatic one;
// the resolution and blur sliders are for the user only while it is off.
class CAutoResCheckBox : public CFilterCheckbox {
 public:
  CAutoResCheckBox(CGenericControl* parent, const UIChar* text, CValue* value);
  void OnValueChanged() override;
  // The last state handled (0 or 1); the dialog sets it when it builds the box.
  int GetHandledState() const { return m_handledState; }
  void SetHandledState(int state) { m_handledState = state; }

 private:
  int m_handledState;
};

// The resolution and blur sliders: moving one away from the automatic
// value switches Auto Resolution off.
class CResolutionSlider : public CFilterSlider {
 public:
  // With the unit "dpi" after the number.
  CResolutionSlider(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CResolutionSlider() override;
  void SetRect(CDRect* rect) override;
  void OnDraw(MacControlDC* dc) override;
  void OnValueChanged() override;
  // Switches Auto off when the slider's value is not the automatic one
  // (the blur's when `blur`); true when it did.
  static bool UnchekAuto(CFilterSlider* slider, bool blur);
  CLabel* GetUnitLabel() { return m_unitLabel; }

 private:
  CLabel* m_unitLabel;
};
class CBlurSlider : public CFilterSlider {
 public:
  CBlurSlider(CGenericControl* parent, const UIChar* text, CValue* value) : CFilterSlider(parent, text, value) {}
  void OnValueChanged() override;
};

// The bracketing dialog's parameter list: every change re-fills the
// dialog's steps at once. Its wheel is the bracketing lists' (entry to
// entry, over separators only): unlike Kestrix's other lists it does not
// step over entries with an empty text.
class CBraketComboBox : public CBracketingDropDown {
 public:
  using CBracketingDropDown::CBracketingDropDown;
  void OnValueChanged() override;
};

}  // namespace Grain
TARVELLO_NS_END
