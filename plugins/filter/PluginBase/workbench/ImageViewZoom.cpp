/*
 * Turns slider drags, wheel steps, button clicks and menu choices into zoom changes on one image
 * view. The slider keeps an integer in its own CValue: its input handlers convert that to a zoom,
 * and drawing first converts the view's zoom back. The drop-down box stores no zoom and asks its
 * combo for the view on each call. CImageViewZoom builds the controls, lays them out and hands
 * them the view through SetImageView; until that happens, input leaves every zoom alone.
 */
#include "workbench/ImageViewZoom.h"

#include <cmath>
#include <cwchar>

#include "ui/MacControlDC.h"
#include "ui/Translator.h"
#include "workbench/FilterActions.h"
#include "workbench/ImageView.h"

TARVELLO_NS_BEGIN

namespace {

constexpr int kSliderMinimum = -100;
constexpr int kSliderMaximum = 100;
constexpr int kWheelStep = 2;

}  // namespace

// ---------------------------------------------------------------------------
// CImageViewZoomSlider

CImageViewZoomSlider::CImageViewZoomSlider(CGenericControl* parent, const UIChar* text)
    : CGenericButton(parent, text),
      m_imageView(nullptr),
      m_tracking(false),
      m_value(kSliderMinimum, kSliderMaximum, 0, 1, kSliderMaximum),
      m_holder(&m_value, VF_Plain),
      m_bar(new CSliderBar(this, &m_holder)) {
  SetHeight(21);
}

// The bar was given a pointer to m_holder, so it is deleted here, while m_holder and m_value still
// exist.
CImageViewZoomSlider::~CImageViewZoomSlider() { delete m_bar; }

void CImageViewZoomSlider::SetRect(CDRect* rect) {
  CGenericButton::SetRect(rect);
  if (!rect) return;
  // The bar's rectangle is relative to the slider and leaves 10 free at each end: a slider 150
  // wide gives a bar from 10 to 140.
  CDRect bar = MakeCDRect(0, 10, RectHeight(*rect), RectWidth(*rect) - 10);
  m_bar->SetRect(&bar);
}

void CImageViewZoomSlider::RedrawView() {
  if (m_imageView) m_imageView->RedrawImageControls();
}

// Each side of 100 % has its own scale. With limits of -100 and 100, zoom 450 gives 100 * 350 /
// 700 = 50, and zoom 55 gives -100 * -45 / -90 = -50. Truncation is towards 0, so zoom 101 still
// shows as 0.
void CImageViewZoomSlider::ConvertZoomToValue() {
  if (!m_imageView) return;
  const double z = m_imageView->GetZoom();
  int v = 0;
  if (z > 100) v = static_cast<int>(std::trunc(m_holder.GetMaxValue() * (z - 100) / 700.0));
  if (z < 100) v = static_cast<int>(std::trunc(m_holder.GetMinValue() * (z - 100) / -90.0));
  m_value.SetInt(v);
}

// Inverse of ConvertZoomToValue, but not exact: zoom 200 becomes value 14, which converts back to
// 198. It is therefore called only from the input handlers; calling it while drawing would shift a
// zoom that was set elsewhere.
void CImageViewZoomSlider::ConvertValueToZoom() {
  if (!m_imageView) return;
  const int v = m_value.GetInt();
  double zoom = 100;
  if (v < 0) zoom = v * -90.0 / m_holder.GetMinValue() + 100;
  if (v > 0) zoom = v * 700.0 / m_holder.GetMaxValue() + 100;
  m_imageView->ZoomTo(static_cast<float>(zoom), nullptr);
}

void CImageViewZoomSlider::OnDraw(MacControlDC* dc) {
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  dc->FillRect(&r, GetBackgroundColor(dc));
  // The zoom may have been changed by the buttons or the combo, so the value is refreshed before
  // the bar draws it.
  ConvertZoomToValue();
  m_bar->OnDraw(dc);
  dc->EndDraw();
}

void CImageViewZoomSlider::OnMouseDown(CDPoint* point) {
  if (!point || !m_bar->HitTest(point)) return;
  m_bar->OnMouseDown(point);
  m_tracking = true;
  ConvertValueToZoom();
  RedrawView();
}

void CImageViewZoomSlider::OnMouseTrack(CDPoint* point) {
  // Only a press that began on the bar is tracked. From then on there is no hit test, so the drag
  // continues when the pointer leaves the bar.
  if (!m_tracking || !point) return;
  m_bar->OnMouseTrack(point);
  ConvertValueToZoom();
  RedrawView();
}

void CImageViewZoomSlider::OnMouseUp(CDPoint* point) {
  // A running drag ends wherever the button is released; without one, the release counts only on
  // the bar.
  if (!m_tracking && !(point && m_bar->HitTest(point))) return;
  m_tracking = false;
  m_bar->OnMouseUp(point);
  ConvertValueToZoom();
  RedrawView();
}

void CImageViewZoomSlider::OnMouseDblClick(CDPoint*) {
  // Value 0 is the joint of the two scales and converts to exactly 100 %.
  m_value.SetInt(0);
  ConvertValueToZoom();
  RedrawView();
}

void CImageViewZoomSlider::OnMouseWheel(CDPoint*, int delta) {
  // With Shift the view takes one of its own zoom steps and the slider follows. Without it the
  // slider moves by 2 and the view follows, which is 14 points of zoom above 100 % and 1.8 below.
  // Only the sign of delta matters.
  if (IsShiftPressed()) {
    if (m_imageView && delta > 0) m_imageView->ZoomIn(nullptr);
    if (m_imageView && delta < 0) m_imageView->ZoomOut(nullptr);
    ConvertZoomToValue();
  } else {
    int v = m_value.GetInt() + (delta > 0 ? kWheelStep : delta < 0 ? -kWheelStep : 0);
    // Clamping keeps the resulting zoom within 10 to 800: 99 + 2 becomes 100, not 101.
    if (v < kSliderMinimum) v = kSliderMinimum;
    if (v > kSliderMaximum) v = kSliderMaximum;
    m_value.SetInt(v);
    ConvertValueToZoom();
  }
  RedrawView();
}

// Does the same as the vertical wheel with Shift held.
void CImageViewZoomSlider::OnMouseHWheel(CDPoint*, int delta) {
  if (m_imageView && delta > 0) m_imageView->ZoomIn(nullptr);
  if (m_imageView && delta < 0) m_imageView->ZoomOut(nullptr);
  ConvertZoomToValue();
  RedrawView();
}

bool CImageViewZoomSlider::OnSetCursor(CDPoint*) {
  SetArrowCursor();
  return false;
}

// ---------------------------------------------------------------------------
// CImageViewZoomDropDownBox and CImageViewZoomCombo

CImageViewZoomDropDownBox::CImageViewZoomDropDownBox(CGenericControl* owner, CValueHolder* holder)
    : CValueDropDownBox(owner, holder), m_text{} {}

CImageViewZoomDropDownBox::~CImageViewZoomDropDownBox() = default;

// Null when the box belongs to another kind of control or the combo has no view yet; the callers
// handle both.
CImageView* CImageViewZoomDropDownBox::GetImageView() {
  auto* combo = dynamic_cast<CImageViewZoomCombo*>(m_control);
  return combo ? combo->GetImageView() : nullptr;
}

int CImageViewZoomDropDownBox::GetInt() {
  CImageView* view = GetImageView();
  if (!view) return 0;
  const float zoom = view->GetZoom();
  for (int i = 0; i < GetEntriesCount(); ++i) {
    const unsigned int value = GetEntryValue(i);
    // The lower bound skips the Best Fit entry, whose value is 1. The comparison is exact, so a
    // zoom of 50.5 matches no entry. Fixed entries are tried first: if the best fit happens to be
    // 100, the 100 % entry is reported.
    if (value >= 10 && value != kSeparator && zoom == static_cast<float>(value)) return static_cast<int>(value);
  }
  return zoom == view->GetBestFitZoom() ? 1 : 0;
}

void CImageViewZoomDropDownBox::SetInt(int value) {
  CImageView* view = GetImageView();
  if (!view) return;
  view->ZoomTo(value == 1 ? view->GetBestFitZoom() : static_cast<float>(value), nullptr);
}

const UIChar* CImageViewZoomDropDownBox::GetSelectionText() {
  CImageView* view = GetImageView();
  // The size is counted in wide characters, not bytes. The text lives in the member buffer, so the
  // returned pointer stays usable but the next call overwrites it.
  std::swprintf(m_text, sizeof(m_text) / sizeof(m_text[0]), L"%d%%", view ? static_cast<int>(view->GetZoom()) : 100);
  return m_text;
}

CImageViewZoomCombo::CImageViewZoomCombo(CGenericControl* parent, const UIChar* text)
    : CFilterDropDown(parent, text, nullptr, new CImageViewZoomDropDownBox(this, this)), m_imageView(nullptr) {
  // The base class received no CValue; the box's GetInt and SetInt work on the view's zoom
  // instead.
  SetLabelWidth(0);
  // The zoom is no parameter: choosing one asks the dialog for nothing.
  SetUpdateDialog(false);
  // The value 1 marks Best Fit and must stay below 10, since GetInt and SetInt tell it from a
  // percentage that way.
  AddEntry(TRANSLATOR::_BestFit, 1);
  for (int zoom : {10, 25, 50, 100, 200, 400, 800}) {
    wchar_t entry[16];
    std::swprintf(entry, 16, L"%d%%", zoom);
    AddEntry(entry, static_cast<unsigned int>(zoom));
  }
}

CImageViewZoomCombo::~CImageViewZoomCombo() = default;

// ---------------------------------------------------------------------------
// CImageViewZoom

CImageViewZoom::CImageViewZoom(CGenericControl* parent, const UIChar* text)
    : CGenericContainer(parent, text), m_slider(nullptr), m_plusButton(nullptr), m_minusButton(nullptr), m_combo(nullptr) {
  m_slider = static_cast<CImageViewZoomSlider*>(AddElementSafe(new CImageViewZoomSlider(this, UI_TEXT(""))));
  m_plusButton = static_cast<CPushButton*>(AddElementSafe(new CPushButton(this, UI_TEXT("+"))));
  m_minusButton = static_cast<CPushButton*>(AddElementSafe(new CPushButton(this, UI_TEXT("-"))));
  m_combo = static_cast<CImageViewZoomCombo*>(AddElementSafe(new CImageViewZoomCombo(this, UI_TEXT(""))));
  if (m_plusButton) m_plusButton->SetActionID(ACTION_ZOOM_IN);
  if (m_minusButton) m_minusButton->SetActionID(ACTION_ZOOM_OUT);
  SetWidth(250);
  SetHeight(21);
}

CImageViewZoom::~CImageViewZoom() = default;

void CImageViewZoom::SetImageView(CImageView* view) {
  if (m_slider) {
    m_slider->SetImageView(view);
    // Without a view this changes nothing, so the slider keeps its last value.
    m_slider->ConvertZoomToValue();
  }
  if (m_combo) m_combo->SetImageView(view);
}

CImageView* CImageViewZoom::GetImageView() { return m_slider ? m_slider->GetImageView() : nullptr; }

void CImageViewZoom::SetRect(CDRect* rect) {
  if (!rect) return;
  // For a rectangle from 0 to 400, the container itself spans 70 to 330, while the parts below
  // take 0 to 20, 20 to 310, 310 to 330 and 340 to 400. At a width of exactly 260 both agree.
  const int left = rect->left + (rect->right - 260 - rect->left) / 2;
  CDRect own = MakeCDRect(rect->top, left, rect->bottom, left + 260);
  CGenericContainer::SetRect(&own);
  const int l = rect->left, r = rect->right, t = rect->top, b = rect->bottom;
  struct Part {
    CGenericControl* control;
    CDRect rect;
  } parts[] = {{m_minusButton, MakeCDRect(t, l, b, l + 20)},
               {m_slider, MakeCDRect(t, l + 20, b, r - 90)},
               {m_plusButton, MakeCDRect(t, r - 90, b, r - 70)},
               {m_combo, MakeCDRect(t, r - 60, b, r)}};
  for (Part& p : parts)
    if (p.control) p.control->SetRect(&p.rect);
}

void CImageViewZoom::SetDrawRectOffset(CDPoint offset) {
  CGenericContainer::SetDrawRectOffset(offset);
  const CDRect* own = GetRect();
  for (CGenericControl* e = GetFirstElement(); e; e = e->GetNextSibling()) {
    // A zero offset is handed on as it is, without the child's distance from the bar.
    if (offset.h == 0 && offset.v == 0) {
      e->SetDrawRectOffset(offset);
      continue;
    }
    const CDRect* r = e->GetRect();
    // The child keeps its place within the bar: with the bar at left 100, the combo at 300 and an
    // offset of 5, the combo gets 205. MakeCDPoint takes the vertical part first.
    e->SetDrawRectOffset(MakeCDPoint(offset.v + r->top - own->top, offset.h + r->left - own->left));
  }
}

void CImageViewZoom::OnAction(CGenericControl* source, CDPoint* point, int actionId) {
  CImageView* view = GetImageView();
  // The buttons are recognised by pointer, not by actionId. Their clicks end here even without a
  // view and do not reach the parent.
  if (source && (source == m_plusButton || source == m_minusButton)) {
    if (!view) return;
    if (source == m_plusButton)
      view->ZoomIn(nullptr);
    else
      view->ZoomOut(nullptr);
    view->RedrawImageControls();
    return;
  }
  if (m_parent) m_parent->OnAction(source, point, actionId);
}

void CImageViewZoom::OnDraw(MacControlDC* dc) {
  // The casts give the list a single element type. The container paints nothing itself.
  for (CGenericControl* c : {static_cast<CGenericControl*>(m_slider), static_cast<CGenericControl*>(m_plusButton),
                             static_cast<CGenericControl*>(m_minusButton), static_cast<CGenericControl*>(m_combo)})
    if (c) c->OnDraw(dc);
}

void CImageViewZoom::OnEraseBackground(MacControlDC* dc) {
  for (CGenericControl* c : {static_cast<CGenericControl*>(m_slider), static_cast<CGenericControl*>(m_plusButton),
                             static_cast<CGenericControl*>(m_minusButton), static_cast<CGenericControl*>(m_combo)})
    if (c) c->OnEraseBackground(dc);
}

TARVELLO_NS_END
