/*
 * Draws a deviation table as a curve over a histogram and turns horizontal pointer positions into
 * the mid-point value. A press sets the value and starts a drag, tracking keeps setting it, and
 * the release posts a last preview and records an undo step. Drawing and the hover test read the
 * value back through MidPoint(), so the marker also follows changes made elsewhere. The curve
 * table is copied in, whereas the value, sliders and histogram are only pointed to and must stay
 * valid while the box uses them.
 */
#include "CurveBox.h"

#include <algorithm>
#include <vector>

#include "BoxDrawing.h"
#include "LuminanceHistogram.h"
#include "core/Value.h"
#include "ui/FilterSlider.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN
namespace Grain {

namespace {

// CDPoint takes the vertical coordinate first, hence the swap; both are narrowed to 16 bits.
CDPoint Pt(int x, int y) { return CDPoint{static_cast<int16_t>(y), static_cast<int16_t>(x)}; }

void Line(MacControlDC* dc, int x0, int y0, int x1, int y1, CDColor colour) {
  CDPoint a = Pt(x0, y0), b = Pt(x1, y1);
  dc->DrawLine(&a, &b, colour);
}

}  // namespace

CCurveBox::CCurveBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CGenericControl(parent, text),
      m_value(value),
      m_dragMode(0),
      m_darkSlider(nullptr),
      m_midSlider(nullptr),
      m_lightSlider(nullptr),
      m_histogram(nullptr),
      m_table{} {
  SetSize(kSide, kSide);
  SetWidth(kSide);
  SetHeight(kSide);
  SetPadding(67);
}

CCurveBox::~CCurveBox() = default;

void CCurveBox::SetPointSliders(CFilterSlider* dark, CFilterSlider* mid, CFilterSlider* light) {
  m_darkSlider = dark;
  m_midSlider = mid;
  m_lightSlider = light;
}

// A null table keeps the previous curve; until the first call the table is all zeros, which draws
// a straight diagonal.
void CCurveBox::SetCurveTable(const int32_t* table) {
  if (table) std::copy(table, table + kTableSize, m_table);
}

void CCurveBox::UpdateControl() { RedrawControl(true, false); }

int CCurveBox::MidPoint() { return m_value ? m_value->GetInt() : 0; }

void CCurveBox::SetMidPoint(int value) {
  if (m_value) m_value->SetInt(value);
}

int CCurveBox::MidPointAtPress(int x, int width) {
  if (width <= 0) return 0;
  // The cast cuts toward zero before the clamp: in a box 127 wide, x = 32 gives 100.8 - 200, so
  // -99, while x = 0 gives -200, held at -100.
  return std::clamp(static_cast<int>(static_cast<double>(x) * 400 / width - 200), -100, 100);
}

int CCurveBox::MidPointAtDrag(int x, int width) {
  if (width <= 4) return 0;
  return std::clamp(static_cast<int>(static_cast<double>(x - 2) * 400 / (width - 4) - 200), -100, 100);
}

void CCurveBox::HistogramColumns(const int64_t* counts, int width, int height, int* columns) {
  // Cleared before the null check, so missing counts still leave a flat row.
  std::fill(columns, columns + std::max(width, 0), 0);
  if (!counts || width <= 0) return;
  int64_t max = 0;
  for (int c = 0; c < kTableSize; ++c) max = std::max(max, counts[c]);
  for (int c = 0; c < kTableSize; ++c) {
    // In a plot narrower than 256, neighbouring bins share a column: at width 123, bins 0 to 2
    // fall into column 0 and bin 3 starts column 1.
    const int column = c * width / kTableSize;
    columns[column] = std::max(columns[column], CLuminanceHistogram::BarHeight(counts[c], max, height));
  }
}

void CCurveBox::OnDraw(MacControlDC* dc) {
  if (!dc || !IsVisible() || !IsEnabled()) return;
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  // Frame and background.
  dc->DrawRect(&r, dc->GetLightColor());
  CDRect inner = Inset(r, 1);
  dc->FillRect(&inner, Grey16(55295));
  dc->DrawRect(&inner, dc->GetShadowColor());
  const CDRect p = Inset(r, 2);
  const int w = p.right - p.left;
  const int h = p.bottom - p.top;

  // Grid of tenths.
  const CDColor grid = Grey16(51199);
  for (int i = 2; i <= 18; i += 2) {
    const int y = p.top + 1 + static_cast<int>(i * (h / 20.0));
    Line(dc, p.left + 1, y, p.right - 1, y, grid);
    const int x = p.left + static_cast<int>(i * (w / 20.0));
    Line(dc, x, p.top + 1, x, p.bottom - 1, grid);
  }

  // The image's lightness histogram.
  if (w > 0 && w <= kTableSize && h > 0) {
    std::vector<int> columns(static_cast<size_t>(w), 0);
    if (m_histogram) HistogramColumns(m_histogram, w, h, columns.data());
    std::vector<CDPoint> polygon;
    polygon.reserve(static_cast<size_t>(w) + 2);
    polygon.push_back(Pt(p.left, p.bottom + 1));
    // Column 0 is drawn at the x of column 1, which keeps the outline off the plot's left edge.
    for (int i = 0; i < w; ++i) polygon.push_back(Pt(p.left + std::max(i, 1), p.bottom + 1 - columns[i]));
    polygon.push_back(Pt(p.left + w, p.bottom + 1));
    dc->FillPolygon(polygon.data(), static_cast<int>(polygon.size()), Grey16(59391));
  }

  // The neutral diagonal and the mid-point marker.
  Line(dc, p.left + 1, p.bottom - 2, p.right - 1, p.top, Grey16(40959));
  // Inverse of MidPointAtDrag(): with w = 123, the values -100, 0 and 100 land 30, 61 and 92
  // pixels from p.left.
  const int mx = static_cast<int>(w * 0.005 * (MidPoint() * 0.5 + 100) + p.left);
  const CDColor marker = Grey16(36863);
  Line(dc, mx, p.top, mx, p.bottom, marker);
  Line(dc, mx - 1, p.top, mx + 1, p.top, marker);
  Line(dc, mx - 1, p.bottom - 1, mx + 1, p.bottom - 1, marker);

  // The curve through 21 points; a deviation moves a point to the top left.
  CDPoint curve[21];
  for (int j = 0; j <= 20; ++j) {
    const int x = p.left + j * w / 20;
    // With h = 123, an entry of 51 gives d = 24, taken off both x and y. The points are passed
    // enlarged 20 times and must still fit 16 bits, so no coordinate may exceed 1638.
    const int d = h * m_table[j * 255 / 20] / 255;
    curve[j] = Pt((x - d) * 20, (p.bottom - (x - p.left) - d) * 20);
  }
  dc->DrawCurve(curve, 21, MakeCDColor(0, 0, 127));

  // Both frames are drawn again because the histogram polygon reaches below the plot, over the
  // inner one.
  dc->DrawRect(&inner, dc->GetShadowColor());
  dc->DrawRect(&r, dc->GetLightColor());
  dc->EndDraw();
}

void CCurveBox::OnMouseDown(CDPoint* point) {
  if (!point) return;
  if (m_midSlider) {
    m_midSlider->SetFocus();
    m_midSlider->SetChanging(false);
  }
  SetMidPoint(MidPointAtPress(point->h, m_rect.right - m_rect.left));
  m_dragMode = 1;
  if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(GetActionID(), false, true);
}

void CCurveBox::OnMouseTrack(CDPoint* point) {
  if (!point || m_dragMode != 1) return;
  if (m_midSlider) m_midSlider->SetChanging(false);
  SetMidPoint(MidPointAtDrag(point->h, m_rect.right - m_rect.left));
  SetSizeEWCursor();
  if (CGenericDialog* dialog = GetDialog()) dialog->PostUpdatePreview(GetActionID(), false, true);
}

void CCurveBox::OnMouseUp(CDPoint* point) {
  CGenericDialog* dialog = GetDialog();
  if (dialog) {
    dialog->PostUpdatePreview(GetActionID(), false, true);
    // The preview update may destroy this box, so no member may be touched before this check.
    if (!IsAlive(this)) return;
    dialog->AddToUndo(true, nullptr);
  }
  m_dragMode = 0;
  OnMouseMove(point);
}

void CCurveBox::OnMouseMove(CDPoint* point) {
  if (!point) return;
  if (!IsEnabled()) {
    SetArrowCursor();
  } else {
    const int width = m_rect.right - m_rect.left;
    // The marker's column in box coordinates, the 2 being the frame: at width 127 and value 0 it
    // is 63.5, so columns 63 and 64 count as a hit.
    const double m = (width - 4) * 0.005 * (MidPoint() * 0.5 + 100) + 2;
    if (point->h >= m - 1 && point->h <= m + 1)
      SetSizeEWCursor();
    else
      SetFingerCursor();
  }
}

}  // namespace Grain
TARVELLO_NS_END
