/*
 * Carries out the toolkit's drawing calls with Cairo and Pango. The outermost BeginDraw picks the
 * cairo context, from the innermost CDrawTarget or else from the control's view, and the matching
 * EndDraw lets go of it; the draw methods in between use that shared context. BeginMemoryContext
 * swaps in the context of an off-screen layer until EndMemoryContext, which can draw the layer
 * scaled into the outer context. Reduced layers are cached as copies attached to the layer itself.
 * Drawing and measuring text go through one routine.
 */
#include "ui/MacControlDC.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ui/BundleResources.h"
#include "ui/GenericControl.h"
#include "ui/platform/ViewDrawContext.h"

TARVELLO_NS_BEGIN

namespace {

// Head of a chain of nested targets, one chain per thread; each target remembers the one it
// replaced.
thread_local CDrawTarget* tInnermostTarget = nullptr;

// Cairo stores 8-bit channels: c / 255 comes back as c exactly, also at the
// ends of gradients.
double Channel(int c8) { return c8 / 255.0; }

// Drawing and measuring share this one object, made on first use and kept, so that both lay text
// out with the same settings.
cairo_font_options_t* TextFontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    return o;
  }();
  return options;
}

// A reduced copy of an off-screen layer, made the first time the layer is
// drawn reduced to a size and kept with it until its content changes:
// repaints of a reduced preview blit small copies instead of filtering
// every full-size layer again.
struct ReducedCopy {
  // A reference owned by the copy and released in DestroyReducedCopy.
  cairo_surface_t* surface = nullptr;
  // The copy is reused only while source, width and height all match the request.
  CDRect source{0, 0, 0, 0};
  int width = 0;
  int height = 0;
};
// Cairo tells user data apart by the address of the key, so its content does not matter.
const cairo_user_data_key_t kReducedCopyKey{};

// Cairo calls this when the layer is destroyed or its entry under the key is replaced, so a copy
// does not outlive its layer.
void DestroyReducedCopy(void* data) {
  auto* copy = static_cast<ReducedCopy*>(data);
  if (copy->surface) cairo_surface_destroy(copy->surface);
  delete copy;
}

// The layer's copy reduced so that its source rectangle fills width x
// height; made (in `like`'s kind of surface) when missing or of another size,
// by drawing `from` (the layer, or a smaller rendering of the same content)
// scaled by zoom and moved by (ox, oy).
cairo_surface_t* ReducedCopyOf(cairo_surface_t* layer, cairo_surface_t* from, cairo_surface_t* like,
                               const CDRect& source, int width, int height, double ox, double oy, double zoomX,
                               double zoomY) {
  auto* copy = static_cast<ReducedCopy*>(cairo_surface_get_user_data(layer, &kReducedCopyKey));
  // A layer holds one copy at a time, and a request for another size replaces it. The surface
  // returned belongs to the layer; callers must not destroy it.
  if (copy && copy->source == source && copy->width == width && copy->height == height) return copy->surface;
  cairo_surface_t* surface = cairo_surface_create_similar(like, CAIRO_CONTENT_COLOR_ALPHA, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  // With the move set before the scale, ox and oy count in pixels of the copy: at zoom 0.5 and ox
  // 50, layer column 100 lands at 100 x 0.5 - 50 = 0.
  cairo_translate(cr, -ox, -oy);
  cairo_scale(cr, zoomX, zoomY);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // The filter reads beyond the edges: there it finds the edge pixels, not
  // transparency that would show as a seam between tiles.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  copy = new ReducedCopy{surface, source, width, height};
  // From here the layer owns the copy, and Cairo frees an older one. On failure the copy is freed
  // here, and the null result makes DrawMemoryContext draw the layer directly.
  if (cairo_surface_set_user_data(layer, &kReducedCopyKey, copy, DestroyReducedCopy) != CAIRO_STATUS_SUCCESS) {
    DestroyReducedCopy(copy);
    return nullptr;
  }
  return surface;
}

// The context text is measured in when no drawing context exists.
PangoContext* MeasureContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_font_options(c, TextFontOptions());
    return c;
  }();
  return context;
}

// The caller owns the layout and must unref it. Without a cairo context the layout is good for
// measuring only.
PangoLayout* MakeLayout(cairo_t* cr, const UIChar* text, CDFont font) {
  PangoLayout* layout;
  if (cr) {
    layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), TextFontOptions());
    // The layout was created before the font options were set on its context, so it has to be told
    // to lay out again.
    pango_layout_context_changed(layout);
  } else {
    layout = pango_layout_new(MeasureContext());
  }
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, MacControlDC::FontFamily());
  // An absolute size is in pixels times PANGO_SCALE, so code 4 passes 14 x 1024 = 14336. A size in
  // points would depend on the screen's resolution.
  pango_font_description_set_absolute_size(desc, MacControlDC::FontSizeOfCode(font) * PANGO_SCALE);
  pango_font_description_set_weight(desc, MacControlDC::FontIsBold(font) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  std::string utf8 = UITextToUTF8(text);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  return layout;
}

// Counts on the caller having set a line width of 1. The half-pixel inset keeps the stroke inside:
// for 10 to 20 the path runs from 10.5 to 19.5 and covers pixels 10 to 19.
void StrokeRectInside(cairo_t* cr, const CDRect& r) {
  int w = RectWidth(r), h = RectHeight(r);
  if (w <= 0 || h <= 0) return;
  // A single row or column has no inside to stroke around, so it is filled.
  if (w == 1 || h == 1) {
    cairo_rectangle(cr, r.left, r.top, w, h);
    cairo_fill(cr);
    return;
  }
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, w - 1, h - 1);
  cairo_stroke(cr);
}

// One end of a smooth-curve control point: two pixels along a slope, always
// forward in h.
void SlopeStep(double dh, double dv, double& sh, double& sv) {
  if (dh == 0 && dv == 0) {
    sh = sv = 0;
    return;
  }
  if (dh == 0) {
    sh = 0;
    sv = dv > 0 ? 2 : -2;
    return;
  }
  double s = dv / dh;
  // The larger part of the step is held to 2: a segment of (10, 5) has slope 0.5 and gives (2, 1),
  // one of (5, 20) has slope 4 and gives (0.5, 2).
  if (std::fabs(2 * s) <= 2) {
    sh = 2;
    sv = 2 * s;
  } else {
    sh = 2 / std::fabs(s);
    sv = s > 0 ? 2 : -2;
  }
}

}  // namespace

// Targets must end in the reverse order of their creation and on the same thread, as the
// destructor simply puts back the one found here.
CDrawTarget::CDrawTarget(cairo_t* cr) : m_cr(cr), m_outer(tInnermostTarget) { tInnermostTarget = this; }

CDrawTarget::~CDrawTarget() { tInnermostTarget = m_outer; }

cairo_t* CDrawTarget::Current() { return tInnermostTarget ? tInnermostTarget->m_cr : nullptr; }

MacControlDC::MacControlDC(CGenericControl* control)
    : ControlDraw(control),
      m_clipRect{0, 0, 0, 0},
      m_depth(0),
      m_colorSpace(nullptr),
      m_cr(nullptr),
      m_savedCr(nullptr),
      m_savedDepth(0),
      m_layer(nullptr) {}

MacControlDC::~MacControlDC() {
  // An open layer is closed first because that brings back the outer pass and its depth, which the
  // loop below then unwinds. With null rectangles nothing is drawn.
  if (m_layer) EndMemoryContext(nullptr, nullptr);
  // A pass left open (an early return between BeginDraw and EndDraw) must
  // not leave the view's context with an unbalanced save.
  while (m_depth > 0) EndDraw();
}

void* MacControlDC::GetHandle() { return m_cr; }

CDColor MacControlDC::GetBackgroundColor() { return 1; }
CDColor MacControlDC::GetLightColor() { return 0xCFCFCF; }
CDColor MacControlDC::GetShadowColor() { return 0x8F8F8F; }
CDColor MacControlDC::GetBlackColor() { return 0; }
CDColor MacControlDC::GetRedColor() { return 0x0000FF; }

CDColor MacControlDC::GetRGBColor(int r, int g, int b) {
  // Takes components of 0..65535 and keeps the high byte: 32768 becomes 128, 65535 becomes 255,
  // and 70000 is first clamped to 65535.
  auto hi = [](int c) { return (std::clamp(c, 0, 65535) >> 8) & 0xFF; };
  return MakeCDColor(hi(r), hi(g), hi(b));
}

// Needs a context: callers check Ready() first. Alpha runs from 0 to 1.
void MacControlDC::SetSourceColor(CDColor color, double alpha) {
  cairo_set_source_rgba(m_cr, Channel(CDColorRed(color)), Channel(CDColorGreen(color)), Channel(CDColorBlue(color)),
                        alpha);
}

void MacControlDC::BeginDraw() {
  // Only the outermost pass looks for a context; nested ones keep it and add a save. A CDrawTarget
  // goes before the view's own context.
  if (m_depth == 0) {
    m_cr = CDrawTarget::Current();
    if (!m_cr && m_control) {
      if (void* view = m_control->GetControlHandle())
        m_cr = static_cast<cairo_t*>(g_object_get_data(G_OBJECT(view), TARVELLO_VIEW_CAIRO_KEY));
    }
  }
  if (m_cr) cairo_save(m_cr);
  // Counted even when no context was found, so that BeginDraw and EndDraw still pair up.
  ++m_depth;
}

void MacControlDC::EndDraw() {
  if (m_depth == 0) return;
  --m_depth;
  // Also undoes a clip or an offset set since the matching BeginDraw.
  if (m_cr) cairo_restore(m_cr);
  // Dropping the pointer makes the next pass look the context up again instead of drawing into one
  // that may be gone.
  if (m_depth == 0) m_cr = nullptr;
}

void MacControlDC::DrawLine(CDPoint* p1, CDPoint* p2, CDColor color) {
  if (!Ready() || !p1 || !p2) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(m_cr, 1);
  // Square caps add half a pixel at each end, so a line from 10 to 14, drawn from 10.5 to 14.5,
  // covers both end pixels.
  cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
  SetSourceColor(color);
  cairo_move_to(m_cr, p1->h + 0.5, p1->v + 0.5);
  cairo_line_to(m_cr, p2->h + 0.5, p2->v + 0.5);
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::DrawLineSmooth(CDPoint* p1, CDPoint* p2, CDColor color) {
  if (!Ready() || !p1 || !p2) return;
  cairo_save(m_cr);
  cairo_set_line_width(m_cr, 1);
  SetSourceColor(color);
  // There is no half-pixel shift here: with no other transform, a horizontal line at 10 covers
  // half of row 9 and half of row 10.
  cairo_move_to(m_cr, p1->h, p1->v);
  cairo_line_to(m_cr, p2->h, p2->v);
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::DrawLines(CDPoint* points, int count, CDColor color) {
  if (!points) return;
  // The segments are stroked one by one, without joins; fewer than two points draw nothing.
  for (int i = 1; i < count; ++i) DrawLineSmooth(&points[i - 1], &points[i], color);
}

void MacControlDC::DrawRect(CDRect* rect, CDColor color) {
  if (!Ready() || !rect) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(m_cr, 1);
  cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
  SetSourceColor(color);
  StrokeRectInside(m_cr, *rect);
  cairo_restore(m_cr);
}

// Black goes down solid and white dashes go over it, 3 white to 4 black, so the frame shows on
// light and dark ground. The colour passed in is not used, which holds for DrawDashRect as well.
void MacControlDC::DrawSelectRect(CDRect* rect, CDColor) {
  if (!Ready() || !rect) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(m_cr, 1);
  SetSourceColor(GetBlackColor());
  StrokeRectInside(m_cr, *rect);
  const double dashes[] = {3, 4};
  cairo_set_dash(m_cr, dashes, 2, 0);
  SetSourceColor(GetRealWhiteColor());
  StrokeRectInside(m_cr, *rect);
  cairo_restore(m_cr);
}

void MacControlDC::DrawDashRect(CDRect* rect, CDColor color) { DrawSelectRect(rect, color); }

void MacControlDC::FillRect(CDRect* rect, CDColor color) { FillRect(rect, color, 255); }

void MacControlDC::FillRect(CDRect* rect, CDColor color, int alpha) {
  if (!Ready() || !rect || RectWidth(*rect) <= 0 || RectHeight(*rect) <= 0) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  // Alpha comes in as 0..255: 128 becomes about 0.5, and values outside are clamped.
  SetSourceColor(color, std::clamp(alpha, 0, 255) / 255.0);
  cairo_rectangle(m_cr, rect->left, rect->top, RectWidth(*rect), RectHeight(*rect));
  cairo_fill(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::DrawEllipse(CDRect* rect, CDColor color) {
  // A size of 1 would give a scale of 0 below, which Cairo cannot invert and which would put the
  // context into an error state.
  if (!Ready() || !rect || RectWidth(*rect) <= 1 || RectHeight(*rect) <= 1) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
  SetSourceColor(color);
  cairo_translate(m_cr, (rect->left + rect->right) / 2.0, (rect->top + rect->bottom) / 2.0);
  // The radius is half a pixel short so that the stroke stays inside: a width of 10 gives 4.5, and
  // half the line width brings it to 5.
  cairo_scale(m_cr, (RectWidth(*rect) - 1) / 2.0, (RectHeight(*rect) - 1) / 2.0);
  cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
  // The current path is not part of what Cairo saves and restores, so the arc is still there for
  // the stroke below.
  cairo_restore(m_cr);
  // The path was built under the ellipse's scale; the stroke is one device
  // pixel wide.
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(m_cr, 1);
  SetSourceColor(color);
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::FillEllipse(CDRect* rect, CDColor color) {
  if (!Ready() || !rect || RectWidth(*rect) <= 0 || RectHeight(*rect) <= 0) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
  SetSourceColor(color);
  cairo_translate(m_cr, (rect->left + rect->right) / 2.0, (rect->top + rect->bottom) / 2.0);
  // No half pixel is taken off here, since a fill has no line width to leave room for.
  cairo_scale(m_cr, RectWidth(*rect) / 2.0, RectHeight(*rect) / 2.0);
  cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::FillPolygon(CDPoint* points, int count, CDColor color) {
  if (!Ready() || !points || count < 3) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  SetSourceColor(color);
  cairo_move_to(m_cr, points[0].h + 0.5, points[0].v + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(m_cr, points[i].h + 0.5, points[i].v + 0.5);
  cairo_close_path(m_cr);
  cairo_fill(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::DrawPolygon(CDPoint* points, int count, CDColor color) {
  if (!Ready() || !points || count < 2) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(m_cr, 1);
  SetSourceColor(color);
  cairo_move_to(m_cr, points[0].h + 0.5, points[0].v + 0.5);
  for (int i = 1; i < count; ++i) cairo_line_to(m_cr, points[i].h + 0.5, points[i].v + 0.5);
  // The path is stroked open: no line runs from the last point to the first unless the caller
  // repeats that point.
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::DrawCurve(CDPoint* points, int count, CDColor color) {
  if (!Ready() || !points || count < 2) return;
  std::vector<double> h(count), v(count);
  for (int i = 0; i < count; ++i) {
    // The points come in twentieths of a pixel: 205 is 10.25.
    h[i] = points[i].h / 20.0;
    v[i] = points[i].v / 20.0;
  }
  cairo_save(m_cr);
  cairo_set_line_width(m_cr, 1);
  SetSourceColor(color);
  cairo_move_to(m_cr, h[0], v[0]);
  for (int i = 1; i < count; ++i) {
    double c1h = h[i - 1], c1v = v[i - 1];
    // The curve leaves a point along the slope of the segment before it: after (0, 0) and (10, 5)
    // the step is (2, 1), so the control point is (12, 6). The first point has no such segment and
    // is its own control point.
    if (i >= 2) {
      double sh, sv;
      SlopeStep(h[i - 1] - h[i - 2], v[i - 1] - v[i - 2], sh, sv);
      c1h += sh;
      c1v += sv;
    }
    double c2h = h[i], c2v = v[i];
    // The curve arrives along the slope of the segment after it: if (20, 5) follows (10, 5), the
    // control point is (8, 5). The last point is its own control point.
    if (i + 1 < count) {
      double sh, sv;
      SlopeStep(h[i + 1] - h[i], v[i + 1] - v[i], sh, sv);
      c2h -= sh;
      c2v -= sv;
    }
    cairo_curve_to(m_cr, c1h, c1v, c2h, c2v, h[i], v[i]);
  }
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::FillRectGradient(CDRect* rect, CDColor color1, CDColor color2, bool vertical) {
  if (!Ready() || !rect) return;
  int w = RectWidth(*rect), h = RectHeight(*rect);
  if (w <= 0 || h <= 0) return;
  cairo_pattern_t* pattern;
  // The first and the last pixel row (column) show the two colours exactly.
  if (vertical)
    pattern = cairo_pattern_create_linear(0, rect->top + 0.5, 0, rect->bottom - 0.5);
  else
    pattern = cairo_pattern_create_linear(rect->left + 0.5, 0, rect->right - 0.5, 0);
  // A vertical gradient runs from color1 at the top to color2 at the bottom, a horizontal one from
  // color2 at the left to color1 at the right.
  CDColor start = vertical ? color1 : color2;
  CDColor end = vertical ? color2 : color1;
  cairo_pattern_add_color_stop_rgb(pattern, 0, Channel(CDColorRed(start)), Channel(CDColorGreen(start)),
                                   Channel(CDColorBlue(start)));
  cairo_pattern_add_color_stop_rgb(pattern, 1, Channel(CDColorRed(end)), Channel(CDColorGreen(end)),
                                   Channel(CDColorBlue(end)));
  // The colour stops lie half a pixel inside the rectangle; padding carries the end colours out to
  // its edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source(m_cr, pattern);
  cairo_rectangle(m_cr, rect->left, rect->top, w, h);
  cairo_fill(m_cr);
  cairo_restore(m_cr);
  cairo_pattern_destroy(pattern);
}

CGRectD MacControlDC::CDRectToCGRect(CDRect* rect) {
  if (!rect) return CGRectD{0, 0, 0, 0};
  return CGRectD{static_cast<double>(rect->left), static_cast<double>(rect->top),
                 static_cast<double>(RectWidth(*rect)), static_cast<double>(RectHeight(*rect))};
}

void MacControlDC::DrawImage(CDRect* rect, int imageId) {
  if (!Ready() || !rect) return;
  int id = GetThemeImageResourceID(imageId);
  if (id == 0) return;
  char name[32];
  snprintf(name, sizeof name, "image%d.png", id);
  cairo_surface_t* image = GetBundleImage(name);
  if (!image) return;
  int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
  int rw = RectWidth(*rect), rh = RectHeight(*rect);
  CDRect dest = *rect;
  // Smaller than the rectangle: own size, centred; larger: squeezed in.
  if (iw < rw) {
    dest.left = static_cast<int16_t>(rect->left + (rw - iw) / 2);
    dest.right = static_cast<int16_t>(dest.left + iw);
  }
  // Each axis is judged alone, so a wide, low image is squeezed across and centred down. A height
  // of 16 in 21 moves the top by 5 / 2 = 2.
  if (ih < rh) {
    dest.top = static_cast<int16_t>(rect->top + (rh - ih) / 2);
    dest.bottom = static_cast<int16_t>(dest.top + ih);
  }
  DrawImage(&dest, image);
  cairo_surface_destroy(image);
}

void MacControlDC::DrawImage(CDRect* rect, cairo_surface_t* image) {
  if (!Ready() || !rect || !image) return;
  int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
  int rw = RectWidth(*rect), rh = RectHeight(*rect);
  if (iw <= 0 || ih <= 0 || rw <= 0 || rh <= 0) return;
  cairo_save(m_cr);
  cairo_rectangle(m_cr, rect->left, rect->top, rw, rh);
  cairo_clip(m_cr);
  cairo_translate(m_cr, rect->left, rect->top);
  // The axes scale separately, so the image fills the rectangle without keeping its proportions.
  cairo_scale(m_cr, static_cast<double>(rw) / iw, static_cast<double>(rh) / ih);
  cairo_set_source_surface(m_cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
}

// Expects rows of three bytes per pixel in the order red, green, blue with no padding between
// rows. The last rectangle is not used.
void MacControlDC::DrawBitmap(const uint8_t* rgb, int width, int height, CDPoint* point, CDRect*) {
  if (!Ready() || !rgb || !point || width <= 0 || height <= 0) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Cairo's RGB24 uses 32 bits per pixel and its own row stride, so each pixel is repacked: 255,
  // 128, 0 becomes 0xFF8000.
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
    uint32_t* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = (static_cast<uint32_t>(src[0]) << 16) | (static_cast<uint32_t>(src[1]) << 8) | src[2];
  }
  // Cairo has to be told that the pixels were written behind its back, or it may draw from an
  // older state.
  cairo_surface_mark_dirty(surface);
  cairo_save(m_cr);
  cairo_set_source_surface(m_cr, surface, point->h, point->v);
  cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(m_cr, point->h, point->v, width, height);
  cairo_fill(m_cr);
  cairo_restore(m_cr);
  cairo_surface_destroy(surface);
}

void MacControlDC::SetClipRect(CDRect* rect) {
  if (!rect) return;
  // Remembered even when there is no context to clip.
  m_clipRect = *rect;
  if (!Ready()) return;
  cairo_rectangle(m_cr, rect->left, rect->top, std::max(0, RectWidth(*rect)), std::max(0, RectHeight(*rect)));
  // Cairo intersects this with the clip in force, so a second call can only narrow it; the
  // matching EndDraw brings the old clip back.
  cairo_clip(m_cr);
}

void MacControlDC::SetOffset(CDPoint* offset) {
  // Offsets add up within a pass, and later coordinates, clip rectangles included, count from the
  // new origin.
  if (Ready() && offset) cairo_translate(m_cr, offset->h, offset->v);
}

void* MacControlDC::CreateMemoryContext(CDRect* rect) {
  if (!rect) return nullptr;
  // An empty rectangle still gives a layer of 1 x 1. The caller owns the layer and frees it with
  // DestroyMemoryContext.
  int w = std::max(1, RectWidth(*rect)), h = std::max(1, RectHeight(*rect));
  cairo_surface_t* layer = nullptr;
  if (m_cr) {
    layer = cairo_surface_create_similar(cairo_get_target(m_cr), CAIRO_CONTENT_COLOR_ALPHA, w, h);
  } else if (GdkWindow* window = ViewWindow()) {
    // Outside a draw pass: a layer of the kind the view's window draws.
    layer = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, w, h);
  } else {
    // Without a context or a realized view there is nothing to match, so a plain image serves.
    layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  if (cairo_surface_status(layer) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(layer);
    return nullptr;
  }
  return layer;
}

void MacControlDC::DestroyMemoryContext(void* layer) {
  if (layer) cairo_surface_destroy(static_cast<cairo_surface_t*>(layer));
}

void MacControlDC::BeginMemoryContext(void* layer) {
  // One layer at a time: a second call before EndMemoryContext changes nothing.
  if (!layer || m_layer) return;
  m_layer = static_cast<cairo_surface_t*>(layer);
  m_savedCr = m_cr;
  m_cr = cairo_create(m_layer);
  // Drawing into the layer is a pass of its own: a BeginDraw inside it,
  // also outside any other pass, draws into the layer.
  m_savedDepth = m_depth;
  // Starting at 1 keeps a nested EndDraw from reaching 0, where it would drop the layer's context.
  m_depth = 1;
}

void MacControlDC::EndMemoryContext(CDRect* src, CDRect* dst) {
  if (!m_layer) return;
  cairo_destroy(m_cr);
  m_cr = m_savedCr;
  m_depth = m_savedDepth;
  cairo_surface_t* layer = m_layer;
  // Has to be cleared before the call below, as DrawMemoryContext refuses to draw while a layer is
  // open.
  m_layer = nullptr;
  m_savedCr = nullptr;
  // The layer was drawn into: a reduced copy of its old content is stale.
  cairo_surface_set_user_data(layer, &kReducedCopyKey, nullptr, nullptr);
  // The layer is not destroyed and can be drawn again later; null rectangles leave it undrawn for
  // now.
  DrawMemoryContext(layer, src, dst);
}

namespace {

// Where a layer's source rectangle lands in a destination: the layer is
// drawn scaled by zoom and moved by (ox, oy) from the destination's corner.
struct LayerPlacement {
  double ox = 0, oy = 0, zoomX = 1, zoomY = 1, width = 0, height = 0;
  // Natural size counts as magnified, so an unscaled layer is drawn without a copy. One axis below
  // 1 is enough to make it a reduction.
  bool Magnified() const { return zoomX >= 1 && zoomY >= 1; }
};

bool PlaceLayer(cairo_surface_t* layer, const CDRect& src, const CDRect& dst, LayerPlacement& out) {
  const double srcW = RectWidth(src), srcH = RectHeight(src);
  out.width = RectWidth(dst);
  out.height = RectHeight(dst);
  // An empty source or destination has nothing to show (and no scale).
  if (srcW <= 0 || srcH <= 0 || out.width <= 0 || out.height <= 0) return false;
  // The source's left edge in destination pixels: 100 in a source 200 wide, shown 50 wide, is 25.
  out.ox = src.left * out.width / srcW;
  out.oy = src.top * out.height / srcH;
  // The layer's size in pixels of the drawing: a layer made for a
  // high-resolution target holds more device pixels than that.
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(layer, &scaleX, &scaleY);
  double layerW = cairo_image_surface_get_width(layer) / scaleX, layerH = cairo_image_surface_get_height(layer) / scaleY;
  // The width and height calls above work only for image surfaces; for other kinds the clip of a
  // fresh context gives the size.
  if (cairo_surface_get_type(layer) != CAIRO_SURFACE_TYPE_IMAGE) {
    double x1, y1, x2, y2;
    cairo_t* probe = cairo_create(layer);
    cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
    cairo_destroy(probe);
    layerW = x2 - x1;
    layerH = y2 - y1;
  }
  if (layerW <= 0 || layerH <= 0) return false;
  // A layer 300 wide whose source runs from 100 to 300 and is shown 50 wide has ox 25, so the zoom
  // is 75 / 300 = 0.25. That equals 50 / 200 because the source reaches the layer's right edge.
  out.zoomX = (out.width + out.ox) / layerW;
  out.zoomY = (out.height + out.oy) / layerH;
  return true;
}

}  // namespace

void MacControlDC::DrawMemoryContext(void* memoryContext, CDRect* src, CDRect* dst) {
  auto* layer = static_cast<cairo_surface_t*>(memoryContext);
  if (!layer || m_layer || !Ready() || !src || !dst) return;
  LayerPlacement at;
  if (!PlaceLayer(layer, *src, *dst, at)) return;
  cairo_save(m_cr);
  cairo_rectangle(m_cr, dst->left, dst->top, at.width, at.height);
  cairo_clip(m_cr);
  // A magnified layer shows its pixels as blocks (a zoomed-in image must
  // show its pixels, not a blur of them); a reduced one is filtered once
  // into a copy of the destination's size.
  const bool magnified = at.Magnified();
  cairo_surface_t* reduced =
      magnified ? nullptr
                : ReducedCopyOf(layer, layer, cairo_get_target(m_cr), *src, static_cast<int>(at.width),
                                static_cast<int>(at.height), at.ox, at.oy, at.zoomX, at.zoomY);
  // The copy already begins at the source's corner, so it needs no offset or scale. The other
  // branch serves magnified layers and a copy that could not be made.
  if (reduced) {
    cairo_set_source_surface(m_cr, reduced, dst->left, dst->top);
  } else {
    cairo_translate(m_cr, dst->left - at.ox, dst->top - at.oy);
    cairo_scale(m_cr, at.zoomX, at.zoomY);
    cairo_set_source_surface(m_cr, layer, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), magnified ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  }
  cairo_paint(m_cr);
  cairo_restore(m_cr);
}

void MacControlDC::PrepareMemoryContext(void* memoryContext, CDRect* src, CDRect* dst, void* smaller,
                                        CDRect* smallerSrc) {
  auto* layer = static_cast<cairo_surface_t*>(memoryContext);
  LayerPlacement at;
  // Makes the reduced copy ahead of time, so that a later DrawMemoryContext with the same source
  // and size finds it. A magnified layer uses no copy.
  if (!layer || !src || !dst || !PlaceLayer(layer, *src, *dst, at) || at.Magnified()) return;
  auto* from = static_cast<cairo_surface_t*>(smaller);
  LayerPlacement fromAt;
  // Reading from a smaller rendering means fewer pixels to filter. It has a placement of its own
  // because its zoom differs, while the copy is still filed under the layer's source and size.
  // Without a usable one the layer itself is read.
  if (!from || !smallerSrc || !PlaceLayer(from, *smallerSrc, *dst, fromAt)) {
    from = layer;
    fromAt = at;
  }
  ReducedCopyOf(layer, from, layer, *src, static_cast<int>(at.width), static_cast<int>(at.height), fromAt.ox,
                fromAt.oy, fromAt.zoomX, fromAt.zoomY);
}

GdkWindow* MacControlDC::ViewWindow() {
  void* view = m_control ? m_control->GetControlHandle() : nullptr;
  // A widget has no window before it is realized; CreateMemoryContext then falls back to a plain
  // image.
  if (!view || !GTK_IS_WIDGET(view) || !gtk_widget_get_realized(GTK_WIDGET(view))) return nullptr;
  return gtk_widget_get_window(GTK_WIDGET(view));
}

bool MacControlDC::IsHIDPI() {
  if (!m_control) return false;
  void* view = m_control->GetControlHandle();
  return view && GTK_IS_WIDGET(view) && gtk_widget_get_scale_factor(GTK_WIDGET(view)) > 1;
}

// Sizes are in pixels; a code not listed gets 12.
int MacControlDC::FontSizeOfCode(CDFont font) {
  switch (font) {
    case 3: return 12;
    case 4: return 14;
    case 6: return 14;
    case 7:
    case 8:
    case 9: return 11;
    default: return 12;
  }
}

bool MacControlDC::FontIsBold(CDFont font) { return font == 3 || font == 6 || font == 9; }

const char* MacControlDC::FontFamily() { return "Sans"; }

void MacControlDC::DrawTextAlign(const UIChar* text, CDFont font, CDRect* rect, CDColor color, CDTextAlign align,
                                 bool shadow, CDColor shadowColor, bool multiline, int unused) {
  DrawOrSizeTextAlign(nullptr, nullptr, text, font, rect, color, align, shadow, shadowColor, multiline, unused);
}

void MacControlDC::GetTextSize(const UIChar* text, CDFont font, int& width, int& height, bool multiline) {
  DrawOrSizeTextAlign(&width, &height, text, font, nullptr, 0, 0, false, 0, multiline, 0);
}

void MacControlDC::GetTextSize(CGenericControl* control, const UIChar* text, CDFont font, int& width, int& height,
                               bool multiline) {
  MacControlDC dc(control);
  dc.GetTextSize(text, font, width, height, multiline);
}

void MacControlDC::DrawOrSizeTextAlign(int* width, int* height, const UIChar* text, CDFont font, CDRect* rect,
                                       CDColor color, CDTextAlign align, bool shadow, CDColor shadowColor,
                                       bool multiline, int) {
  // Measuring needs no context and no rectangle. A draw request without a context also takes this
  // branch, and with both outputs null it has no effect.
  bool drawing = Ready() && rect && !width && !height;
  if (!drawing) {
    PangoLayout* layout = MakeLayout(nullptr, text, font);
    // For wrapped text the width is also an input: 120 on entry wraps at 120 pixels, and on return
    // it holds the width the text really takes.
    if (multiline && width && *width > 0) {
      pango_layout_set_width(layout, *width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    g_object_unref(layout);
    return;
  }
  int rw = RectWidth(*rect), rh = RectHeight(*rect);
  if (rw <= 0 || rh <= 0) return;
  PangoLayout* layout = MakeLayout(m_cr, text, font);
  if (multiline) {
    pango_layout_set_width(layout, rw * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Pango aligns wrapped lines within the layout's width, so the layout itself starts at the
    // rectangle's top left corner.
    pango_layout_set_alignment(layout, align == TEXT_ALIGN_CENTER  ? PANGO_ALIGN_CENTER
                                       : align == TEXT_ALIGN_RIGHT ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT);
  }
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  double x = rect->left, y = rect->top;
  if (!multiline) {
    if (align == TEXT_ALIGN_CENTER)
      x = rect->left + (rw - tw) / 2;
    else if (align == TEXT_ALIGN_RIGHT)
      x = rect->right - tw;
    // Text taller than the rectangle starts at its top instead of above it: height 10 with text of
    // 16 would give -3. The clip then cuts only the lower part.
    y = std::max<double>(rect->top, rect->top + (rh - th) / 2);
  }
  cairo_save(m_cr);
  cairo_rectangle(m_cr, rect->left, rect->top, rw, rh);
  cairo_clip(m_cr);
  // The shadow goes down first so that the text lies over it. It is 1.5 pixels off for sizes above
  // 11, such as code 4, and 1 pixel for codes 7 to 9.
  if (shadow) {
    double offset = FontSizeOfCode(font) > 11 ? 1.5 : 1.0;
    SetSourceColor(shadowColor);
    cairo_move_to(m_cr, x + offset, y + offset);
    pango_cairo_show_layout(m_cr, layout);
  }
  SetSourceColor(color);
  cairo_move_to(m_cr, x, y);
  pango_cairo_show_layout(m_cr, layout);
  cairo_restore(m_cr);
  g_object_unref(layout);
}

TARVELLO_NS_END
