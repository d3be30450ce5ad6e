/*
 * Lets the user edit one number by wheel, keys, dragging or typing. The slider itself is the value
 * holder that its bar and edit box work on, so no copies have to be kept in step. CFilterTrackBar
 * handles the wheel, arrow keys and reset; CFilterSlider adds the parts, places them and passes
 * mouse and key events on to them. Input ends in OnValueChanged, during which the dialog may
 * delete the slider, so code after that call has to check IsAlive first.
 */
#include "ui/FilterSlider.h"

#include "ui/ControlVariants.h"
#include "ui/GenericDialog.h"
#include "ui/Label.h"
#include "ui/MacControlDC.h"
#include "ui/SliderBar.h"
#include "ui/ValueEditBox.h"

TARVELLO_NS_BEGIN

namespace {

// +1, -1 or 0 by the sign of a wheel delta.
int Sign(int delta) { return delta > 0 ? 1 : delta < 0 ? -1 : 0; }

// What one step of the wheel or an arrow key moves the control's value by.
int UnitOf(CValueHolder* holder) {
  // A missing value or a step of 0 or less falls back to 1, so the wheel and the arrow keys still
  // move the slider.
  if (!ControlVariants::kSlidersMoveByTheValueStep) return 1;
  CValue* value = holder->GetValue();
  return value && value->GetValueStep() > 0 ? value->GetValueStep() : 1;
}

// Whether a slider may be used with the mouse: checked in this order.
bool TakesMouse(CGenericControl* slider) { return slider->CanEnable() && slider->CanShow() && slider->IsEnabled(); }

}  // namespace

CFilterTrackBar::CFilterTrackBar(CGenericControl* parent, const UIChar* text, CValue* value, ValueFormat format)
    : CFilterParameterButton(parent, text, value, format) {
  SetHeight(21);
}

CFilterTrackBar::~CFilterTrackBar() = default;

// The sum is formed in 64 bits, so a large delta cannot overflow before it is limited: 95 + 10
// with a maximum of 100 gives 100. SetInt runs even when the limit leaves the number as it was, so
// the following OnValueChanged is forced.
void CFilterTrackBar::ChangeValueBy(int delta) {
  long long v = static_cast<long long>(GetInt()) + delta;
  if (v < GetMinValue()) v = GetMinValue();
  if (v > GetMaxValue()) v = GetMaxValue();
  SetInt(static_cast<int>(v));
}

void CFilterTrackBar::ResetValue() {
  // Zero is the neutral value unless the range starts above it: -100 to 100 resets to 0, 1 to 100
  // resets to 1.
  SetInt(GetMinValue() > 0 ? GetMinValue() : 0);
  SetFocus();
}

void CFilterTrackBar::OnMouseWheel(CDPoint*, int delta) {
  // Only the direction of the wheel counts, not how far it turned. With Shift and a value step of
  // 5, one event moves the value by 50.
  int step = Sign(delta) * (IsShiftPressed() ? 10 : 1);
  ChangeValueBy(step * UnitOf(this));
  OnValueChanged();
  // The new value shows at once, whatever the dialog does with the change.
  if (IsAlive(this)) RedrawControl(true, false);
}

void CFilterTrackBar::OnMouseHWheel(CDPoint*, int delta) {
  // The horizontal wheel always takes the tenfold step, with or without Shift.
  ChangeValueBy(Sign(delta) * 10 * UnitOf(this));
  OnValueChanged();
  if (IsAlive(this)) RedrawControl(true, false);
}

bool CFilterTrackBar::OnKeyDown(int key) {
  int step;
  if (key == KEY_UP)
    step = 1;
  else if (key == KEY_DOWN)
    step = -1;
  else
    return false;
  // False was returned above for keys other than up and down, which lets CFilterSlider offer them
  // to its edit box.
  if (IsShiftPressed()) step *= 10;
  ChangeValueBy(step * UnitOf(this));
  OnValueChanged();
  if (IsAlive(this)) RedrawControl(true, false);
  return true;
}

void CFilterTrackBar::OnMouseDblClick(CDPoint*) {
  if (ControlVariants::kSlidersTakeMouseOnlyWhenUsable && !IsEnabled()) return;
  SetChanging(false);
  ResetValue();
  OnValueChanged();
  if (IsAlive(this)) UpdateControl();
}

// Without a dialog there is no history to ask, so undo and redo are disabled; other items stay
// enabled.
bool CFilterTrackBar::GetPopupMenuItemEnabled(int id) {
  CGenericDialog* dialog = GetDialog();
  if (id == MENU_ITEM_UNDO) return dialog && dialog->CanUndo();
  if (id == MENU_ITEM_REDO) return dialog && dialog->CanRedo();
  return true;
}

CFilterSlider::CFilterSlider(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterTrackBar(parent, text, value, VF_Plain) {
  CreateComponents();
}

CFilterSlider::CFilterSlider(CGenericControl* parent, const UIChar* text, CValue* value, ValueFormat format)
    : CFilterTrackBar(parent, text, value, format) {
  CreateComponents();
}

void CFilterSlider::CreateComponents() {
  m_dragging = false;
  m_labelWidth = 80;
  SetHeight(20);
  // The bar and the edit box both get this slider as their holder, so a write by one is seen by
  // the other at its next drawing.
  CValueHolder* holder = this;
  m_nameLabel = new CLabel(this);
  m_percentLabel = nullptr;
  if (GetFormat() == VF_Percent || GetFormat() == VF_SignedPercent) {
    m_percentLabel = new CLabel(this);
    m_percentLabel->SetText(UI_TEXT("%"));
    m_percentLabel->SetTextAlign(TEXT_ALIGN_LEFT);
  }
  m_bar = new CSliderBar(this, holder);
  m_editBox = new CValueEditBox(this, holder);
}

// The slider owns its parts. The percent label is null for formats without a percent sign, which
// delete accepts.
CFilterSlider::~CFilterSlider() {
  delete m_nameLabel;
  delete m_percentLabel;
  delete m_bar;
  // Leaves the set of all edit boxes (the last one stops the caret timer).
  delete m_editBox;
}

void CFilterSlider::SetRect(CDRect* rect) {
  if (!rect) return;
  CFilterTrackBar::SetRect(rect);
  int w = RectWidth(*rect), h = RectHeight(*rect);
  // The parts are placed relative to the slider's own corner, not in the coordinates of rect. For
  // a width of 300 and the label width of 80, the bar spans 80 to 234, the edit box 241 to 281 and
  // the percent sign 288 to 300.
  CDRect name = MakeCDRect(0, 0, h, m_labelWidth);
  CDRect bar = MakeCDRect(0, m_labelWidth, 20, w - 66);
  CDRect box = MakeCDRect(0, w - 59, 20, w - 19);
  CDRect percent = MakeCDRect(0, w - 12, 20, w);
  m_nameLabel->SetRect(&name);
  m_bar->SetRect(&bar);
  m_editBox->SetRect(&box);
  if (m_percentLabel) m_percentLabel->SetRect(&percent);
}

void CFilterSlider::ShowControl(bool show) { CFilterTrackBar::ShowControl(show); }

void CFilterSlider::EnableControl(bool enable) { CFilterTrackBar::EnableControl(enable && CanEnable()); }

void CFilterSlider::OnMouseDown(CDPoint* point) {
  if (ControlVariants::kSlidersTakeMouseOnlyWhenUsable && !TakesMouse(this)) return;
  // The parts write through the holder, and each write forces the next announcement even for an
  // equal number. Comparing with the old value keeps clicks that change nothing from reaching the
  // dialog.
  int old = GetInt();
  SetFocus();
  if (m_bar->HitTest(point)) {
    m_bar->OnMouseDown(point);
    // From now on the bar receives the mouse moves even when the pointer leaves its area, until
    // the button is released.
    m_dragging = true;
    RedrawControl(true, false);
  }
  if (m_editBox->HitTest(point)) {
    m_editBox->OnMouseDown(point);
    RedrawControl(true, false);
  }
  // This stays the last statement, as the slider may no longer exist when it returns.
  if (GetInt() != old) OnValueChanged();
}

void CFilterSlider::OnMouseTrack(CDPoint* point) {
  if (ControlVariants::kSlidersTakeMouseOnlyWhenUsable && !TakesMouse(this)) return;
  int old = GetInt();
  if (m_dragging) {
    m_bar->OnMouseTrack(point);
    RedrawControl(true, false);
  }
  if (m_editBox->HitTest(point)) {
    m_editBox->OnMouseTrack(point);
    RedrawControl(true, false);
  }
  if (GetInt() != old) OnValueChanged();
}

void CFilterSlider::OnMouseUp(CDPoint* point) {
  if (ControlVariants::kSlidersTakeMouseOnlyWhenUsable && !TakesMouse(this)) return;
  int old = GetInt();
  if (m_dragging || m_bar->HitTest(point)) {
    m_dragging = false;
    m_bar->OnMouseUp(point);
    RedrawControl(true, false);
  }
  if (m_editBox->HitTest(point)) {
    m_editBox->OnMouseUp(point);
    RedrawControl(true, false);
  }
  if (GetInt() != old) OnValueChanged();
}

bool CFilterSlider::OnKeyDown(int key) {
  // The arrow keys belong to the track bar; other keys go to the edit box and, if it declines
  // them, to the button.
  if (CFilterTrackBar::OnKeyDown(key)) return true;
  int old = GetInt();
  if (!m_editBox->OnKeyDown(key)) return CGenericButton::OnKeyDown(key);
  if (GetInt() != old) OnValueChanged();
  // The caret and the selection move even when the value stays.
  if (IsAlive(this)) RedrawControl(true, false);
  return true;
}

bool CFilterSlider::OnSetCursor(CDPoint* point) {
  if (m_editBox->HitTest(point)) return m_editBox->OnSetCursor(point);
  SetArrowCursor();
  return false;
}

void CFilterSlider::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CDRect d;
  GetDrawRect(&d);
  dc->FillRect(&d, GetBackgroundColor(dc));
  // The parts draw themselves over the background just filled, inside this one pair of BeginDraw
  // and EndDraw.
  m_bar->OnDraw(dc);
  m_nameLabel->OnDraw(dc);
  m_editBox->OnDraw(dc);
  if (m_percentLabel) m_percentLabel->OnDraw(dc);
  dc->EndDraw();
}

TARVELLO_NS_END
