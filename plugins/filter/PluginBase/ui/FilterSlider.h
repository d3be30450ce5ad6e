// The parameter sliders of the dialogs. CFilterTrackBar is a value-bound
// control that steps its value with the wheel and the arrow keys (by 10 with
// Shift) and resets it on a double click; CFilterSlider adds one row of name
// label, slider bar, number box and, for percentages, a "%" sign.
#pragma once

#include "ui/FilterParameterButton.h"

TARVELLO_NS_BEGIN

class CLabel;
class CSliderBar;
class CValueEditBox;

// Context-menu items a track bar enables from its dialog's history.
enum { MENU_ITEM_UNDO = 104, MENU_ITEM_REDO = 105 };

class CFilterTrackBar : public CFilterParameterButton {
 public:
  CFilterTrackBar(CGenericControl* parent, const UIChar* text, CValue* value, ValueFormat format);
  ~CFilterTrackBar() override;

  bool GetPopupMenuItemEnabled(int id) override;
  void OnMouseDblClick(CDPoint* point) override;
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnMouseHWheel(CDPoint* point, int delta) override;
  bool OnKeyDown(int key) override;

  // The value plus delta, kept in the range; announces nothing.
  virtual void ChangeValueBy(int delta);
  // The minimum when it is above 0, else 0; then takes the focus.
  virtual void ResetValue();
};

class CFilterSlider : public CFilterTrackBar {
 public:
  CFilterSlider(CGenericControl* parent, const UIChar* text, CValue* value);
  CFilterSlider(CGenericControl* parent, const UIChar* text, CValue* value, ValueFormat format);
  ~CFilterSlider() override;

  void SetRect(CDRect* rect) override;
  void ShowControl(bool show) override;
  void EnableControl(bool enable) override;
  bool CanHaveFocus() override { return true; }
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  bool OnKeyDown(int key) override;
  bool OnSetCursor(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;

  // Takes effect at the next SetRect.
  virtual void SetLabelWidth(int width) { m_labelWidth = width; }

  int GetLabelWidth() const { return m_labelWidth; }
  bool IsDragging() const { return m_dragging; }
  CLabel* GetNameLabel() { return m_nameLabel; }
  CLabel* GetPercentLabel() { return m_percentLabel; }
  CSliderBar* GetBar() { return m_bar; }
  CValueEditBox* GetEditBox() { return m_editBox; }

 private:
  void CreateComponents();

  bool m_dragging;
  int m_labelWidth;
  CLabel* m_nameLabel;
  CLabel* m_percentLabel;
  CSliderBar* m_bar;
  CValueEditBox* m_editBox;
};

TARVELLO_NS_END
