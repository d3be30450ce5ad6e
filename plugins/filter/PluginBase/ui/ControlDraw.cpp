/*
 * Supplies the theme colours of the controls and draws buttons, frames and expanders with them.
 * Four preferences, read when a control is attached, steer the result: the theme picks a column of
 * the colour table, and the others set the dark theme's text and white lightness and two
 * background greys. Colours are computed afresh at each query, so a changed setting shows at the
 * next drawing. DrawButton builds on Draw3DFrame, which shrinks the rectangle it is given, and
 * derives its highlights with Lighten3DColor.
 */
#include "ui/ControlDraw.h"

#include <algorithm>

#include "core/ProductIdentity.h"
#include "ui/ApplicationLink.h"
#include "ui/GenericControl.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

struct ThemeRow {
  uint8_t dark[3];
  uint8_t light[3];
};

// The portrait product and the console have a black dark-theme text shadow
// and no 10003/11003 image pair.
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT || TARVELLO_PRODUCT == TARVELLO_PRODUCT_CONSOLE
#define TARVELLO_UI_BLACK_SHADOW_THEME 1
#endif

// Indexed directly by the theme colour number, so the order of the rows must not change, and
// GetThemeColor's upper limit of 12 must follow the table's size.
const ThemeRow kThemeTable[13] = {
    {{0, 0, 0}, {231, 231, 231}},        // 0 dialog
    {{231, 231, 231}, {0, 0, 0}},        // 1 text
#ifdef TARVELLO_UI_BLACK_SHADOW_THEME
    {{0, 0, 0}, {224, 224, 224}},        // 2 text shadow
#else
    {{32, 32, 32}, {224, 224, 224}},     // 2 text shadow
#endif
    {{144, 144, 144}, {103, 103, 103}},  // 3 inactive text
    {{224, 224, 224}, {240, 240, 240}},  // 4 scroll background
    {{135, 135, 135}, {240, 240, 240}},  // 5 tab background
    {{80, 80, 80}, {208, 208, 208}},     // 6 3D face
    {{48, 48, 48}, {192, 192, 192}},     // 7 3D dark face
    {{96, 96, 96}, {224, 224, 224}},     // 8 3D light face
    {{64, 64, 64}, {160, 160, 160}},     // 9 3D dark
    {{128, 128, 128}, {224, 224, 224}},  // 10 3D light
    {{16, 16, 16}, {48, 48, 48}},        // 11 3D dark border
    {{71, 71, 71}, {71, 71, 71}},        // 12 3D shadow
};

// (theme 0 id, theme 1 id), ending with (0, 0).
const int kThemeImages[][2] = {
    {10001, 11001}, {10002, 11002},
#ifndef TARVELLO_UI_BLACK_SHADOW_THEME
    {10003, 11003},
#endif
    {2007, 12007},  {2008, 12008}, {2017, 12017}, {2018, 12018},
    {601, 10601},   {602, 10602},  {203, 10203},  {0, 0},
};

int ClampChannel(int c) { return std::clamp(c, 0, 255); }

}  // namespace

ControlDraw::ControlDraw(CGenericControl* control)
    : m_control(control), m_colorTheme(0), m_blackThemeLight(0), m_previewBgColor(0), m_thumbBgColor(0) {
  InitPrefs();
}

ControlDraw::~ControlDraw() = default;

int ControlDraw::GetColorTheme() { return m_colorTheme; }
// The pointer getters expose the members themselves; a write through one acts like the matching
// setter and is not stored as a preference here.
int* ControlDraw::GetColorThemePtr() { return &m_colorTheme; }
void ControlDraw::SetColorTheme(int theme) { m_colorTheme = theme; }
int ControlDraw::GetPrefBlackThemeLight() { return m_blackThemeLight; }
int* ControlDraw::GetPrefBlackThemeLightPtr() { return &m_blackThemeLight; }
void ControlDraw::SetPrefBlackThemeLight(int lightness) { m_blackThemeLight = lightness; }
int ControlDraw::GetPrefPreviewBgColor() { return m_previewBgColor; }
int* ControlDraw::GetPrefPreviewBgColorPtr() { return &m_previewBgColor; }
void ControlDraw::SetPrefPreviewBgColor(int percent) { m_previewBgColor = percent; }
int ControlDraw::GetPrefThumbBgColor() { return m_thumbBgColor; }
int* ControlDraw::GetPrefThumbBgColorPtr() { return &m_thumbBgColor; }
void ControlDraw::SetPrefThumbBgColor(int percent) { m_thumbBgColor = percent; }

CApplication* ControlDraw::GetApplication() { return m_control ? m_control->GetApplication() : nullptr; }

CGenericControl* ControlDraw::GetControl() { return m_control; }

void ControlDraw::SetControl(CGenericControl* control) {
  m_control = control;
  // Reads all four settings again, so values set through the setters or pointers are lost when the
  // control changes.
  InitPrefs();
}

void ControlDraw::InitPrefs() {
  if (!m_control) {
    m_colorTheme = m_blackThemeLight = m_previewBgColor = m_thumbBgColor = 0;
    return;
  }
  CApplication* app = GetApplication();
  m_colorTheme = UIReadPreference(app, 'prTm', 0);
  m_blackThemeLight = UIReadPreference(app, 'prBl', 0);
  m_previewBgColor = UIReadPreference(app, 'prPb', 0);
  m_thumbBgColor = UIReadPreference(app, 'prTb', 0);
}

// Lightness 0 gives 0.75 and 100 gives 1.0, so the dark theme's text keeps at least three quarters
// of its table value for lightness from 0 up.
double ControlDraw::DarkLightnessFactor() const { return 0.75 + 0.0025 * m_blackThemeLight; }

CDColor ControlDraw::GetRealWhiteColor() { return GetRGBColor(65535, 65535, 65535); }

CDColor ControlDraw::GetWhiteColor() {
  if (IsLightTheme()) return GetRealWhiteColor();
  // The same range on the 16-bit scale: lightness 0 gives 49151 and 100 gives 65535. The clamp
  // catches settings outside 0 to 100.
  int grey = static_cast<int>(m_blackThemeLight * 163.8375 + 49151.25);
  grey = std::clamp(grey, 0, 65535);
  return GetRGBColor(grey, grey, grey);
}

CDColor ControlDraw::GetTextColor() {
  const uint8_t* rgb = IsLightTheme() ? kThemeTable[1].light : kThemeTable[1].dark;
  if (IsLightTheme()) return GetRGBColor(rgb[0] * 256, rgb[1] * 256, rgb[2] * 256);
  double f = DarkLightnessFactor();
  // Table bytes are widened by 256 before scaling: 231 becomes 59136, and at lightness 0 the
  // factor 0.75 makes it 44352.
  auto scale = [f](int c) { return std::clamp(static_cast<int>(c * 256 * f), 0, 65535); };
  return GetRGBColor(scale(rgb[0]), scale(rgb[1]), scale(rgb[2]));
}

CDColor ControlDraw::GetInactiveTextColor() { return GetThemeColor(3); }
CDColor ControlDraw::GetDialogColor() { return GetThemeColor(0); }
CDColor ControlDraw::GetTextShadowColor() { return GetThemeColor(2); }
CDColor ControlDraw::GetScrollBgColor() { return GetThemeColor(4); }
CDColor ControlDraw::GetTabBgColor() { return GetThemeColor(5); }

CDColor ControlDraw::GetPreviewBgColor() {
  // Turns a percentage into a 16-bit grey: 50 gives 32767 after truncation, 100 gives 65535.
  int grey = std::clamp(static_cast<int>(m_previewBgColor * 655.35), 0, 65535);
  return GetRGBColor(grey, grey, grey);
}

CDColor ControlDraw::GetThumbBgColor() {
  int grey = std::clamp(static_cast<int>(m_thumbBgColor * 655.35), 0, 65535);
  return GetRGBColor(grey, grey, grey);
}

CDColor ControlDraw::Get3DLightColor() { return GetThemeColor(10); }
CDColor ControlDraw::Get3DDarkColor() { return GetThemeColor(9); }
CDColor ControlDraw::Get3DFaceColor() { return GetThemeColor(6); }
CDColor ControlDraw::Get3DDarkFaceColor() { return GetThemeColor(7); }
CDColor ControlDraw::Get3DLightFaceColor() { return GetThemeColor(8); }
CDColor ControlDraw::Get3DDarkBorderColor() { return GetThemeColor(11); }
CDColor ControlDraw::Get3DShadowColor() { return GetThemeColor(12); }

CDColor ControlDraw::Darken3DColor(CDColor color) {
  // Takes off an eighth and a further 14: 96 becomes 70. At 16 the formula reaches 0, so lower
  // values are cut off before they turn negative.
  auto d = [](int c) { return c < 16 ? 0 : (7 * c - 112) / 8; };
  return MakeCDColor(d(CDColorRed(color)), d(CDColorGreen(color)), d(CDColorBlue(color)));
}

CDColor ControlDraw::Lighten3DColor(CDColor color) {
  // Adds an eighth and a further 14: 96 becomes 122, and black becomes 14. From 216 on the result
  // would pass 255, so it is capped.
  auto l = [](int c) { return c >= 216 ? 255 : (288 * c + 3584) / 256; };
  return MakeCDColor(l(CDColorRed(color)), l(CDColorGreen(color)), l(CDColorBlue(color)));
}

CDColor ControlDraw::Combine3DColors(CDColor color1, CDColor color2, float weight) {
  // The weight is the share of the first colour: 200 and 100 at 0.25 give 51200 * 0.25 + 25600 *
  // 0.75 = 32000, which shifts down to 125.
  auto mix = [weight](int c1, int c2) {
    float v = static_cast<float>(c2 * 256) * (1.0f - weight) + static_cast<float>(c1 * 256) * weight;
    return ClampChannel(static_cast<int>(v) >> 8);
  };
  return MakeCDColor(mix(CDColorRed(color1), CDColorRed(color2)), mix(CDColorGreen(color1), CDColorGreen(color2)),
                     mix(CDColorBlue(color1), CDColorBlue(color2)));
}

CDColor ControlDraw::GetThemeColor(CDThemeColor index) {
  if (index < 0 || index > 12) return GetBlackColor();
  const uint8_t* rgb = IsLightTheme() ? kThemeTable[index].light : kThemeTable[index].dark;
  return GetRGBColor(rgb[0] * 256, rgb[1] * 256, rgb[2] * 256);
}

int ControlDraw::GetThemeImageResourceID(int imageId) {
  for (const auto& row : kThemeImages) {
    if (row[0] == 0 && row[1] == 0) break;
    // Either column matches, so an id already translated for one theme is mapped back for the
    // other: 12007 gives 2007 in the dark theme. Ids outside the table are returned unchanged.
    if (row[0] == imageId || row[1] == imageId) return IsLightTheme() ? row[1] : row[0];
  }
  return imageId;
}

bool ControlDraw::IsHIDPI() { return false; }

void ControlDraw::DrawButton(CDRect* rect, bool enabled, bool hot, bool pressed, bool checked, bool focus,
                             CDColor* baseColor, int style, CDColor* focusColor) {
  if (!rect) return;
  // Style 2 has a flat look of its own while neither pressed nor checked; in the other states it
  // is drawn like the remaining styles.
  if (style == 2 && !pressed && !checked) {
    CDColor base = baseColor ? *baseColor : Get3DFaceColor();
    FillRect(rect, base);
    CDRect inner = MakeCDRect(rect->top + 1, rect->left + 1, rect->bottom - 1, rect->right - 1);
    FillRectGradient(&inner, Lighten3DColor(base), base, true);
    DrawRect(rect, hot ? Lighten3DColor(Lighten3DColor(base)) : Lighten3DColor(base));
    return;
  }
  // Works on a copy, because Draw3DFrame takes a pixel off the bottom and right. A button of 100
  // by 20 at the origin is left with 99 by 19, and the inset below makes the face run from 1, 1 to
  // right 98, bottom 18.
  CDRect face = *rect;
  Draw3DFrame(&face, true, true, baseColor);
  face = MakeCDRect(face.top + 1, face.left + 1, face.bottom - 1, face.right - 1);
  CDColor top, bottom;
  if (enabled && pressed && checked) {
    top = bottom = Get3DLightFaceColor();
  } else if (enabled && checked) {
    // A checked face gets lighter towards the bottom, the reverse of the normal one. In the dark
    // theme 96 is lightened to 122 and 151 for the top, then to 183 for the bottom.
    CDColor l2 = Lighten3DColor(Lighten3DColor(Get3DLightFaceColor()));
    top = l2;
    bottom = Lighten3DColor(l2);
  } else if (enabled && pressed) {
    top = bottom = Get3DFaceColor();
  } else if (enabled) {
    top = Get3DLightFaceColor();
    bottom = Get3DDarkFaceColor();
  } else if (checked) {
    top = bottom = Get3DLightColor();
  } else {
    top = bottom = Get3DFaceColor();
  }
  // Comes after the state has chosen its colours, so hovering changes the outline as well and
  // gives a plain face a slight gradient.
  if (enabled && hot) top = Lighten3DColor(top);
  if (pressed || checked) {
    // The extra line and the move by one pixel to the right and down make the face look pushed in.
    DrawRect(&face, Get3DFaceColor());
    face.left += 1;
    face.top += 1;
  }
  FillRectGradient(&face, top, bottom, true);
  DrawRect(&face, top);
  // Must come last, since it replaces the outline just drawn.
  if (enabled && !pressed && !checked && focus) DrawRect(&face, focusColor ? *focusColor : GetTextColor());
}

// Draws two outlines and leaves the rectangle one pixel smaller at the bottom and right for the
// caller to go on with. The second outline shares the top and left edges with the first and covers
// them, so the first colour stays visible only at the bottom and right.
void ControlDraw::Draw3DFrame(CDRect* rect, bool outer, bool raised, CDColor* color) {
  if (!rect) return;
  if (outer) {
    CDColor ring;
    if (color)
      ring = raised ? Lighten3DColor(*color) : Darken3DColor(*color);
    else
      ring = raised ? Get3DLightColor() : Get3DShadowColor();
    DrawRect(rect, ring);
  } else if (m_control) {
    // The cast gives null when this object is not a MacControlDC.
    DrawRect(rect, m_control->GetBackgroundColor(dynamic_cast<MacControlDC*>(this)));
  }
  rect->bottom -= 1;
  rect->right -= 1;
  CDColor inner;
  if (color && raised)
    inner = Darken3DColor(Darken3DColor(*color));
  else
    inner = (!raised && !outer) ? Lighten3DColor(Get3DDarkBorderColor()) : Get3DDarkBorderColor();
  DrawRect(rect, inner);
}

void ControlDraw::DrawExpander(CDRect* rect, bool expanded, CDColor color) {
  if (!rect) return;
  // The triangle has a fixed size around the centre, whatever the rectangle's size. With the
  // centre at 8, 8 the expanded one spans x 4 to 12 with its tip down at y 10; the collapsed one
  // spans y 4 to 12 with its tip at x 10.
  int cx = (rect->left + rect->right) / 2;
  int cy = (rect->top + rect->bottom) / 2;
  CDPoint pts[3];
  if (expanded) {
    pts[0] = MakeCDPoint(cy - 2, cx - 4);
    pts[1] = MakeCDPoint(cy - 2, cx + 4);
    pts[2] = MakeCDPoint(cy + 2, cx);
  } else {
    pts[0] = MakeCDPoint(cy - 4, cx - 2);
    pts[1] = MakeCDPoint(cy + 4, cx - 2);
    pts[2] = MakeCDPoint(cy, cx + 2);
  }
  FillPolygon(pts, 3, color);
  DrawPolygon(pts, 3, color);
}

TARVELLO_NS_END
