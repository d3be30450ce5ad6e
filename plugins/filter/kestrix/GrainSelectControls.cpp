/*
 * Carries a change of one dialog control into the values that depend on it. The lists that stand
 * for a set of values read the session's current list, write the dependent values there, have the
 * dialog refresh its controls, then post a preview update and one history step. Named entries take
 * their numbers from fixed tables, others from the custom values the dialog keeps. The resolution
 * and blur sliders compare themselves with the automatic values first and clear Auto when they
 * differ.
 */
#include "GrainSelectControls.h"

#include <algorithm>

#include "GrainImageFilter.h"
#include "GrainTables.h"
#include "ValueAccess.h"
#include "core/Application.h"
#include "core/Session.h"
#include "core/ValueList.h"
#include "ui/GenericDialog.h"
#include "ui/Label.h"
#include "ui/MacControlDC.h"
#include "ui/SliderBar.h"
#include "ui/ValueDropDownBox.h"
#include "ui/ValueEditBox.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

// Walks from control to application to session and gives null as soon as one of them is missing.
CValueList* CurrentOf(CGenericControl* control) {
  CApplication* application = control ? control->GetApplication() : nullptr;
  CSession* session = application ? application->GetSession() : nullptr;
  return session ? session->GetCurrent() : nullptr;
}

// The dialog's preview update and, after it, one history step.
void AnnounceChange(CGenericControl* control, bool redraw) {
  CGenericDialog* dialog = control->GetDialog();
  if (!dialog) return;
  dialog->PostUpdatePreview(control->GetDialogUpdateStep(), redraw, true);
  // The preview call may end the control, so the history step is added only while the control is
  // still alive.
  if (!CGenericControl::IsAlive(control)) return;
  dialog->AddToUndo(true, nullptr);
}

}  // namespace

// ------------------------------------------------------------ lists

CGrainDropDown::CGrainDropDown(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterDropDown(parent, text, value) {}

CValueList* CGrainDropDown::Current() { return CurrentOf(this); }

// Null when there is no dialog or it does not implement the links, so callers test it before
// reading custom values.
CGrainDialogLinks* CGrainDropDown::Links() { return dynamic_cast<CGrainDialogLinks*>(GetDialog()); }

// The members are written first because the control may be gone once AnnounceChange returns.
void CGrainDropDown::Announce(bool redraw) {
  m_lastValue = GetInt();
  m_forced = false;
  AnnounceChange(this, redraw);
}

void CGrainDropDown::OnMouseWheel(CDPoint*, int delta) {
  // Within the value's range and the list's entries (a toner value may
  // reach one past the last entry).
  long long next = WheelTarget(delta, true);
  // Example: with a value maximum of 9 and 9 entries, last becomes 8, so a wheel target of 9 stops
  // at 8. The max with the minimum value keeps this limit from falling below the value's range.
  long long last = GetMaxValue();
  if (CValueDropDownBox* box = GetBox(); box && box->GetEntriesCount() > 0)
    last = std::min<long long>(last, box->GetEntriesCount() - 1);
  StepValue(std::min(next, std::max<long long>(GetMinValue(), last)));
}

void CGrainStyleSelectComboBox::OnValueChanged() { Announce(true); }

void CToneSelectComboBox::OnValueChanged() {
  CValueList* values = Current();
  const int t = ValueOf(values, 'kxTc');
  CGrainDialogLinks* links = Links();
  // Column c, key c and remembered entry c must stand for the same tone value. A type outside the
  // table, negative ones included, takes the remembered curve; without links the tone values stay
  // as they are.
  for (int c = 0; c < kToneColumns; ++c) {
    if (t >= 0 && t < kToneCurveCount)
      SetValueOf(values, kToneMatrixKeys[c], gToneMatrix[t][c]);
    else if (links)
      SetValueOf(values, kToneMatrixKeys[c], links->GetCustomValues()->curve[c]);
  }
  if (CGenericDialog* dialog = GetDialog()) dialog->UpdateControl();
  Announce(false);
}

void CLensFilterSelectComboBox::OnValueChanged() {
  CValueList* values = Current();
  const int f = ValueOf(values, 'kxFp');
  CGrainDialogLinks* links = Links();
  // The bounds test keeps a custom or negative value from indexing the table.
  if (f >= 0 && f < kLensFilterCount)
    SetValueOf(values, 'kxFc', gLensFilterMatrix[f]);
  else if (links)
    SetValueOf(values, 'kxFc', links->GetCustomValues()->lensHue);
  if (CGenericDialog* dialog = GetDialog()) dialog->UpdateControl();
  Announce(false);
}

void CToningSelectComboBox::WriteToner(long listKey, long greenRedKey, long blueYellowKey, const int32_t* custom) {
  CValueList* values = Current();
  // Rows 0 to 16 supply the pair from the table, any other row takes the custom pair. Both sources
  // hold green/red at index 0 and blue/yellow at index 1. A null custom leaves both values alone.
  const int row = ToningMatrixRow(ValueOf(values, listKey));
  if (row >= 0 && row <= 16) {
    SetValueOf(values, greenRedKey, gToningMatrix[row][0]);
    SetValueOf(values, blueYellowKey, gToningMatrix[row][1]);
  } else if (custom) {
    SetValueOf(values, greenRedKey, custom[0]);
    SetValueOf(values, blueYellowKey, custom[1]);
  }
  if (CGenericDialog* dialog = GetDialog()) dialog->UpdateControl();
  Announce(false);
}

void CToningSelectComboBox::OnValueChanged() {
  CGrainDialogLinks* links = Links();
  WriteToner('kxCz', 'kxTr', 'kxTb', links ? links->GetCustomValues()->shadowsToning : nullptr);
}

void CToningHSelectComboBox::OnValueChanged() {
  CGrainDialogLinks* links = Links();
  WriteToner('khCz', 'khTr', 'khTb', links ? links->GetCustomValues()->highlightsToning : nullptr);
}

// ------------------------------------------------------------ automatic resolution

CAutoResCheckBox::CAutoResCheckBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterCheckbox(parent, text, value), m_handledState(value && value->GetInt() != 0 ? 1 : 0) {}

void CAutoResCheckBox::OnValueChanged() {
  const int value = GetInt();
  // A repeated notification of the same state stops here, so it neither resets the resolution nor
  // adds a history step.
  if (value == m_handledState) return;
  m_handledState = value;
  if (value != 0) SetValueOf(CurrentOf(this), kResolutionKey, kMinResolution);
  if (auto* links = dynamic_cast<CGrainDialogLinks*>(GetDialog())) {
    for (CFilterSlider* slider : {links->GetResolutionSlider(), links->GetBlurSlider()})
      if (slider) slider->EnableControl(value == 0);
  }
  UpdateControl();
  m_lastValue = value;
  m_forced = false;
  AnnounceChange(this, false);
}

CResolutionSlider::CResolutionSlider(CGenericControl* parent, const UIChar* text, CValue* value)
    : CFilterSlider(parent, text, value), m_unitLabel(new CLabel(this)) {
  m_unitLabel->SetText(UI_TEXT("dpi"));
  m_unitLabel->SetTextAlign(TEXT_ALIGN_RIGHT);
}

CResolutionSlider::~CResolutionSlider() { delete m_unitLabel; }

void CResolutionSlider::SetRect(CDRect* rect) {
  CFilterSlider::SetRect(rect);
  if (!rect) return;
  // After the number box, where a percentage shows its sign; the unit is
  // wider than a sign: the box and the bar give up what it needs more.
  const int w = RectWidth(*rect);
  int textWidth = 0, textHeight = 0;
  MacControlDC::GetTextSize(this, m_unitLabel->GetText(), m_unitLabel->GetFont(), textWidth, textHeight, false);
  const int unitWidth = textWidth + 2;
  CValueEditBox* box = GetEditBox();
  CSliderBar* bar = GetBar();
  // Child rectangles are relative to the slider. Example: width 200, box ending at 195 and unit 20
  // wide give 195 + 20 + 1 - 200 = 16. The box then moves 16 left at its old width, and the bar's
  // right end gives up the same 16.
  const int more = box ? std::max(0, box->GetRect()->right + unitWidth + 1 - w) : 0;
  if (more > 0) {
    CDRect b = *box->GetRect();
    b.left = static_cast<int16_t>(b.left - more);
    b.right = static_cast<int16_t>(b.right - more);
    box->SetRect(&b);
    if (bar) {
      CDRect r = *bar->GetRect();
      r.right = static_cast<int16_t>(r.right - more);
      bar->SetRect(&r);
    }
  }
  // Top, left, bottom, right: the label ends at the slider's right edge.
  CDRect unit = MakeCDRect(0, w - unitWidth, 20, w);
  m_unitLabel->SetRect(&unit);
}

void CResolutionSlider::OnDraw(MacControlDC* dc) {
  CFilterSlider::OnDraw(dc);
  if (!dc) return;
  dc->BeginDraw();
  m_unitLabel->OnDraw(dc);
  dc->EndDraw();
}

// Calculates on a separate list filled from the current values, and passes outputs so that nothing
// is stored. With an automatic resolution of 4000, a slider at 4000 leaves Auto on and gives
// false; at 4001 Auto becomes 0 and the result is true.
bool CResolutionSlider::UnchekAuto(CFilterSlider* slider, bool blur) {
  CApplication* application = slider->GetApplication();
  CValueList* current = CurrentOf(slider);
  if (!current) return false;
  CValueDataList values;
  values.FillFrom(current);
  // Outputs start at the list's own values: with Auto off nothing differs.
  int resolution = 0, imageBlur = 0;
  CalcAutoResolutionAndImageBlur(application, &values, &resolution, &imageBlur);
  if (slider->GetInt() == (blur ? imageBlur : resolution)) return false;
  SetValueOf(current, kAutoResolutionKey, 0);
  return true;
}

void CResolutionSlider::OnValueChanged() {
  // Auto is cleared before the base handler runs, so that handler already finds it off.
  UnchekAuto(this, false);
  CFilterSlider::OnValueChanged();
}

void CBlurSlider::OnValueChanged() {
  if (CResolutionSlider::UnchekAuto(this, true))
    if (CGenericDialog* dialog = GetDialog()) dialog->UpdateControl();
  // The dialog refresh may end the slider, hence the check before the base handler.
  if (IsAlive(this)) CFilterSlider::OnValueChanged();
}

// ------------------------------------------------------------ bracketing

void CBraketComboBox::OnValueChanged() {
  // Unlike the main dialog's lists, this one posts its preview with step 0 and adds no history
  // step.
  m_lastValue = GetInt();
  m_forced = false;
  if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(0, true, true);
}

}  // namespace Grain
TARVELLO_NS_END
