/*
 * Implements two clickable colour strips, one for a hue-like value of 0..360 and one for a toning
 * value of -100..100. The base class handles the mouse and the drawing; each derived box supplies
 * ValueAt and MarkerAt, which convert between positions and values, and FillStrip, which makes the
 * pixels. A press or drag stores the value under the pointer and then posts the change, and the
 * release records it. Positions allow for the two-pixel border on each side, so the usable width
 * is the control's width minus 4.
 */
#include "ColorStripBoxes.h"

#include <algorithm>

#include "BoxDrawing.h"
#include "core/HostSuites.h"
#include "engine/ColorTables.h"
#include "tvsdk/ColorSpaceSuite.h"
#include "tvsdk/FilterRecord.h"
#include "ui/FilterSlider.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN
namespace Grain {

// ------------------------------------------------------------ both strips

CColorStripBox::CColorStripBox(CGenericControl* parent, const UIChar* text, CValue* value, int width, int height)
    : CFilterParameterControl(parent, text, value), m_boxValue(value ? value->GetInt() : 0), m_slider(nullptr) {
  SetWidth(width);
  SetHeight(height);
  SetSize(width, height);
}

CColorStripBox::~CColorStripBox() = default;

void CColorStripBox::UpdateControl() {
  m_boxValue = GetDataInt();
  RedrawControl(true, false);
}

// Expects a non-null point; the mouse handlers check that first. The width comes from m_rect, and
// ValueAt clamps, so dragging past an end gives the end value.
void CColorStripBox::ApplyPosition(CDPoint* point) {
  m_boxValue = ValueAt(point->h, m_rect.right - m_rect.left);
  SetDataInt(m_boxValue);
}

void CColorStripBox::OnMouseDown(CDPoint* point) {
  if (!point || !IsEnabled()) return;
  StartTracking();
  ApplyPosition(point);
  if (m_slider) {
    m_slider->SetChanging(false);
    m_slider->SetFocus();
  }
  // Posted last, after the value is stored, so whoever handles the change reads the new value and
  // no member is touched afterwards.
  PostChange();
}

void CColorStripBox::OnMouseTrack(CDPoint* point) {
  if (!point || !IsEnabled() || !IsTracking()) return;
  ApplyPosition(point);
  if (m_slider) m_slider->SetChanging(false);
  SetSizeEWCursor();
  PostChange();
}

void CColorStripBox::OnMouseUp(CDPoint* point) {
  if (!IsTracking()) return;
  PostChange();
  // Handling the posted change may destroy this control, so it must be checked before any member
  // is used again.
  if (!IsAlive(this)) return;
  RecordChange();
  // Tracking has to end before OnMouseMove, which would otherwise keep the resize cursor wherever
  // the pointer is.
  StopTracking();
  OnMouseMove(point);
}

void CColorStripBox::OnMouseMove(CDPoint* point) {
  if (!point) return;
  if (!IsEnabled()) {
    SetArrowCursor();
    return;
  }
  // MarkerAt leaves out the two-pixel border, so a result of 90 means a marker drawn at column 92.
  // The test then accepts columns 91 to 93, the width of the marker's ticks.
  const double m = MarkerAt(m_rect.right - m_rect.left);
  if (IsTracking() || (point->h > m && point->h <= m + 3))
    SetSizeEWCursor();
  else
    SetFingerCursor();
}

void CColorStripBox::DrawStrip(MacControlDC* dc, int shadowOutlines, double markerFraction) {
  if (!dc || !IsVisible()) return;
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  DrawStripFrame(dc, r, shadowOutlines);
  // The frame's two outlines take one pixel each, so the colours start two pixels in.
  const CDRect s = Inset(r, 2);
  const int w = s.right - s.left;
  const int h = s.bottom - s.top;
  if (w > 0 && h > 0) {
    std::vector<uint8_t> planes;
    int mode = kHostModeRGB;
    bool shown = false;
    // A host without the colour conversion or the display leaves a grey
    // strip: a drawing handler must not end the dialog.
    try {
      FillStrip(w, h, planes, mode);
      shown = DrawHostPlanes(dc, planes.data(), w, h, mode, s);
    } catch (...) {
      shown = false;
    }
    if (!shown) {
      CDRect strip = s;
      dc->FillRect(&strip, Grey16(kStripFallbackGrey));
    }
    // Drawn after the pixels or the grey fill, which would otherwise cover it.
    DrawStripMarker(dc, static_cast<int>(w * markerFraction + s.left), s, IsEnabled());
  }
  dc->EndDraw();
}

// ------------------------------------------------------------ lens filter

CLensFilterBox::CLensFilterBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CColorStripBox(parent, text, value, kWidth, kHeight) {}

CLensFilterBox::~CLensFilterBox() = default;

int CLensFilterBox::ValueAt(int x, int width) {
  if (width <= 4) return 0;
  // Same as (x - 2) * 360 / (width - 4): at width 184, column 92 gives 32400 / 180 = 180.
  return std::clamp((x * 360 - 720) / (width - 4), 0, 360);
}

double CLensFilterBox::MarkerAt(int width) { return GetDataInt() / 360.0 * (width - 4); }

// Builds one row as three runs of w bytes, red, green, then blue. Returns false if the suite is
// absent or the conversion fails.
bool CLensFilterBox::StripRow(int w, std::vector<uint8_t>& rgb) {
  rgb.assign(static_cast<size_t>(w) * 3, 0);
  std::vector<uint8_t> colours(static_cast<size_t>(w) * 4, 0);
  // Each colour takes four bytes with its components in bytes 1 to 3; byte 0 stays zero. The first
  // component rises with x, and the conversion overwrites the buffer in place.
  for (int x = 0; x < w; ++x) {
    colours[x * 4 + 1] = static_cast<uint8_t>(x * 255 / w);
    colours[x * 4 + 2] = 219;
    colours[x * 4 + 3] = 127;
  }
  const HostColorSpaceSuite* suite = sPSColor.Get();
  if (!suite || suite->Convert8(kHostColorSpaceHSL, kHostColorSpaceRGB, colours.data(), static_cast<int16_t>(w)) != 0)
    return false;
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) rgb[static_cast<size_t>(c) * w + x] = colours[x * 4 + 1 + c];
  return true;
}

void CLensFilterBox::FillStrip(int w, int h, std::vector<uint8_t>& planes, int& hostMode) {
  hostMode = kHostModeRGB;
  std::vector<uint8_t> row;
  if (!StripRow(w, row)) {
    planes.clear();
    return;
  }
  planes.assign(static_cast<size_t>(w) * h * 3, 0);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      std::copy(row.begin() + static_cast<long>(c) * w, row.begin() + static_cast<long>(c + 1) * w,
                planes.begin() + (static_cast<long>(c) * h + y) * w);
}

void CLensFilterBox::OnDraw(MacControlDC* dc) { DrawStrip(dc, 2, GetDataInt() / 360.0); }

// ------------------------------------------------------------ toning

CToningBox::CToningBox(CGenericControl* parent, const UIChar* text, CValue* value)
    : CColorStripBox(parent, text, value, kWidth, kHeight), m_greenRed{}, m_blueYellow{} {}

CToningBox::~CToningBox() = default;

int CToningBox::ValueAt(int x, int width) {
  if (width <= 4) return 0;
  // The strip spans -200..200 but values stop at -100 and 100, so the outer quarters give the end
  // values. At width 204, column 102 gives 0, and column 52 or anything left of it gives -100.
  return std::clamp(static_cast<int>(static_cast<double>(x - 2) * 400 / (width - 4) - 200), -100, 100);
}

double CToningBox::MarkerAt(int width) { return (GetDataInt() + 200) * 0.0025 * (width - 4); }

// Copies kTableSize entries from each table given; a null pointer leaves that table as it was.
void CToningBox::SetToningTables(const int32_t* greenRed, const int32_t* blueYellow) {
  if (greenRed) std::copy(greenRed, greenRed + kTableSize, m_greenRed);
  if (blueYellow) std::copy(blueYellow, blueYellow + kTableSize, m_blueYellow);
}

void CToningBox::LabAt(int x, int w, uint8_t* lab) {
  // Lightness rises from left to right and also indexes both toning tables: x 100 of w 200 gives
  // 127.
  const int l = std::clamp(w > 0 ? x * 255 / w : 0, 0, 255);
  lab[0] = static_cast<uint8_t>(l);
  // Without the engine's conversion tables the strip is neutral.
  lab[1] = YCrCb2LAB8_a ? YCrCb2LAB8_a[InverseAIndex(m_greenRed[l], 11192)] : 128;
  lab[2] = YCrCb2LAB8_b ? YCrCb2LAB8_b[InverseBIndex(m_blueYellow[l], 11192, kInverseB8Headroom)] : 128;
}

void CToningBox::FillStrip(int w, int h, std::vector<uint8_t>& planes, int& hostMode) {
  hostMode = kHostModeLab;
  planes.assign(static_cast<size_t>(w) * h * 3, 0);
  const size_t plane = static_cast<size_t>(w) * h;
  for (int x = 0; x < w; ++x) {
    uint8_t lab[3];
    LabAt(x, w, lab);
    for (int y = 0; y < h; ++y)
      for (int c = 0; c < 3; ++c) planes[c * plane + static_cast<size_t>(y) * w + x] = lab[c];
  }
}

// The fraction equals (value + 200) / 400, matching MarkerAt, so the hover zone stays on the drawn
// marker; change both together.
void CToningBox::OnDraw(MacControlDC* dc) { DrawStrip(dc, 1, 0.005 * (GetDataInt() * 0.5 + 100)); }

}  // namespace Grain
TARVELLO_NS_END
