/*
 * Turns mouse events over the preview into edits of the mask colour in the session's current
 * values. A move shows the colour and tries it out in the mask thumbnail. A press edits the values
 * through the dialog's hooks, records the result in m_pressColors and starts a drag; a track step
 * works on a copy of that record and stores it back, and a right click restores the record.
 * m_pickerMode selects the kind of edit, while m_dragMode tells whether a press started one.
 */
#include "LVImageView.h"

#include "LVApplicationMeta.h"
#include "core/Application.h"
#include "ui/GenericDialog.h"
#include "ui/ImageLVMaskPreview.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// 'Auto-switch to "Expand Mask Color"'.
constexpr long kAutoExpandPreference = 'prSe';

}  // namespace

const long CImageLVView::kMaskColorKeys[4] = {'lvSh', 'lvSs', 'lvSt', 'lvSr'};
const long CImageLVView::kMaskShapeKeys[7] = {'lvSh', 'lvSs', 'lvSt', 'lvSr', 'lvSo', 'lvHw', 'lvSa'};

CImageLVView::CImageLVView(CGenericControl* parent, const UIChar* text)
    : CImageView(parent, text), m_pickerMode(kNoPicker), m_dragMode(kNoPicker) {}

CImageLVView::~CImageLVView() = default;

// Null when there is no dialog or when it does not implement the picker hooks, so callers test the
// result before using it.
CLVPickerHooks* CImageLVView::Hooks() { return dynamic_cast<CLVPickerHooks*>(GetDialog()); }

CValueList* CImageLVView::Current() {
  CApplication* application = GetApplication();
  return application ? application->GetSession()->GetCurrent() : nullptr;
}

CDLongPoint CImageLVView::ImagePointAt(CDPoint* point) {
  // Both areas show the same part of the image: a point of the before area
  // is read as the point at the same place of the after area.
  CDRect after, before;
  GetAfterImageAreaRect(&after);
  CDPoint q = *point;
  // Only points outside the after area are shifted, by the distance between the two areas' top
  // left corners. With the before area at left 0 and the after area at left 400, a point at h 120
  // is read at h 520.
  if (!RectContainsInclusive(after, q)) {
    GetBeforeImageAreaRect(&before);
    q.h = static_cast<int16_t>(q.h + after.left - before.left);
    q.v = static_cast<int16_t>(q.v + after.top - before.top);
  }
  return ViewToImagePoint(&q, true);
}

bool CImageLVView::GetPickColor(CDPoint* point, CDColor* color) {
  if (!point || !color) return false;
  CImage* before = GetBefore();
  const CDLongPoint p = ImagePointAt(point);
  const int W = before->GetWidth(), H = before->GetHeight();
  // The centre pixel must lie inside the image. This also guarantees that count is at least 1 when
  // the sums are divided below.
  if (p.h < 0 || p.v < 0 || p.h >= W || p.v >= H) return false;
  int sums[3] = {0, 0, 0}, count = 0;
  for (int y = p.v - 3; y <= p.v + 3; ++y) {
    for (int x = p.h - 3; x <= p.h + 3; ++x) {
      // Near a border the mean covers fewer pixels: at the image's corner pixel only 4 x 4 of the
      // 7 x 7 remain, so count is 16, not 49.
      if (x < 0 || y < 0 || x >= W || y >= H) continue;
      CDPoint at = MakeCDPoint(y, x);
      const CDColor c = before->GetPixel(&at, false);
      sums[0] += CDColorRed(c) * 4;
      sums[1] += CDColorGreen(c) * 4;
      sums[2] += CDColorBlue(c) * 4;
      ++count;
    }
  }
  *color = MakeCDColor(sums[0] / count / 4, sums[1] / count / 4, sums[2] / count / 4);
  return true;
}

// Updates the keys the list already holds and appends the others, so an empty list, as
// m_pressColors is before the first press, ends up with the colour values that the session has.
void CImageLVView::LoadFromCurrentMaskColors(CValueDataList* list) {
  CValueList* current = Current();
  if (!list || !current) return;
  for (long key : kMaskColorKeys) {
    CValue* value = current->GetByKey(key);
    if (!value) continue;
    if (CValueData* held = list->GetByKey(key))
      held->SetInt(value->GetInt());
    else
      list->GetValues().push_back(CValueData(key, value->GetInt()));
  }
}

void CImageLVView::StoreMaskColors(CValueDataList* list) {
  CValueList* current = Current();
  if (!list || !current) return;
  for (long key : kMaskColorKeys) {
    CValue* value = current->GetByKey(key);
    CValueData* held = list->GetByKey(key);
    // Copies only where both sides have the key; a value missing from the list keeps its current
    // setting.
    if (value && held) value->SetInt(held->GetInt());
  }
}

void CImageLVView::OnMouseMove(CDPoint* point) {
  CImageView::OnMouseMove(point);
  CLVPickerHooks* hooks = Hooks();
  if (!hooks || IsTempPanMode() || m_pickerMode == kNoPicker) return;
  CDColor color = 0;
  // Outside the image the read-out is cleared and the thumbnail keeps what it last showed.
  if (!GetPickColor(point, &color)) {
    hooks->ShowColorInfo(nullptr);
    return;
  }
  hooks->ShowColorInfo(&color);
  if (!hooks->IsPickerMode()) return;
  // The thumbnail shows the mask a click here would make.
  CImageLVMaskPreview* preview = hooks->GetMaskPreview();
  CValueList* current = Current();
  if (!preview || !current) return;
  CValueDataList values;
  values.FillFrom(current);
  preview->SetValueDataList(values);
  // The edit goes into the thumbnail's own list, which was just refilled from the current values,
  // so successive moves do not add up and the current values are only read.
  hooks->AddColorToMask(&color, m_pickerMode, preview->GetValueDataListPtr());
  preview->RedrawControl(true, false);
}

void CImageLVView::OnMouseDown(CDPoint* point) {
  CLVPickerHooks* hooks = Hooks();
  CDColor color = 0;
  if (hooks && point && !IsTempPanMode() && m_pickerMode != kNoPicker && GetPickColor(point, &color)) {
    // A colour that is not skin does nothing, not even a pan.
    if (!hooks->IsSkinColor(&color)) return;
    // The null list makes the hook edit the current values themselves.
    hooks->AddColorToMask(&color, m_pickerMode, nullptr);
    m_dragMode = m_pickerMode;
    // Taken after the edit, so the record holds the colour the click produced. Drag steps and the
    // right click both go back to this state, not to the one before the click.
    LoadFromCurrentMaskColors(&m_pressColors);
    CApplication* application = GetApplication();
    if (m_pickerMode == kPick && application && application->GetPreferenceValue(kAutoExpandPreference, 0) == 1) {
      hooks->SwitchToExpandMode();
      // Changed after m_dragMode was set, so the drag counts as started by a pick, but its track
      // steps pass m_pickerMode and therefore already expand.
      m_pickerMode = kExpand;
    }
    if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(0, true, true);
    return;
  }
  CImageView::OnMouseDown(point);
}

// Runs the colour edit for a drag that began with a press on a skin colour, then hands over to the
// base class. Without such a drag only the base class acts.
void CImageLVView::OnMouseTrack(CDPoint* point) {
  if (!point) return;
  CLVPickerHooks* hooks = Hooks();
  if (m_dragMode != kNoPicker && hooks) {
    if (IsTempPanMode()) {
      // Panning takes over the drag.
      m_dragMode = kNoPicker;
      // The base class did not see the press that started the colour drag, so it gets one here
      // before its own tracking runs below.
      CImageView::OnMouseDown(point);
    } else {
      const CDLongPoint p = ImagePointAt(point);
      if (p.h >= 0 && p.v >= 0) {
        CDColor color = 0;
        if (!GetPickColor(point, &color)) {
          hooks->ShowColorInfo(nullptr);
        } else if (hooks->IsSkinColor(&color)) {
          // A pick step depends on the colour alone; an expand step widens
          // the colour the previous step left, above the latitude of the
          // press.
          CValueDataList scratch = m_pressColors;
          hooks->AddColorToMask(&color, m_pickerMode, &scratch);
          // Only the scratch copy was edited, so m_pressColors stays as the press left it and a
          // right click can still restore it.
          StoreMaskColors(&scratch);
          if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(0, true, true);
          // The dialog's update can end this view's life, so its members and the base class are
          // not touched before this check.
          if (!IsAlive(this)) return;
        }
      }
    }
  }
  // Panning, when it goes on, and the cursor.
  CImageView::OnMouseTrack(point);
}

void CImageLVView::OnMouseUp(CDPoint* point) {
  m_dragMode = kNoPicker;
  CImageView::OnMouseUp(point);
}

// Opens the popup menu when no colour drag is running; during a drag it undoes the drag's steps
// instead.
void CImageLVView::OnRMouseDown(CDPoint* point) {
  if (m_dragMode == kNoPicker) {
    ShowPopupMenu(point);
    return;
  }
  // The mask colour as the click left it; the drag goes on.
  StoreMaskColors(&m_pressColors);
  // m_dragMode is left set, so the next track step edits the colour again, starting from the
  // restored record.
  if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(0, true, true);
}

void CImageLVView::OnMouseLeave() {
  CLVPickerHooks* hooks = Hooks();
  // The refresh puts the current mask back into the thumbnail.
  if (m_pickerMode != kNoPicker)
    if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(0, true, true);
  // Checked after the update above, which may have destroyed the view; the read-out is cleared
  // only if it still exists.
  if (hooks && IsAlive(this)) hooks->ShowColorInfo(nullptr);
}

// While temporary panning is on, both picker cursors give way to the base class's cursor.
bool CImageLVView::OnSetCursor(CDPoint* point) {
  if (!IsTempPanMode() && m_pickerMode == kExpand) {
    SetPickerPlusCursor();
    return true;
  }
  if (!IsTempPanMode() && m_pickerMode == kPick) {
    SetPickerCursor();
    return true;
  }
  return CImageView::OnSetCursor(point);
}

void CImageLVView::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  dc->BeginDraw();
  CImageView::OnDraw(dc);
  dc->EndDraw();
}

// Compares the values the view filters with against the copy kept in m_maskParams and then renews
// that copy, so one change is reported by one call only. Calling it has this side effect, so a
// second call in a row answers false.
bool CImageLVView::IsMaskChanged() {
  bool added = false, changed = false;
  int values[7];
  for (int i = 0; i < 7; ++i) {
    CValueData* v = m_filterParams.GetByKey(kMaskShapeKeys[i]);
    // A missing value counts as 0, so a key that is absent and one set to 0 compare as equal.
    values[i] = v ? v->GetInt() : 0;
    if (!m_maskParams.GetByKey(kMaskShapeKeys[i])) {
      m_maskParams.GetValues().push_back(CValueData(kMaskShapeKeys[i], values[i]));
      added = true;
    }
  }
  // The first call fills the copy and reports a change, since nothing was recorded before. From
  // then on all seven keys exist, so the lookups below need no null test.
  if (added) return true;
  for (int i = 0; i < 7; ++i)
    if (m_maskParams.GetByKey(kMaskShapeKeys[i])->GetInt() != values[i]) changed = true;
  if (!changed) return false;
  for (int i = 0; i < 7; ++i) m_maskParams.GetByKey(kMaskShapeKeys[i])->SetInt(values[i]);
  return true;
}

TARVELLO_NS_END
