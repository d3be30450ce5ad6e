// The drawing context of one control, on cairo and pango.
//
// A context is made for one draw pass (or one query) around a control.
// BeginDraw takes the cairo context the pass draws into: the innermost
// off-screen target (CDrawTarget) when one is set, else the context the
// control's view is being drawn with. Outside BeginDraw/EndDraw, or when
// neither exists, drawing operations do nothing.
//
// Pixel rules (anti-aliasing off): FillRect covers [left, right) x
// [top, bottom); DrawRect is a one-pixel frame just inside the rectangle;
// DrawLine covers every pixel from one end point to the other, both included.
#pragma once

#include <cairo.h>
#include <gdk/gdk.h>

#include "core/FrameworkNamespace.h"
#include "ui/ControlDraw.h"

TARVELLO_NS_BEGIN

// Makes a cairo context the target of every MacControlDC::BeginDraw on this
// thread while the object lives (off-screen drawing, thumbnails, tests).
// Targets nest; the innermost wins.
class CDrawTarget {
 public:
  explicit CDrawTarget(cairo_t* cr);
  ~CDrawTarget();
  CDrawTarget(const CDrawTarget&) = delete;
  CDrawTarget& operator=(const CDrawTarget&) = delete;
  static cairo_t* Current();

 private:
  cairo_t* m_cr;
  CDrawTarget* m_outer;
};

// A rectangle as x, y, width, height.
struct CGRectD {
  double x;
  double y;
  double width;
  double height;
};

class MacControlDC : public ControlDraw {
 public:
  explicit MacControlDC(CGenericControl* control);
  ~MacControlDC() override;

  void* GetHandle() override;
  cairo_t* GetCairo() { return m_cr; }

  CDColor GetBackgroundColor() override;
  CDColor GetLightColor() override;
  CDColor GetShadowColor() override;
  CDColor GetBlackColor() override;
  CDColor GetRedColor() override;
  CDColor GetRGBColor(int r, int g, int b) override;

  void DrawLine(CDPoint* p1, CDPoint* p2, CDColor color) override;
  void DrawLineSmooth(CDPoint* p1, CDPoint* p2, CDColor color) override;
  void DrawRect(CDRect* rect, CDColor color) override;
  void DrawSelectRect(CDRect* rect, CDColor color) override;
  void DrawDashRect(CDRect* rect, CDColor color) override;
  void FillRect(CDRect* rect, CDColor color) override;
  void FillRect(CDRect* rect, CDColor color, int alpha) override;
  void DrawEllipse(CDRect* rect, CDColor color) override;
  void FillEllipse(CDRect* rect, CDColor color) override;
  void DrawImage(CDRect* rect, int imageId) override;
  void FillPolygon(CDPoint* points, int count, CDColor color) override;
  void DrawPolygon(CDPoint* points, int count, CDColor color) override;
  void DrawCurve(CDPoint* points, int count, CDColor color) override;
  void DrawLines(CDPoint* points, int count, CDColor color) override;
  void FillRectGradient(CDRect* rect, CDColor color1, CDColor color2, bool vertical) override;
  void DrawTextAlign(const UIChar* text, CDFont font, CDRect* rect, CDColor color, CDTextAlign align, bool shadow,
                     CDColor shadowColor, bool multiline, int unused) override;
  void DrawBitmap(const uint8_t* rgb, int width, int height, CDPoint* point, CDRect* rect) override;
  void BeginDraw() override;
  void EndDraw() override;
  void SetClipRect(CDRect* rect) override;
  void* CreateMemoryContext(CDRect* rect) override;
  void DestroyMemoryContext(void* layer) override;
  void BeginMemoryContext(void* layer) override;
  void EndMemoryContext(CDRect* src, CDRect* dst) override;
  // Draws a finished layer's source rectangle into the destination, as
  // EndMemoryContext does after drawing into it, without drawing into it.
  // A layer drawn reduced keeps a copy of that size for the next time.
  void DrawMemoryContext(void* layer, CDRect* src, CDRect* dst);
  // Makes, outside a paint, the reduced copy that DrawMemoryContext would
  // make for the same rectangles (nothing for a layer drawn magnified);
  // from a smaller rendering of the same content when one is given (its
  // rectangle smallerSrc showing what src shows), which is much quicker.
  static void PrepareMemoryContext(void* layer, CDRect* src, CDRect* dst, void* smaller = nullptr,
                                   CDRect* smallerSrc = nullptr);
  bool IsHIDPI() override;

  // Colour space of bitmaps drawn by colour-managed views; the context only
  // keeps it for them.
  void* GetColorSpace() { return m_colorSpace; }
  void** GetColorSpacePtr() { return &m_colorSpace; }
  void SetColorSpace(void* colorSpace) { m_colorSpace = colorSpace; }

  static CGRectD CDRectToCGRect(CDRect* rect);
  // Draws an image surface upright, scaled into the rectangle.
  void DrawImage(CDRect* rect, cairo_surface_t* image);
  // Translates the context by (h, v).
  void SetOffset(CDPoint* offset);
  void GetTextSize(const UIChar* text, CDFont font, int& width, int& height, bool multiline);
  // Measures through a temporary context; needs no graphics context.
  static void GetTextSize(CGenericControl* control, const UIChar* text, CDFont font, int& width, int& height,
                          bool multiline);
  // Draws when `width` and `height` are null and a rectangle is given;
  // otherwise measures: with `multiline` and *width > 0, the height of the
  // text wrapped at that width, else the single-line size.
  void DrawOrSizeTextAlign(int* width, int* height, const UIChar* text, CDFont font, CDRect* rect, CDColor color,
                           CDTextAlign align, bool shadow, CDColor shadowColor, bool multiline, int unused);

  // Pixel size and weight of a font code.
  static int FontSizeOfCode(CDFont font);
  static bool FontIsBold(CDFont font);
  static const char* FontFamily();

  CDRect* GetClipRect() { return &m_clipRect; }
  int GetDrawDepth() const { return m_depth; }

 private:
  void SetSourceColor(CDColor color, double alpha = 1.0);
  // The window of the control's view once it is realized, else null.
  GdkWindow* ViewWindow();
  bool Ready() const { return m_cr != nullptr; }

  CDRect m_clipRect;
  int m_depth;
  void* m_colorSpace;
  cairo_t* m_cr;
  cairo_t* m_savedCr;
  int m_savedDepth;
  cairo_surface_t* m_layer;
};

TARVELLO_NS_END
