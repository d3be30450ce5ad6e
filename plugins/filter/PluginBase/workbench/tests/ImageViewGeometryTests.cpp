// The preview's geometry without a display: the areas of the split modes,
// zoom steps and limits, zooming around a point, best fit, keeping the image
// in place, coordinate conversion and tile visibility, up to 800 % on large
// images.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "workbench/ImageViewGeometry.h"

TARVELLO_USING_NS

namespace {

// A view whose drawing rectangle is 0, 0 .. (height, width).
CImageViewGeometry Geometry(int width, int height, int imageWidth, int imageHeight, int split = 0) {
  CImageViewGeometry g;
  g.SetDrawRect(MakeCDRect(0, 0, height, width));
  g.SetImageSize(imageWidth, imageHeight);
  g.SetSplitMode(split);
  return g;
}

TEST(ImageViewGeometry, AreasOfTheSplitModes) {
  struct Case {
    int split;
    int width, height;
    CDRect before, after;
  } cases[] = {
      {0, 603, 403, MakeCDRect(1, 1, 401, 601), MakeCDRect(1, 1, 401, 601)},
      // Vertical: 600 inner pixels, before 0..298, after 302..600.
      {2, 603, 403, MakeCDRect(1, 1, 401, 299), MakeCDRect(1, 303, 401, 601)},
      // Horizontal: before above, after below.
      {1, 603, 403, MakeCDRect(1, 1, 199, 601), MakeCDRect(203, 1, 401, 601)},
      // An odd inner width: the before half is one pixel wider.
      {2, 604, 403, MakeCDRect(1, 1, 401, 300), MakeCDRect(1, 304, 401, 602)},
  };
  for (const Case& c : cases) {
    CImageViewGeometry g = Geometry(c.width, c.height, 1000, 1000, c.split);
    EXPECT_EQ(g.GetImageAreaRect(), MakeCDRect(1, 1, c.height - 2, c.width - 2));
    EXPECT_EQ(g.GetBeforeImageAreaRect(), c.before) << "split " << c.split << " width " << c.width;
    EXPECT_EQ(g.GetAfterImageAreaRect(), c.after) << "split " << c.split << " width " << c.width;
  }
  CImageViewGeometry odd = Geometry(604, 403, 1000, 1000, 2);
  const int before = RectWidth(odd.GetBeforeImageAreaRect()), after = RectWidth(odd.GetAfterImageAreaRect());
  EXPECT_EQ(before, after + 1);
}

TEST(ImageViewGeometry, ZoomStepsInBothDirections) {
  struct Case {
    float zoom, in, out;
  } cases[] = {
      {800, 800, 400}, {10, 25, 10}, {100, 200, 50}, {150, 200, 100}, {14.875f, 25, 10},
      {25, 50, 10},    {50, 100, 25}, {400, 800, 200}, {799, 800, 400}, {11, 25, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CImageViewGeometry::NextZoomStep(c.zoom), c.in) << c.zoom;
    EXPECT_EQ(CImageViewGeometry::PreviousZoomStep(c.zoom), c.out) << c.zoom;
  }
}

TEST(ImageViewGeometry, ZoomToKeepsTheZoomWithinItsLimits) {
  CImageViewGeometry g = Geometry(903, 603, 6000, 4000);
  g.ZoomTo(1000, nullptr);
  EXPECT_EQ(g.GetZoom(), 800);
  g.ZoomTo(5, nullptr);
  EXPECT_EQ(g.GetZoom(), 10);
}

TEST(ImageViewGeometry, ZoomingKeepsTheImagePixelUnderTheAnchor) {
  // A large image looked at near its middle: no zoom moves it to an edge.
  const CDPoint anchors[] = {MakeCDPoint(100, 200), MakeCDPoint(300, 450), MakeCDPoint(550, 850)};
  const float zooms[] = {100, 200, 800, 37.5f, 400, 10, 150};
  for (const CDPoint& anchor : anchors) {
    CImageViewGeometry g = Geometry(903, 603, 30000, 30000);
    g.SetOrigin(CDLongPoint{-15000, -15000});
    for (float z : zooms) {
      const CDLongPoint before = g.ViewToImagePoint(anchor, true);
      const float old = g.GetZoom();
      g.ZoomTo(z, &anchor);
      const CDLongPoint after = g.ViewToImagePoint(anchor, true);
      // Within a pixel of the coarser of the two zooms.
      const double tolerance = 100.0 / std::min(old, g.GetZoom()) + 1;
      EXPECT_NEAR(after.h, before.h, tolerance) << "zoom " << old << " -> " << z;
      EXPECT_NEAR(after.v, before.v, tolerance) << "zoom " << old << " -> " << z;
    }
  }
}

TEST(ImageViewGeometry, ZoomingWithoutAPointKeepsTheCentreOfTheBeforeArea) {
  for (int split : {0, 1, 2}) {
    CImageViewGeometry g = Geometry(903, 603, 6000, 4000, split);
    g.SetOrigin(CDLongPoint{-1500, -2500});
    g.NormalizeOrigin();
    const CDRect b = g.GetBeforeImageAreaRect();
    // The image pixel at the centre of the before area.
    auto centre = [&] {
      const double z = g.GetZoom() / 100.0;
      const CDLongPoint o = g.GetOrigin();
      return std::pair<double, double>(((b.right - b.left) / 2 - o.h) / z, ((b.bottom - b.top) / 2 - o.v) / z);
    };
    const auto before = centre();
    for (float zoom : {400.0f, 50.0f, 100.0f}) {
      g.ZoomTo(zoom, nullptr);
      const auto after = centre();
      EXPECT_NEAR(after.first, before.first, 200.0 / zoom) << split << " at " << zoom;
      EXPECT_NEAR(after.second, before.second, 200.0 / zoom) << split << " at " << zoom;
    }
  }
}

TEST(ImageViewGeometry, BestFit) {
  // Before area 900 x 600.
  CImageViewGeometry g = Geometry(903, 603, 6000, 4000);
  ASSERT_EQ(RectWidth(g.GetBeforeImageAreaRect()), 900);
  EXPECT_FLOAT_EQ(g.GetBestFitZoom(), 14.875f);
  EXPECT_FLOAT_EQ(Geometry(903, 603, 50, 50).GetBestFitZoom(), 800);
  EXPECT_FLOAT_EQ(Geometry(903, 603, 30000, 30000).GetBestFitZoom(), 10);
  EXPECT_FLOAT_EQ(Geometry(903, 603, 0, 0).GetBestFitZoom(), 100);
}

TEST(ImageViewGeometry, AnImageSmallerThanTheAreaIsCentredAndCannotBeMoved) {
  CImageViewGeometry g = Geometry(903, 603, 300, 200);
  g.SetOrigin(CDLongPoint{-50, 75});
  g.NormalizeOrigin();
  // W = 300 - 1, H = 200 - 1: (900 - 299) / 2 and (600 - 199) / 2.
  EXPECT_EQ(g.GetOrigin(), (CDLongPoint{200, 300}));
  g.SetOrigin(CDLongPoint{-400, 900});
  g.NormalizeOrigin();
  EXPECT_EQ(g.GetOrigin(), (CDLongPoint{200, 300}));
}

// At 800 % a 6000 x 4000 image is 48000 x 32000 view pixels: the origin goes
// far beyond 16 bits and the bottom-right corner must still be reachable.
TEST(ImageViewGeometry, TheBottomRightCornerOfALargeImageIsReachableAt800Percent) {
  CImageViewGeometry g = Geometry(903, 603, 6000, 4000);
  g.ZoomTo(800, nullptr);
  g.SetOrigin(CDLongPoint{-1000000, -1000000});
  g.NormalizeOrigin();
  // No gap at the right or bottom edge: 900 - (48000 - 1), 600 - (32000 - 1).
  EXPECT_EQ(g.GetOrigin(), (CDLongPoint{-31399, -47099}));
  const CDRect b = g.GetBeforeImageAreaRect();
  const CDLongPoint corner = g.ViewToImagePoint(MakeCDPoint(b.bottom - 1, b.right - 1), true);
  EXPECT_NEAR(corner.h, 5999, 1);
  EXPECT_NEAR(corner.v, 3999, 1);
  // Zooming out and in again around the corner comes back to it.
  CDPoint at = MakeCDPoint(b.bottom - 1, b.right - 1);
  g.ZoomTo(100, &at);
  g.ZoomTo(800, &at);
  const CDLongPoint again = g.ViewToImagePoint(at, true);
  EXPECT_NEAR(again.h, 5999, 2);
  EXPECT_NEAR(again.v, 3999, 2);
  // The same for the largest image the framework takes.
  CImageViewGeometry big = Geometry(903, 603, 30000, 30000);
  big.ZoomTo(800, nullptr);
  big.SetOrigin(CDLongPoint{-2000000000, -2000000000});
  big.NormalizeOrigin();
  EXPECT_EQ(big.GetOrigin(), (CDLongPoint{600 - 239999, 900 - 239999}));
}

TEST(ImageViewGeometry, ConversionsGoBothWays) {
  CImageViewGeometry g = Geometry(903, 603, 6000, 4000, 2);
  for (float zoom : {10.0f, 14.875f, 100.0f, 250.0f, 800.0f}) {
    g.ZoomTo(zoom, nullptr);
    g.SetOrigin(CDLongPoint{-7, -13});
    for (CDLongPoint p : {CDLongPoint{0, 0}, CDLongPoint{120, 37}, CDLongPoint{3999, 5999}}) {
      const CDLongPoint view = g.ImageToViewPoint(p, true);
      if (view.h < INT16_MIN || view.h > INT16_MAX || view.v < INT16_MIN || view.v > INT16_MAX) continue;
      const CDLongPoint back = g.ViewToImagePoint(MakeCDPoint(view.v, view.h), true);
      const double tolerance = std::max(1.0, 100.0 / zoom);
      EXPECT_NEAR(back.h, p.h, tolerance) << zoom;
      EXPECT_NEAR(back.v, p.v, tolerance) << zoom;
    }
    const CDLongPoint size = g.ImageToViewSize(CDLongPoint{100, 100});
    EXPECT_EQ(size.h, CImageViewGeometry::Nearest(zoom));
    const CDLongPoint image = g.ViewToImageSize(size);
    EXPECT_NEAR(image.h, 100, std::max(1.0, 100.0 / zoom));
  }
  // A point of the after half taken on the before side is read as the same
  // image point as its twin in the before half.
  g.ZoomTo(100, nullptr);
  g.SetOrigin(CDLongPoint{0, 0});
  const CDRect a = g.GetAfterImageAreaRect(), b = g.GetBeforeImageAreaRect();
  const CDLongPoint inAfter = g.ViewToImagePoint(MakeCDPoint(a.top + 50, a.left + 40), false);
  const CDLongPoint inBefore = g.ViewToImagePoint(MakeCDPoint(b.top + 50, b.left + 40), false);
  EXPECT_EQ(inAfter, inBefore);
}

TEST(ImageViewGeometry, NearestRoundsHalvesUp) {
  EXPECT_EQ(CImageViewGeometry::Nearest(2.5), 3);
  EXPECT_EQ(CImageViewGeometry::Nearest(2.49), 2);
  EXPECT_EQ(CImageViewGeometry::Nearest(-2.5), -2);
  EXPECT_EQ(CImageViewGeometry::Nearest(-2.51), -3);
}

TEST(ImageViewGeometry, TilesAreVisibleWhenTheirPaddedRectangleReachesTheArea) {
  CImageViewGeometry g = Geometry(903, 603, 6000, 4000);  // before area 1..901 x 1..601
  g.SetOrigin(CDLongPoint{0, 0});
  struct Case {
    _RECT outer;
    float scale;
    bool visible;
  } cases[] = {
      {{0, 0, 692, 692}, 1.0f, true},
      {{900, 0, 1400, 500}, 1.0f, true},    // starts on the right edge: touching counts
      {{901, 0, 1400, 500}, 1.0f, false},   // one pixel beyond it
      {{0, 600, 500, 900}, 1.0f, true},
      {{0, 601, 500, 900}, 1.0f, false},
      {{5308, 3308, 6000, 4000}, 0.14875f, true},
      {{5308, 3308, 6000, 4000}, 1.0f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.IsTileVisible(c.outer, c.scale), c.visible) << c.outer.left << "," << c.outer.top << " x" << c.scale;
  // Scrolled far right at 800 %: the last column is visible, the first not.
  g.SetOrigin(CDLongPoint{-31399, -47099});
  EXPECT_TRUE(g.IsTileVisible(_RECT{5308, 3308, 6000, 4000}, 8.0f));
  EXPECT_FALSE(g.IsTileVisible(_RECT{0, 0, 692, 692}, 8.0f));
  const CDPointF p = g.GetTilePosition(_RECT{5308, 3308, 6000, 4000}, 8.0f, true);
  EXPECT_FLOAT_EQ(p.x, -47099 + 1 + 5308 * 8);
  EXPECT_FLOAT_EQ(p.y, -31399 + 1 + 3308 * 8);
}

TEST(ImageViewGeometry, WithoutTheFullSizeLevelTheZoomStopsAt50) {
  CImageViewGeometry g = Geometry(903, 603, 6000, 4000);
  g.SetImage100Available(false);
  g.ZoomTo(200, nullptr);
  EXPECT_EQ(g.GetStoredZoom(), 200);
  EXPECT_EQ(g.GetZoom(), 50);
  g.ZoomTo(30, nullptr);
  EXPECT_EQ(g.GetZoom(), 30);
}

}  // namespace
