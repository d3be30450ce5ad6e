// The navigator without a window: the thumbnail's reduction and place, the
// pan frame, clicks and drags that move the view, centring on the host's
// selection, and what it paints.
#include <gtest/gtest.h>

#include <cmath>

#include "workbench/ImageNavigator.h"
#include "workbench/ImageView.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;

namespace {

class ImageNavigator : public ::testing::Test {
 protected:
  // A navigator of 220 x 220 beside a view of 603 x 403, set up as the
  // filter dialog sets them up.
  void Open(int width, int height, bool withMask = false, std::function<void(FakeFilterHost&)> select = {}) {
    host = std::make_unique<CPreviewHost>(width, height, ChartSample, withMask, select);
    view = std::make_unique<CImageView>(nullptr, nullptr);
    CDRect r = MakeCDRect(0, 0, 403, 603);
    view->SetRect(&r);
    view->SetImageInfo(width, height, 600, 92, host->Provider());
    navigator = std::make_unique<CImageNavigator>(nullptr, nullptr);
    navigator->SetImageDataProvider(host->Provider());
    navigator->SetImageSize(width, height);
    navigator->SetImageScale(220.0 / width);
    navigator->SetImageTileSize(600, 32);
    navigator->SetImageView(view.get());
    view->SetNavigator(navigator.get());
    CDRect n = MakeCDRect(0, 0, 220, 220);
    navigator->SetRect(&n);
    view->SetViewAvailable(true);
  }
  void TearDown() override {
    navigator.reset();
    view.reset();
    host.reset();
  }

  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CImageView> view;
  std::unique_ptr<CImageNavigator> navigator;
};

TEST_F(ImageNavigator, TheThumbnailIsTheImageReducedByAWholeFactorAndCentred) {
  struct Case {
    int width, height;
    float scale;
    CDRect thumb;
  } cases[] = {
      // ceil(6000 / 216) = 28: 214 x 143, centred.
      {6000, 4000, 1.0f / 28, MakeCDRect(38, 2, 181, 217)},
      // Taller than wide: the height decides.
      {1000, 3000, 1.0f / 14, MakeCDRect(2, 74, 217, 145)},
      // Small enough to be shown at full size.
      {100, 80, 1.0f, MakeCDRect(70, 60, 150, 160)},
  };
  for (const Case& c : cases) {
    Open(c.width, c.height);
    EXPECT_FLOAT_EQ(navigator->GetImage()->GetScale(), c.scale) << c.width;
    EXPECT_EQ(navigator->GetThumbImageRect(), c.thumb) << c.width;
    EXPECT_TRUE(host->Provider()->IsImageCached(navigator->GetImage()));
    TearDown();
  }
}

// Before the layout gives it a size, the control has no room: nothing is
// divided by it and the thumbnail keeps its scale.
TEST_F(ImageNavigator, AControlWithoutRoomKeepsItsScale) {
  Open(3000, 2000);
  const float scale = navigator->GetImage()->GetScale();
  for (int side : {0, 3, 4}) {
    CDRect r = MakeCDRect(0, 0, side, side);
    navigator->SetRect(&r);
    EXPECT_EQ(navigator->GetImage()->GetScale(), scale) << side;
  }
}

TEST_F(ImageNavigator, ThePanFrameIsThePartOfTheImageInTheBeforeArea) {
  Open(3000, 2000);  // reduced by 14
  const CDRect t = navigator->GetThumbImageRect();
  // The whole image fits: the frame is clipped to the thumbnail.
  view->ZoomTo(view->GetBestFitZoom(), nullptr);
  CDRect p = navigator->GetPanRect();
  EXPECT_EQ(p.left, t.left);
  EXPECT_EQ(p.top, t.top);
  EXPECT_EQ(p.right, t.right);
  EXPECT_EQ(p.bottom, t.bottom);
  // At 100 %, 1400 pixels in and 700 down: 100 thumbnail pixels in, 50
  // down, and 600 x 400 pixels wide (about 43 x 29).
  view->ZoomTo(100, nullptr);
  view->SetOrigin(CDLongPoint{-700, -1400});
  p = navigator->GetPanRect();
  EXPECT_EQ(p.left, t.left + 100);
  EXPECT_EQ(p.top, t.top + 50);
  EXPECT_EQ(RectWidth(p), static_cast<int>(std::ceil(600.0 / 14)));
  EXPECT_EQ(RectHeight(p), static_cast<int>(std::ceil(400.0 / 14)));
}

TEST_F(ImageNavigator, ClickingAndDraggingMoveTheView) {
  Open(3000, 2000);  // reduced by 14
  view->ZoomTo(100, nullptr);
  view->SetOrigin(CDLongPoint{0, 0});
  const CDRect t = navigator->GetThumbImageRect();
  // A click outside the frame centres the frame on it.
  CDPoint click = MakeCDPoint(t.top + 60, t.left + 100);
  navigator->OnMouseDown(&click);
  EXPECT_TRUE(navigator->IsDragging());
  CDRect p = navigator->GetPanRect();
  EXPECT_NEAR((p.left + p.right) / 2.0, click.h, 1.5);
  EXPECT_NEAR((p.top + p.bottom) / 2.0, click.v, 1.5);
  // The drag goes on from there by the frame's offset.
  CDPoint moved = MakeCDPoint(click.v + 10, click.h - 20);
  navigator->OnMouseTrack(&moved);
  const CDRect q = navigator->GetPanRect();
  EXPECT_NEAR(q.left - p.left, -20, 1);
  EXPECT_NEAR(q.top - p.top, 10, 1);
  // Beyond the thumbnail the view stops at its edge.
  CDPoint beyond = MakeCDPoint(t.bottom + 300, t.right + 300);
  navigator->OnMouseTrack(&beyond);
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{400 - 1999, 600 - 2999}));
  navigator->OnMouseUp(&beyond);
  EXPECT_FALSE(navigator->IsDragging());
  // A press inside the frame keeps the grab point: a drag of 5 pixels
  // moves the view by 5 x 14 image pixels.
  view->SetOrigin(CDLongPoint{-1000, -1400});
  p = navigator->GetPanRect();
  CDPoint grab = MakeCDPoint(p.top + 3, p.left + 3), drag = MakeCDPoint(p.top + 3, p.left + 8);
  navigator->OnMouseDown(&grab);
  navigator->OnMouseTrack(&drag);
  EXPECT_NEAR(view->GetOrigin().h, -1400 - 5 * 14, 14);
  EXPECT_NEAR(view->GetOrigin().v, -1000, 14);
  navigator->OnMouseUp(&drag);
}

TEST_F(ImageNavigator, CentringPutsTheSelectionInTheMiddleOfTheView) {
  // Without a selection, the image's centre.
  Open(3000, 2000);
  navigator->CenterImageView();
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{200 - 1000, 300 - 1500}));
  TearDown();
  // With one, the centre of the fully selected pixels.
  Open(3000, 2000, true, [](FakeFilterHost& h) {
    for (int y = 0; y < 2000; ++y)
      for (int x = 0; x < 3000; ++x) h.MaskAt(x, y) = (x >= 2000 && x < 2600 && y >= 200 && y < 800) ? 255 : 0;
  });
  navigator->CenterImageView();
  const CDLongPoint o = view->GetOrigin();
  // Found on the thumbnail (one sample in 14): within a sample of 2300, 500.
  EXPECT_NEAR(300 - o.h, 2300, 14);
  EXPECT_NEAR(200 - o.v, 500, 14);
}

TEST_F(ImageNavigator, PaintsTheThumbnailAndARedFrame) {
  Open(3000, 2000);  // reduced by 14
  view->ZoomTo(100, nullptr);
  view->SetOrigin(CDLongPoint{-1000, -1400});
  CCanvas canvas(220, 220);
  Paint(navigator.get(), canvas);
  const CDRect t = navigator->GetThumbImageRect();
  const CDRect p = navigator->GetPanRect();
  MacControlDC dc(navigator.get());
  // Both rings of the two-pixel frame are red; the thumbnail shows the
  // chart, sampled every 14 pixels.
  EXPECT_EQ(canvas.Pixel(p.left, p.top + 5), dc.GetRedColor());
  EXPECT_EQ(canvas.Pixel(p.left + 1, p.top + 5), dc.GetRedColor());
  EXPECT_EQ(canvas.Pixel(t.left + 10, t.top + 120), ChartColor(10 * 14 + 7, 120 * 14 + 7));
  EXPECT_EQ(canvas.Pixel(5, 20), dc.GetThumbBgColor());
  EXPECT_TRUE(host->Provider()->CanDisplayTile(navigator->GetImage()->GetTile(0)));
  // On another display the bitmap is made again at the next paint.
  navigator->OnMonitorChanged();
  Paint(navigator.get(), canvas);
  EXPECT_TRUE(host->Provider()->CanDisplayTile(navigator->GetImage()->GetTile(0)));
  EXPECT_EQ(canvas.Pixel(t.left + 10, t.top + 120), ChartColor(10 * 14 + 7, 120 * 14 + 7));
}

}  // namespace
