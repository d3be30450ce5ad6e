// The theme tables, the colour arithmetic and the pixel geometry of the
// drawing context, drawn into image surfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <vector>

#include "UITestSupport.h"
#include "ui/FilterParamGroup.h"
#include "ui/MacControlDC.h"

using namespace uitest;

namespace {

CDColor Grey(int v) { return MakeCDColor(v, v, v); }

MacControlDC MakeDC(int theme, int lightness = 0) {
  MacControlDC dc(nullptr);
  dc.SetColorTheme(theme);
  dc.SetPrefBlackThemeLight(lightness);
  return dc;
}

struct ThemeRowCase {
  const char* name;
  CDColor (ControlDraw::*get)();
  CDColor dark;
  CDColor light;
};

class ThemeColors : public ::testing::TestWithParam<ThemeRowCase> {};

TEST_P(ThemeColors, BothThemes) {
  const ThemeRowCase& c = GetParam();
  MacControlDC dark = MakeDC(0, 100), light = MakeDC(1);
  EXPECT_EQ((dark.*c.get)(), c.dark) << c.name;
  EXPECT_EQ((light.*c.get)(), c.light) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThemeColors,
    ::testing::Values(ThemeRowCase{"dialog", &ControlDraw::GetDialogColor, Grey(0), Grey(231)},
                      ThemeRowCase{"text", &ControlDraw::GetTextColor, Grey(231), Grey(0)},
                      ThemeRowCase{"shadow", &ControlDraw::GetTextShadowColor, Grey(32), Grey(224)},
                      ThemeRowCase{"inactive", &ControlDraw::GetInactiveTextColor, Grey(144), Grey(103)},
                      ThemeRowCase{"scroll", &ControlDraw::GetScrollBgColor, Grey(224), Grey(240)},
                      ThemeRowCase{"tab", &ControlDraw::GetTabBgColor, Grey(135), Grey(240)},
                      ThemeRowCase{"face", &ControlDraw::Get3DFaceColor, Grey(80), Grey(208)},
                      ThemeRowCase{"darkFace", &ControlDraw::Get3DDarkFaceColor, Grey(48), Grey(192)},
                      ThemeRowCase{"lightFace", &ControlDraw::Get3DLightFaceColor, Grey(96), Grey(224)},
                      ThemeRowCase{"3dDark", &ControlDraw::Get3DDarkColor, Grey(64), Grey(160)},
                      ThemeRowCase{"3dLight", &ControlDraw::Get3DLightColor, Grey(128), Grey(224)},
                      ThemeRowCase{"darkBorder", &ControlDraw::Get3DDarkBorderColor, Grey(16), Grey(48)},
                      ThemeRowCase{"3dShadow", &ControlDraw::Get3DShadowColor, Grey(71), Grey(71)}));

TEST(ThemeColors, OutsideTheTableIsBlack) {
  for (int theme : {0, 1}) {
    MacControlDC dc = MakeDC(theme);
    EXPECT_EQ(dc.GetThemeColor(13), 0u);
    EXPECT_EQ(dc.GetThemeColor(-1), 0u);
    EXPECT_EQ(dc.GetThemeColor(1000), 0u);
  }
}

TEST(ThemeColors, DarkThemeTextAndWhiteFollowTheLightness) {
  struct Case {
    int lightness;
    int text;
    int white;
  };
  for (Case c : {Case{0, 173, 191}, Case{50, 202, 223}, Case{100, 231, 255}}) {
    MacControlDC dc = MakeDC(0, c.lightness);
    EXPECT_EQ(dc.GetTextColor(), Grey(c.text)) << c.lightness;
    EXPECT_EQ(dc.GetWhiteColor(), Grey(c.white)) << c.lightness;
  }
  MacControlDC light = MakeDC(1, 0);
  EXPECT_EQ(light.GetWhiteColor(), Grey(255));
  EXPECT_EQ(light.GetRealWhiteColor(), Grey(255));
}

TEST(ThemeColors, BackgroundPreferencesArePercentGreys) {
  MacControlDC dc = MakeDC(0);
  dc.SetPrefPreviewBgColor(100);
  dc.SetPrefThumbBgColor(50);
  EXPECT_EQ(dc.GetPreviewBgColor(), Grey(255));
  EXPECT_EQ(dc.GetThumbBgColor(), Grey(127));
}

TEST(ColorArithmetic, DarkenLightenCombine) {
  MacControlDC dc = MakeDC(0);
  EXPECT_EQ(dc.Darken3DColor(Grey(16)), Grey(0));
  EXPECT_EQ(dc.Darken3DColor(Grey(15)), Grey(0));
  EXPECT_EQ(dc.Darken3DColor(Grey(255)), Grey(209));
  EXPECT_EQ(dc.Lighten3DColor(Grey(216)), Grey(255));
  EXPECT_EQ(dc.Lighten3DColor(Grey(0)), Grey(14));
  EXPECT_EQ(dc.Lighten3DColor(MakeCDColor(0, 100, 215)), MakeCDColor(14, 126, 255));
  EXPECT_EQ(dc.Combine3DColors(Grey(200), Grey(100), 0.5f), Grey(150));
  EXPECT_EQ(dc.Combine3DColors(MakeCDColor(255, 0, 0), MakeCDColor(0, 0, 255), 1.0f), MakeCDColor(255, 0, 0));
  EXPECT_EQ(dc.GetRGBColor(0xFF00, 0x8000, 0x00FF), MakeCDColor(255, 128, 0));
}

TEST(ThemeImages, MapToTheCurrentTheme) {
  struct Case {
    int id;
    int dark;
    int light;
  };
  for (Case c : {Case{11001, 10001, 11001}, Case{10001, 10001, 11001}, Case{12008, 2008, 12008},
                 Case{601, 601, 10601}, Case{10203, 203, 10203}, Case{10003, 10003, 11003}, Case{4242, 4242, 4242},
                 Case{0, 0, 0}}) {
    EXPECT_EQ(MakeDC(0).GetThemeImageResourceID(c.id), c.dark) << c.id;
    EXPECT_EQ(MakeDC(1).GetThemeImageResourceID(c.id), c.light) << c.id;
  }
}

TEST(Fonts, CodesGiveSizeAndWeight) {
  struct Case {
    int code;
    int size;
    bool bold;
  };
  for (Case c : {Case{3, 12, true}, Case{4, 14, false}, Case{6, 14, true}, Case{7, 11, false}, Case{8, 11, false},
                 Case{9, 11, true}, Case{5, 12, false}, Case{0, 12, false}}) {
    EXPECT_EQ(MacControlDC::FontSizeOfCode(c.code), c.size) << c.code;
    EXPECT_EQ(MacControlDC::FontIsBold(c.code), c.bold) << c.code;
  }
}

// A context draws only between BeginDraw and EndDraw, into the innermost target.
class Pixels : public ::testing::Test {
 protected:
  static constexpr CDColor kBg = 0x00FF00FF;
  CCanvas canvas{40, 40, kBg};
  MacControlDC dc{nullptr};
  void SetUp() override { dc.BeginDraw(); }
  void TearDown() override { dc.EndDraw(); }
};

TEST_F(Pixels, FillRectCoversRightAndBottomExclusive) {
  CDRect r = MakeCDRect(5, 10, 15, 30);
  dc.FillRect(&r, Grey(1));
  EXPECT_EQ(CountDiffering(canvas.Surface(), 10, 5, 30, 15, Grey(1)), 0);
  EXPECT_EQ(canvas.Pixel(30, 5), kBg);
  EXPECT_EQ(canvas.Pixel(10, 15), kBg);
  EXPECT_EQ(canvas.Pixel(9, 5), kBg);
}

TEST_F(Pixels, DrawRectIsAOnePixelFrameInside) {
  CDRect r = MakeCDRect(5, 10, 15, 30);
  dc.DrawRect(&r, Grey(2));
  for (int x = 10; x < 30; ++x) {
    EXPECT_EQ(canvas.Pixel(x, 5), Grey(2)) << x;
    EXPECT_EQ(canvas.Pixel(x, 14), Grey(2)) << x;
  }
  for (int y = 5; y < 15; ++y) {
    EXPECT_EQ(canvas.Pixel(10, y), Grey(2)) << y;
    EXPECT_EQ(canvas.Pixel(29, y), Grey(2)) << y;
  }
  EXPECT_EQ(CountDiffering(canvas.Surface(), 11, 6, 29, 14, kBg), 0);
  EXPECT_EQ(canvas.Pixel(30, 5), kBg);
  EXPECT_EQ(canvas.Pixel(10, 15), kBg);
}

TEST_F(Pixels, DrawLineCoversBothEndPoints) {
  CDPoint a = MakeCDPoint(7, 3), b = MakeCDPoint(7, 12);
  dc.DrawLine(&a, &b, Grey(3));
  EXPECT_EQ(CountDiffering(canvas.Surface(), 3, 7, 13, 8, Grey(3)), 0);
  EXPECT_EQ(canvas.Pixel(2, 7), kBg);
  EXPECT_EQ(canvas.Pixel(13, 7), kBg);
  EXPECT_EQ(canvas.Pixel(5, 6), kBg);
  EXPECT_EQ(canvas.Pixel(5, 8), kBg);
  CDPoint c = MakeCDPoint(20, 30), d = MakeCDPoint(25, 30);
  dc.DrawLine(&c, &d, Grey(4));
  EXPECT_EQ(CountDiffering(canvas.Surface(), 30, 20, 31, 26, Grey(4)), 0);
}

TEST_F(Pixels, VerticalGradientShowsBothColoursExactly) {
  CDRect r = MakeCDRect(2, 2, 22, 12);
  dc.FillRectGradient(&r, Grey(255), Grey(0), true);
  EXPECT_EQ(canvas.Pixel(5, 2), Grey(255));
  EXPECT_EQ(canvas.Pixel(5, 21), Grey(0));
  int middle = CDColorRed(canvas.Pixel(5, 12));
  EXPECT_GT(middle, 100);
  EXPECT_LT(middle, 155);
  CDRect h = MakeCDRect(30, 2, 36, 32);
  dc.FillRectGradient(&h, Grey(200), Grey(10), false);
  EXPECT_EQ(canvas.Pixel(2, 31), Grey(10));
  EXPECT_EQ(canvas.Pixel(31, 31), Grey(200));
}

TEST_F(Pixels, ClipRectLimitsLaterDrawing) {
  CDRect clip = MakeCDRect(0, 0, 10, 10), all = MakeCDRect(0, 0, 40, 40);
  dc.BeginDraw();
  dc.SetClipRect(&clip);
  dc.FillRect(&all, Grey(9));
  dc.EndDraw();
  EXPECT_EQ(canvas.Pixel(5, 5), Grey(9));
  EXPECT_EQ(canvas.Pixel(15, 5), kBg);
  // The clip ended with its BeginDraw level.
  dc.FillRect(&all, Grey(8));
  EXPECT_EQ(canvas.Pixel(15, 5), Grey(8));
}

TEST_F(Pixels, ZeroSizedMemoryContextSourceDrawsNothing) {
  CDRect layerRect = MakeCDRect(0, 0, 10, 10);
  void* layer = dc.CreateMemoryContext(&layerRect);
  ASSERT_NE(layer, nullptr);
  for (CDRect src : {MakeCDRect(0, 0, 0, 10), MakeCDRect(0, 0, 10, 0), MakeCDRect(5, 5, 5, 5)}) {
    dc.BeginMemoryContext(layer);
    dc.FillRect(&layerRect, Grey(5));
    CDRect dst = MakeCDRect(0, 0, 20, 20);
    dc.EndMemoryContext(&src, &dst);
    EXPECT_EQ(canvas.Pixel(3, 3), kBg);
  }
  // A proper source is scaled into the destination.
  dc.BeginMemoryContext(layer);
  dc.FillRect(&layerRect, Grey(5));
  CDRect src = layerRect, dst = MakeCDRect(10, 10, 30, 30);
  dc.EndMemoryContext(&src, &dst);
  EXPECT_EQ(canvas.Pixel(20, 20), Grey(5));
  EXPECT_EQ(canvas.Pixel(5, 5), kBg);
  dc.DestroyMemoryContext(layer);
}

// On a high-resolution target (two device pixels per pixel) a layer has
// twice the pixels of its rectangle; it still fills its whole destination.
TEST(MemoryContexts, OnAHighResolutionTargetTheLayerFillsItsDestination) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_surface_set_device_scale(surface, 2, 2);
  cairo_t* cr = cairo_create(surface);
  {
    CDrawTarget target(cr);
    MacControlDC dc(nullptr);
    dc.BeginDraw();
    CDRect rect = MakeCDRect(0, 0, 10, 10);
    void* layer = dc.CreateMemoryContext(&rect);
    ASSERT_NE(layer, nullptr);
    dc.BeginMemoryContext(layer);
    dc.FillRect(&rect, Grey(5));
    CDRect dst = MakeCDRect(5, 5, 15, 15);
    dc.EndMemoryContext(&rect, &dst);
    dc.DestroyMemoryContext(layer);
    dc.EndDraw();
  }
  cairo_destroy(cr);
  // The destination is device pixels 10 to 29 on both axes.
  EXPECT_EQ(CountDiffering(surface, 10, 10, 30, 30, Grey(5)), 0);
  EXPECT_EQ(CountDiffering(surface, 30, 30, 40, 40, 0), 0);
  cairo_surface_destroy(surface);
}

// A layer drawn magnified shows each of its pixels as a uniform block.
TEST_F(Pixels, AMagnifiedLayerShowsItsPixelsAsBlocks) {
  CDRect layerRect = MakeCDRect(0, 0, 2, 2);
  void* layer = dc.CreateMemoryContext(&layerRect);
  ASSERT_NE(layer, nullptr);
  dc.BeginMemoryContext(layer);
  const CDColor colours[2][2] = {{Grey(1), Grey(3)}, {Grey(5), Grey(7)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      CDRect px = MakeCDRect(y, x, y + 1, x + 1);
      dc.FillRect(&px, colours[y][x]);
    }
  CDRect dst = MakeCDRect(0, 0, 16, 16);
  dc.EndMemoryContext(&layerRect, &dst);
  dc.DestroyMemoryContext(layer);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(CountDiffering(canvas.Surface(), x * 8, y * 8, x * 8 + 8, y * 8 + 8, colours[y][x]), 0) << x << "," << y;
}

// A layer drawn reduced again shows the same, and once it is drawn into
// anew, its new content.
TEST_F(Pixels, AReducedLayerIsDrawnFromItsLatestContent) {
  CDRect layerRect = MakeCDRect(0, 0, 20, 20);
  void* layer = dc.CreateMemoryContext(&layerRect);
  ASSERT_NE(layer, nullptr);
  CDRect half = MakeCDRect(5, 5, 15, 15);
  for (CDColor colour : {Grey(40), Grey(200)}) {
    dc.BeginMemoryContext(layer);
    dc.FillRect(&layerRect, colour);
    dc.EndMemoryContext(&layerRect, &half);
    EXPECT_EQ(CountDiffering(canvas.Surface(), 5, 5, 15, 15, colour), 0);
    CDRect elsewhere = MakeCDRect(25, 25, 35, 35);
    dc.DrawMemoryContext(layer, &layerRect, &elsewhere);
    EXPECT_EQ(CountDiffering(canvas.Surface(), 25, 25, 35, 35, colour), 0);
  }
  // A part of the layer, reduced, lands in its destination only.
  CDRect part = MakeCDRect(10, 10, 20, 20), into = MakeCDRect(0, 30, 5, 35);
  dc.DrawMemoryContext(layer, &part, &into);
  EXPECT_EQ(CountDiffering(canvas.Surface(), 30, 0, 35, 5, Grey(200)), 0);
  EXPECT_EQ(canvas.Pixel(36, 2), kBg);
  dc.DestroyMemoryContext(layer);
}

// A reduced copy made ahead (here from a smaller layer of another grey, to
// tell them apart) is what the paint then shows; drawing into the layer
// again drops it.
TEST_F(Pixels, AReducedCopyMadeAheadIsWhatThePaintShows) {
  CDRect layerRect = MakeCDRect(0, 0, 20, 20), smallRect = MakeCDRect(0, 0, 5, 5);
  void* layer = dc.CreateMemoryContext(&layerRect);
  void* smaller = dc.CreateMemoryContext(&smallRect);
  ASSERT_TRUE(layer && smaller);
  dc.BeginMemoryContext(layer);
  dc.FillRect(&layerRect, Grey(40));
  dc.EndMemoryContext(nullptr, nullptr);
  dc.BeginMemoryContext(smaller);
  dc.FillRect(&smallRect, Grey(90));
  dc.EndMemoryContext(nullptr, nullptr);
  CDRect half = MakeCDRect(5, 5, 15, 15);
  MacControlDC::PrepareMemoryContext(layer, &layerRect, &half, smaller, &smallRect);
  dc.DestroyMemoryContext(smaller);
  dc.DrawMemoryContext(layer, &layerRect, &half);
  EXPECT_EQ(CountDiffering(canvas.Surface(), 5, 5, 15, 15, Grey(90)), 0);
  // Made from the layer itself it shows the layer.
  dc.BeginMemoryContext(layer);
  dc.FillRect(&layerRect, Grey(60));
  dc.EndMemoryContext(nullptr, nullptr);
  MacControlDC::PrepareMemoryContext(layer, &layerRect, &half);
  dc.DrawMemoryContext(layer, &layerRect, &half);
  EXPECT_EQ(CountDiffering(canvas.Surface(), 5, 5, 15, 15, Grey(60)), 0);
  dc.DestroyMemoryContext(layer);
}

// A layer drawn into outside any pass gets the drawing, also when the
// drawing begins a pass of its own (as a host's display callback does).
TEST(MemoryContexts, DrawingIntoALayerOutsideAPassLandsInTheLayer) {
  CCanvas canvas(20, 20, Grey(7));
  MacControlDC dc(nullptr);
  CDRect rect = MakeCDRect(0, 0, 10, 10);
  void* layer = dc.CreateMemoryContext(&rect);
  ASSERT_NE(layer, nullptr);
  dc.BeginMemoryContext(layer);
  dc.BeginDraw();
  dc.FillRect(&rect, Grey(3));
  dc.EndDraw();
  dc.EndMemoryContext(nullptr, nullptr);
  EXPECT_EQ(dc.GetDrawDepth(), 0);
  // Nothing reached the canvas; drawn there, the layer shows its fill.
  EXPECT_EQ(canvas.Pixel(5, 5), Grey(7));
  dc.BeginDraw();
  CDRect dst = MakeCDRect(5, 5, 15, 15);
  dc.DrawMemoryContext(layer, &rect, &dst);
  dc.EndDraw();
  EXPECT_EQ(canvas.Pixel(10, 10), Grey(3));
  dc.DestroyMemoryContext(layer);
}

TEST(DrawingOutsideAPass, DoesNothing) {
  CCanvas canvas(10, 10, Grey(7));
  MacControlDC dc(nullptr);
  CDRect r = MakeCDRect(0, 0, 10, 10);
  dc.FillRect(&r, Grey(1));
  EXPECT_EQ(canvas.Pixel(5, 5), Grey(7));
}

// Text placement: the ink of single-line text is centred in a tall
// rectangle, and starts at the top of a rectangle shorter than the text.
int InkTop(CCanvas& c, CDColor bg) {
  for (int y = 0; y < c.Height(); ++y)
    if (CountDiffering(c.Surface(), 0, y, c.Width(), y + 1, bg) > 0) return y;
  return -1;
}
int InkBottom(CCanvas& c, CDColor bg) {
  for (int y = c.Height() - 1; y >= 0; --y)
    if (CountDiffering(c.Surface(), 0, y, c.Width(), y + 1, bg) > 0) return y;
  return -1;
}

TEST(Text, SingleLineIsCentredVerticallyAndNeverAboveTheTop) {
  CCanvas tall(200, 100, Grey(255));
  MacControlDC dc(nullptr);
  int w = 0, h = 0;
  dc.GetTextSize(UI_TEXT("Noise"), 3, w, h, false);
  ASSERT_GT(h, 0);
  CDRect rect = MakeCDRect(0, 0, 100, 200);
  dc.BeginDraw();
  dc.DrawTextAlign(UI_TEXT("Noise"), 3, &rect, Grey(0), TEXT_ALIGN_LEFT, false, 0, false, 0);
  dc.EndDraw();
  int top = InkTop(tall, Grey(255)), bottom = InkBottom(tall, Grey(255));
  ASSERT_GE(top, 0);
  EXPECT_NEAR((top + bottom) / 2.0, 50, h / 2.0);
  EXPECT_GE(top, (100 - h) / 2);

  CCanvas shortOne(200, 40, Grey(255));
  CDRect small = MakeCDRect(10, 0, 14, 200);
  MacControlDC dc2(nullptr);
  dc2.BeginDraw();
  dc2.DrawTextAlign(UI_TEXT("Noise"), 3, &small, Grey(0), TEXT_ALIGN_LEFT, false, 0, false, 0);
  dc2.EndDraw();
  EXPECT_GE(InkTop(shortOne, Grey(255)), 10);
  EXPECT_LT(InkBottom(shortOne, Grey(255)), 14);
}

TEST(Text, SizesFollowTheFontAndWrapping) {
  int w11 = 0, h11 = 0, w14 = 0, h14 = 0;
  MacControlDC::GetTextSize(nullptr, UI_TEXT("Luminance"), 7, w11, h11, false);
  MacControlDC::GetTextSize(nullptr, UI_TEXT("Luminance"), 4, w14, h14, false);
  EXPECT_GT(w14, w11);
  EXPECT_GT(h14, h11);
  int width = 60, height = 0;
  MacControlDC::GetTextSize(nullptr, UI_TEXT("one two three four five six"), 0, width, height, true);
  EXPECT_GT(height, 2 * h11);
}

TEST(Expander, PointsDownWhenExpandedAndRightWhenCollapsed) {
  CCanvas canvas(40, 20, Grey(255));
  MacControlDC dc(nullptr);
  CDRect open = MakeCDRect(0, 0, 20, 20), closed = MakeCDRect(0, 20, 20, 40);
  dc.BeginDraw();
  dc.DrawExpander(&open, true, Grey(0));
  dc.DrawExpander(&closed, false, Grey(0));
  dc.EndDraw();
  // Expanded: wide at the top (v = 8), a point at the bottom (v = 12).
  EXPECT_EQ(canvas.Pixel(7, 8), Grey(0));
  EXPECT_EQ(canvas.Pixel(13, 8), Grey(0));
  EXPECT_EQ(canvas.Pixel(10, 11), Grey(0));
  EXPECT_EQ(canvas.Pixel(7, 11), Grey(255));
  // Collapsed: tall at the left (h = 28), a point at the right (h = 32).
  EXPECT_EQ(canvas.Pixel(28, 7), Grey(0));
  EXPECT_EQ(canvas.Pixel(28, 13), Grey(0));
  EXPECT_EQ(canvas.Pixel(31, 10), Grey(0));
  EXPECT_EQ(canvas.Pixel(31, 7), Grey(255));
}

// 3D frames and button faces, pixel by pixel.
TEST(Frames, Draw3DFrameRings) {
  CCanvas canvas(30, 30, Grey(255));
  MacControlDC dc = MakeDC(0, 100);
  CDColor base = Grey(100);
  CDRect r = MakeCDRect(0, 0, 20, 20);
  dc.BeginDraw();
  dc.Draw3DFrame(&r, true, true, &base);
  dc.EndDraw();
  EXPECT_EQ(r.bottom, 19);
  EXPECT_EQ(r.right, 19);
  // Outer ring Lighten(base) on the outermost row and column, inner ring
  // Darken(Darken(base)) over it, one pixel up and left.
  EXPECT_EQ(canvas.Pixel(19, 10), dc.Lighten3DColor(base));
  EXPECT_EQ(canvas.Pixel(10, 19), dc.Lighten3DColor(base));
  CDColor inner = dc.Darken3DColor(dc.Darken3DColor(base));
  EXPECT_EQ(canvas.Pixel(0, 10), inner);
  EXPECT_EQ(canvas.Pixel(18, 10), inner);
  EXPECT_EQ(canvas.Pixel(10, 18), inner);
  EXPECT_EQ(canvas.Pixel(10, 10), Grey(255));
  // Without a colour, sunken: 3D shadow outside, dark border inside.
  CCanvas plain(30, 30, Grey(255));
  CDRect s = MakeCDRect(0, 0, 20, 20);
  dc.BeginDraw();
  dc.Draw3DFrame(&s, true, false, nullptr);
  dc.EndDraw();
  EXPECT_EQ(plain.Pixel(19, 10), dc.Get3DShadowColor());
  EXPECT_EQ(plain.Pixel(0, 10), dc.Get3DDarkBorderColor());
}

struct ButtonFaceCase {
  const char* name;
  int theme;
  bool enabled, hot, pressed, checked;
  // The face colour at the top and bottom of the inner gradient.
  CDColor (*top)(MacControlDC&);
  CDColor (*bottom)(MacControlDC&);
};

class ButtonFaces : public ::testing::TestWithParam<ButtonFaceCase> {};

TEST_P(ButtonFaces, GradientAndFrames) {
  const ButtonFaceCase& c = GetParam();
  CCanvas canvas(60, 30, 0x00FF00FF);
  MacControlDC dc = MakeDC(c.theme, 100);
  CDColor base = dc.GetDialogColor();
  CDRect r = MakeCDRect(0, 0, 23, 50);
  dc.BeginDraw();
  dc.DrawButton(&r, c.enabled, c.hot, c.pressed, c.checked, false, &base, 0, nullptr);
  dc.EndDraw();
  // Outer ring: Lighten(base) on the last row; inner ring D(D(base)) on row 0.
  EXPECT_EQ(canvas.Pixel(25, 22), dc.Lighten3DColor(base)) << c.name;
  EXPECT_EQ(canvas.Pixel(25, 0), dc.Darken3DColor(dc.Darken3DColor(base))) << c.name;
  // The face: framed in its top colour; the gradient runs from the top to
  // the bottom colour inside.
  CDColor top = c.top(dc), bottom = c.bottom(dc);
  if (c.enabled && c.hot) top = dc.Lighten3DColor(top);
  int faceTop = (c.pressed || c.checked) ? 2 : 1;
  int tolerance = std::abs(CDColorRed(top) - CDColorRed(bottom)) / 8 + 1;
  EXPECT_EQ(canvas.Pixel(25, faceTop), top) << c.name;
  EXPECT_NEAR(CDColorRed(canvas.Pixel(25, faceTop + 1)), CDColorRed(top), tolerance) << c.name;
  EXPECT_EQ(canvas.Pixel(25, 20), top) << c.name;  // bottom frame row
  EXPECT_NEAR(CDColorRed(canvas.Pixel(25, 19)), CDColorRed(bottom), tolerance) << c.name;
  if (c.pressed || c.checked) {
    EXPECT_EQ(canvas.Pixel(25, 1), dc.Get3DFaceColor()) << c.name;
  }
}

CDColor LightFace(MacControlDC& dc) { return dc.Get3DLightFaceColor(); }
CDColor DarkFace(MacControlDC& dc) { return dc.Get3DDarkFaceColor(); }
CDColor Face(MacControlDC& dc) { return dc.Get3DFaceColor(); }
CDColor Light3D(MacControlDC& dc) { return dc.Get3DLightColor(); }
CDColor CheckedTop(MacControlDC& dc) { return dc.Lighten3DColor(dc.Lighten3DColor(dc.Get3DLightFaceColor())); }
CDColor CheckedBottom(MacControlDC& dc) {
  return dc.Lighten3DColor(dc.Lighten3DColor(dc.Lighten3DColor(dc.Get3DLightFaceColor())));
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonFaces,
    ::testing::Values(ButtonFaceCase{"dark idle", 0, true, false, false, false, LightFace, DarkFace},
                      ButtonFaceCase{"light idle", 1, true, false, false, false, LightFace, DarkFace},
                      ButtonFaceCase{"dark hot", 0, true, true, false, false, LightFace, DarkFace},
                      ButtonFaceCase{"light pressed", 1, true, true, true, false, Face, Face},
                      ButtonFaceCase{"dark checked", 0, true, false, false, true, CheckedTop, CheckedBottom},
                      ButtonFaceCase{"light pressed checked", 1, true, false, true, true, LightFace, LightFace},
                      ButtonFaceCase{"dark disabled", 0, false, false, false, false, Face, Face},
                      ButtonFaceCase{"light disabled checked", 1, false, false, false, true, Light3D, Light3D}),
    [](const ::testing::TestParamInfo<ButtonFaceCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(ButtonFaces, FocusFrameAndFlatFace) {
  CCanvas canvas(60, 60, 0x00FF00FF);
  MacControlDC dc = MakeDC(1);
  CDColor base = dc.GetDialogColor(), focus = MakeCDColor(255, 0, 0);
  CDRect r = MakeCDRect(0, 0, 23, 50);
  dc.BeginDraw();
  dc.DrawButton(&r, true, false, false, false, true, &base, 0, &focus);
  CDRect flat = MakeCDRect(30, 0, 53, 50);
  dc.DrawButton(&flat, true, true, false, false, true, &base, 2, &focus);
  dc.EndDraw();
  // The focus frame is the innermost ring of the face.
  EXPECT_EQ(canvas.Pixel(25, 1), focus);
  EXPECT_EQ(canvas.Pixel(1, 10), focus);
  // A flat face: framed in Lighten(Lighten(base)) while hot, no focus frame,
  // gradient from Lighten(base) at the top to base at the bottom.
  EXPECT_EQ(canvas.Pixel(25, 30), dc.Lighten3DColor(dc.Lighten3DColor(base)));
  EXPECT_EQ(canvas.Pixel(25, 31), dc.Lighten3DColor(base));
  EXPECT_EQ(canvas.Pixel(25, 51), base);
}

// Parameter groups: frame, title bar and body by border style.
struct GroupFrameCase {
  const char* name;
  int style;
  const UIChar* title;
  // Points and the colour each must have, as functions of the context.
  std::vector<std::tuple<int, int, CDColor (*)(MacControlDC&)>> expect;
};

CDColor TitleBar(MacControlDC& dc) { return dc.Get3DDarkColor(); }
CDColor TitleFrame(MacControlDC& dc) { return dc.Darken3DColor(dc.Get3DDarkColor()); }
CDColor TitleTopRow(MacControlDC& dc) {
  return dc.Combine3DColors(dc.Get3DDarkColor(), dc.Lighten3DColor(dc.Get3DDarkColor()), 0.5f);
}
CDColor BlackOf(MacControlDC&) { return 0; }
CDColor Lit(MacControlDC& dc) { return dc.Lighten3DColor(dc.Get3DFaceColor()); }
CDColor DarkRing(MacControlDC& dc) { return dc.Darken3DColor(dc.Darken3DColor(dc.Get3DFaceColor())); }
CDColor EngravedBorder(MacControlDC& dc) { return dc.Darken3DColor(dc.Darken3DColor(dc.Get3DLightColor())); }
CDColor DialogColour(MacControlDC& dc) { return dc.GetDialogColor(); }

class GroupFrames : public ::testing::TestWithParam<GroupFrameCase> {};

TEST_P(GroupFrames, FrameTitleBarAndBody) {
  const GroupFrameCase& c = GetParam();
  uitest::CTestDialog dialog;
  CFilterParamGroup* main = dialog.AddMainGroup();
  CFilterParamGroup* group = main->AddGroup(c.title);
  group->SetBorderStyle(c.style);
  CDRect r = MakeCDRect(0, 0, 60, 100);
  group->SetRect(&r);
  CCanvas canvas(100, 60, 0x00FF00FF);
  MacControlDC dc(group);
  group->OnDraw(&dc);
  for (auto& [x, y, colour] : c.expect) EXPECT_EQ(canvas.Pixel(x, y), colour(dc)) << c.name << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Styles, GroupFrames,
    ::testing::Values(
        // A title bar: the frame shows on the right and bottom, the top row is
        // a mix of the bar colour and its lighter shade, the body is the face.
        GroupFrameCase{"titleBar", 0, UI_TEXT("T"),
                       {{99, 30, TitleFrame}, {50, 59, TitleFrame}, {50, 0, TitleTopRow}, {80, 5, TitleBar},
                        {80, 25, TitleBar}, {50, 40, Face}, {0, 40, Face}}},
        GroupFrameCase{"untitledBlackFrame", 3, UI_TEXT(""), {{0, 0, BlackOf}, {99, 59, BlackOf}, {50, 30, Face}}},
        // A light panel: the title bar in the parent's background, a raised
        // frame below it.
        GroupFrameCase{"lightPanel", 1, UI_TEXT("T"),
                       {{80, 5, DialogColour}, {50, 59, Lit}, {99, 40, Lit}, {50, 22, DarkRing}, {50, 40, LightFace}}},
        GroupFrameCase{"engraved", 2, UI_TEXT("T"), {{0, 40, EngravedBorder}, {99, 40, EngravedBorder},
                                                      {50, 45, DarkFace}}}),
    [](const ::testing::TestParamInfo<GroupFrameCase>& info) { return std::string(info.param.name); });

TEST(GroupFrames, TheMainGroupOfAFixedDialogIsFramed) {
  uitest::CTestDialog dialog;
  CFilterParamGroup* main = dialog.AddMainGroup();
  CDRect r = MakeCDRect(0, 0, 50, 80);
  main->SetRect(&r);
  CCanvas canvas(80, 50, 0x00FF00FF);
  MacControlDC dc(main);
  main->OnDraw(&dc);
  EXPECT_EQ(canvas.Pixel(79, 20), dc.Get3DDarkColor());
  EXPECT_EQ(canvas.Pixel(40, 49), dc.Get3DDarkColor());
  EXPECT_EQ(canvas.Pixel(40, 20), dc.GetDialogColor());
}

// The expander square at the left of the title bar, by border style: inside
// the title bar below the top row (style 0), one pixel higher on the light
// panel (style 1), after the left indent of the engraved header (style 2).
TEST(GroupFrames, TheExpanderSitsAtTheLeftOfTheTitleBar) {
  struct Case {
    int style;
    CDRect expander;
  };
  for (Case c : {Case{0, MakeCDRect(1, 0, 26, 25)}, Case{1, MakeCDRect(-1, 0, 21, 22)},
                 Case{2, MakeCDRect(1, 10, 26, 35)}}) {
    uitest::CTestDialog dialog;
    CFilterParamGroup* group = dialog.AddMainGroup()->AddGroup(UI_TEXT("T"));
    group->SetBorderStyle(c.style);
    group->SetExpandable(true);
    CDRect r = MakeCDRect(0, 0, 60, 100);
    group->SetRect(&r);
    CCanvas canvas(100, 60, 0x00FF00FF);
    MacControlDC dc(group);
    group->OnDraw(&dc);
    EXPECT_EQ(group->GetExpanderRect(), c.expander) << "style " << c.style;
  }
}

}  // namespace
