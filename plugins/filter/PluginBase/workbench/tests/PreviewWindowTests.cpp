// The preview in a window under the tests' virtual display: a dialog laid
// out like the filter dialog shows a generated image in the image view with
// the navigator beside it. Screenshots and pixel checks show the right part
// of the image at the right scale at best fit, after drags in the view and
// on the navigator, in the split modes with their captions, with the
// progress box while tiles are filtered, and at 800 % in the bottom-right
// corner of a 6000 x 4000 image.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/tests/FakeApplication.h"
#include "ui/Keys.h"
#include "workbench/tests/PreviewTestDialog.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;
using namespace uitest;

namespace {

class PreviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CPluginBundle::SetPath(TARVELLO_WORKBENCH_TEST_BUNDLE);
    ClearBundleImageCache();
  }
  void TearDown() override {
    filter.Release();
    dialog.reset();
    host.reset();
    CPluginBundle::SetPath("");
  }
  void Open(int width, int height, const CPreviewHost::Fill& fill = ChartSample) {
    host = std::make_unique<CPreviewHost>(width, height, fill);
    dialog = std::make_unique<CPreviewTestDialog>(&app, host->Provider(), &filter);
  }
  // Runs the dialog, does `act` once its window is up and closes it.
  void Run(const std::function<void()>& act) {
    RunModal(dialog.get(), [&] {
      GtkWidget* window = GTK_WIDGET(dialog->GetWindowHandle());
      ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
      IsolateFromThePointer(window);
      act();
      dialog->DoCancel();
    }, nullptr, true, 30000);
  }
  // Waits until the scheduler has nothing left and the view drew the result.
  void WaitForTheResult() {
    ASSERT_TRUE(RunUntil([&] { return !filter.IsRunning(); }, 10000));
    Flush();
  }
  GtkWidget* ViewOf(CGenericControl* c) { return GTK_WIDGET(c->GetControlHandle()); }
  cairo_surface_t* Shot(const std::string& name) {
    cairo_surface_t* shot = Screenshot(GTK_WIDGET(dialog->GetWindowHandle()));
    if (shot) uitest::SavePicture(shot, name.c_str());
    return shot;
  }
  // The window pixel showing a view pixel.
  CDColor ViewPixel(cairo_surface_t* shot, int x, int y) {
    CDRect frame;
    dialog->view->GetBoundsRect(&frame);
    return SurfacePixel(shot, frame.left + x, frame.top + y);
  }
  // The image pixel under a view pixel of the after area.
  std::pair<int, int> ImagePixelAt(int x, int y) {
    CDRect a;
    dialog->view->GetAfterImageAreaRect(&a);
    const CDLongPoint o = dialog->view->GetOrigin();
    const double z = dialog->view->GetZoom() / 100.0;
    return {static_cast<int>(std::floor((x - a.left - o.h) / z)), static_cast<int>(std::floor((y - a.top - o.v) / z))};
  }
  static int Distance(CDColor a, CDColor b) {
    return std::abs(CDColorRed(a) - CDColorRed(b)) + std::abs(CDColorGreen(a) - CDColorGreen(b)) +
           std::abs(CDColorBlue(a) - CDColorBlue(b));
  }

  FakeApplication app;
  CXorFilter filter{8};
  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CPreviewTestDialog> dialog;
};

TEST_F(PreviewWindow, OpensAtBestFitWithTheFilteredImageAndTheNavigator) {
  Open(3000, 2000, Scene(3000, 2000));
  dialog->values = XorValues(0xFF);
  Run([&] {
    WaitForTheResult();
    CImageView* view = dialog->view;
    EXPECT_FLOAT_EQ(view->GetZoom(), view->GetBestFitZoom());
    EXPECT_TRUE(view->IsViewAvailable());
    CDRect area;
    view->GetAfterImageAreaRect(&area);
    EXPECT_GT(RectWidth(area), 600);
    cairo_surface_t* shot = Shot("preview-best-fit.png");
    ASSERT_NE(shot, nullptr);
    // The inverted scene, reduced: a pixel in the middle of the sun, one of
    // the sky and one of the field (away from the grid lines).
    const auto scene = Scene(3000, 2000);
    for (auto [ix, iy] : {std::pair{2340, 440}, {300, 200}, {1510, 1810}}) {
      const CDLongPoint image{iy, ix};
      CDLongPoint p = image;
      const CDLongPoint at = view->ImageToViewPoint(&p, true);
      const CDColor expected = MakeCDColor(255 - scene(ix, iy, 0), 255 - scene(ix, iy, 1), 255 - scene(ix, iy, 2));
      EXPECT_LT(Distance(ViewPixel(shot, at.h, at.v), expected), 40) << ix << "," << iy;
    }
    // The navigator's frame covers the whole thumbnail.
    EXPECT_EQ(dialog->navigator->GetPanRect(), dialog->navigator->GetThumbImageRect());
    cairo_surface_destroy(shot);
  });
}

TEST_F(PreviewWindow, DraggingTheImagePansItAndShowsTheResultWhenReleased) {
  Open(3000, 2000);
  dialog->values = XorValues(0x33);
  Run([&] {
    CImageView* view = dialog->view;
    view->ZoomTo(100, nullptr);
    view->SetOrigin(CDLongPoint{0, 0});
    view->RedrawImageControls();
    WaitForTheResult();
    Flush();
    WaitForTheResult();
    GtkWidget* v = ViewOf(view);
    SendButton(v, GDK_BUTTON_PRESS, 1, 400, 300);
    SendMotion(v, 250, 220, GDK_BUTTON1_MASK);
    EXPECT_TRUE(view->IsPanning());
    EXPECT_EQ(view->GetOrigin(), (CDLongPoint{-80, -150}));
    // While the button is held the after area shows the image unfiltered.
    cairo_surface_t* dragging = Shot("preview-dragging.png");
    auto [dx, dy] = ImagePixelAt(100, 100);
    EXPECT_EQ(ViewPixel(dragging, 100, 100), ChartColor(dx, dy));
    cairo_surface_destroy(dragging);
    SendButton(v, GDK_BUTTON_RELEASE, 1, 250, 220, GDK_BUTTON1_MASK);
    EXPECT_FALSE(view->IsPanning());
    Flush();
    WaitForTheResult();
    cairo_surface_t* released = Shot("preview-released.png");
    EXPECT_EQ(ViewPixel(released, 100, 100), FilteredChartColor(dx, dy, 0x33));
    cairo_surface_destroy(released);
  });
}

TEST_F(PreviewWindow, ClickingTheNavigatorMovesTheView) {
  Open(3000, 2000);
  dialog->values = XorValues(0x0C);
  Run([&] {
    CImageView* view = dialog->view;
    view->ZoomTo(200, nullptr);
    view->RedrawImageControls();
    CImageNavigator* nav = dialog->navigator;
    const CDRect t = nav->GetThumbImageRect();
    // The top-left corner of the thumbnail: the view shows the top-left of
    // the image.
    SendClick(ViewOf(nav), t.left + 1, t.top + 1);
    EXPECT_EQ(view->GetOrigin(), (CDLongPoint{0, 0}));
    // A click three quarters across and down centres the frame there.
    SendClick(ViewOf(nav), t.left + RectWidth(t) * 3 / 4, t.top + RectHeight(t) * 3 / 4);
    CDRect b;
    view->GetBeforeImageAreaRect(&b);
    CDPoint centre = MakeCDPoint(b.top + RectHeight(b) / 2, b.left + RectWidth(b) / 2);
    const CDLongPoint shown = view->ViewToImagePoint(&centre, true);
    EXPECT_NEAR(shown.h, 2250, 20);
    EXPECT_NEAR(shown.v, 1500, 20);
    Flush();
    WaitForTheResult();
    cairo_surface_t* shot = Shot("preview-navigator-click.png");
    auto [ix, iy] = ImagePixelAt(centre.h, centre.v);
    EXPECT_EQ(ViewPixel(shot, centre.h, centre.v), FilteredChartColor(ix, iy, 0x0C));
    // The navigator's red frame surrounds the click.
    CDRect nf;
    nav->GetBoundsRect(&nf);
    const CDRect p = nav->GetPanRect();
    MacControlDC dc(nav);
    EXPECT_EQ(SurfacePixel(shot, nf.left + p.left, nf.top + (p.top + p.bottom) / 2), dc.GetRedColor());
    cairo_surface_destroy(shot);
  });
}

TEST_F(PreviewWindow, SplitModesShowBeforeAndAfterWithTheirCaptions) {
  Open(3000, 2000, Scene(3000, 2000));
  dialog->values = XorValues(0xFF);
  Run([&] {
    CImageView* view = dialog->view;
    WaitForTheResult();
    for (int mode : {SPLIT_VERTICAL, SPLIT_HORIZONTAL}) {
      // From full window, so that the captions hold for their second.
      view->StopTimer();
      view->SetSplitMode(mode);
      view->ZoomTo(view->GetBestFitZoom(), nullptr);
      Flush();
      WaitForTheResult();
      cairo_surface_t* shot = Shot(mode == SPLIT_VERTICAL ? "preview-split-vertical.png" : "preview-split-horizontal.png");
      CDRect b, a;
      view->GetBeforeImageAreaRect(&b);
      view->GetAfterImageAreaRect(&a);
      // Each caption box holds white text on its darkened backing.
      for (const CDRect& area : {b, a}) {
        const int left = area.left + (RectWidth(area) - 70) / 2;
        int white = 0;
        for (int y = area.top + 10; y < area.top + 35; ++y)
          for (int x = left; x < left + 70; ++x)
            if (ViewPixel(shot, x, y) == 0x00FFFFFF) ++white;
        EXPECT_GT(white, 20) << "mode " << mode;
      }
      // The same image pixel: unfiltered before, inverted after.
      const auto scene = Scene(3000, 2000);
      CDLongPoint sky{300, 600};
      const CDLongPoint inAfter = view->ImageToViewPoint(&sky, true);
      const CDPoint pa = MakeCDPoint(inAfter.v, inAfter.h);
      const CDPoint pb = MakeCDPoint(pa.v - (a.top - b.top), pa.h - (a.left - b.left));
      const CDColor original = MakeCDColor(scene(600, 300, 0), scene(600, 300, 1), scene(600, 300, 2));
      EXPECT_LT(Distance(ViewPixel(shot, pb.h, pb.v), original), 40) << mode;
      EXPECT_LT(Distance(ViewPixel(shot, pa.h, pa.v), MakeCDColor(255 - CDColorRed(original), 255 - CDColorGreen(original),
                                                                   255 - CDColorBlue(original))),
                40)
          << mode;
      cairo_surface_destroy(shot);
    }
    // The captions fade and are gone.
    ASSERT_TRUE(RunUntil([&] { return view->GetTitleCounter() == 0; }, 5000));
    view->SetSplitMode(SPLIT_FULL_WINDOW);
  });
}

TEST_F(PreviewWindow, TheProgressBoxStandsOverThePreviewWhileTilesAreFiltered) {
  Open(3000, 2000, Scene(3000, 2000));
  dialog->values = XorValues(0xFF);
  Run([&] {
    WaitForTheResult();
    CImageView* view = dialog->view;
    filter.Hold();
    dialog->ChangeValues(XorValues(0x0F));
    ASSERT_TRUE(RunUntil([&] { return filter.IsProcessingTiles(nullptr); }));
    view->RedrawControl(true, true);
    cairo_surface_t* shot = Shot("preview-progress.png");
    EXPECT_TRUE(view->IsWaitingShown());
    EXPECT_EQ(view->GetLastPerc(), 0);
    CDRect area;
    view->GetImageAreaRect(&area);
    const int left = area.left + (RectWidth(area) - 100) / 2;
    int white = 0;
    for (int y = area.bottom - 150; y < area.bottom - 100; ++y)
      for (int x = left; x < left + 100; ++x)
        if (ViewPixel(shot, x, y) == 0x00FFFFFF) ++white;
    EXPECT_GT(white, 10);  // "0%"
    // The previous result stays on screen under it.
    const auto scene = Scene(3000, 2000);
    CDLongPoint sky{300, 600};
    const CDLongPoint at = view->ImageToViewPoint(&sky, true);
    const CDColor inverted =
        MakeCDColor(255 - scene(600, 300, 0), 255 - scene(600, 300, 1), 255 - scene(600, 300, 2));
    EXPECT_LT(Distance(ViewPixel(shot, at.h, at.v), inverted), 40);
    cairo_surface_destroy(shot);
    filter.Release();
    WaitForTheResult();
    EXPECT_FALSE(view->IsWaitingShown());
  });
}

TEST_F(PreviewWindow, TheZoomBarZoomsFrom10To800PercentAndBestFit) {
  Open(3000, 2000, Scene(3000, 2000));
  dialog->values = XorValues(0xFF);
  Run([&] {
    CImageView* view = dialog->view;
    CImageViewZoom* bar = dialog->zoomBar;
    WaitForTheResult();
    // Under the view, centred.
    CDRect v, b;
    view->GetBoundsRect(&v);
    bar->GetMinusButton()->GetBoundsRect(&b);
    EXPECT_GT(b.top, v.bottom);
    EXPECT_LT(b.bottom, v.bottom + 35);
    cairo_surface_t* shot = Shot("preview-zoom-bar.png");
    cairo_surface_destroy(shot);
    // "+" and "-" step the zoom; clicks on the buttons reach the bar.
    view->ZoomTo(100, nullptr);
    SendClick(ViewOf(bar->GetPlusButton()), 10, 10);
    EXPECT_FLOAT_EQ(view->GetZoom(), 200);
    SendClick(ViewOf(bar->GetMinusButton()), 10, 10);
    SendClick(ViewOf(bar->GetMinusButton()), 10, 10);
    EXPECT_FLOAT_EQ(view->GetZoom(), 50);
    // The slider's ends are 10 % and 800 %.
    CDRect s;
    bar->GetSlider()->GetBar()->GetDrawRect(&s);
    GtkWidget* slider = ViewOf(bar->GetSlider());
    SendClick(slider, s.left, 10);
    EXPECT_FLOAT_EQ(view->GetZoom(), 10);
    SendClick(slider, s.right, 10);
    EXPECT_FLOAT_EQ(view->GetZoom(), 800);
    // The combo's choices: every listed zoom, and Best Fit.
    auto* box = static_cast<CImageViewZoomDropDownBox*>(bar->GetCombo()->GetBox());
    for (int zoom : {10, 25, 50, 100, 200, 400, 800}) {
      box->SetInt(zoom);
      EXPECT_FLOAT_EQ(view->GetZoom(), static_cast<float>(zoom));
    }
    box->SetInt(1);
    EXPECT_FLOAT_EQ(view->GetZoom(), view->GetBestFitZoom());
    Flush();
    WaitForTheResult();
    shot = Shot("preview-zoom-bar-best-fit.png");
    // The combo shows the percentage, truncated.
    EXPECT_EQ(UIString(box->GetSelectionText()),
              std::to_wstring(static_cast<int>(view->GetBestFitZoom())) + UI_TEXT("%"));
    cairo_surface_destroy(shot);
    // At 400 % the view shows the image's pixels four times as large.
    box->SetInt(400);
    view->SetOrigin(CDLongPoint{-4000, -6000});
    view->NormalizeOrigin();
    view->RedrawImageControls();
    Flush();
    WaitForTheResult();
    shot = Shot("preview-zoom-400.png");
    const auto scene = Scene(3000, 2000);
    CDRect a;
    view->GetAfterImageAreaRect(&a);
    for (auto [x, y] : {std::pair{a.left + 7, a.top + 9}, {a.right - 3, a.bottom - 2}}) {
      auto [ix, iy] = ImagePixelAt(x, y);
      const CDColor expected = MakeCDColor(255 - scene(ix, iy, 0), 255 - scene(ix, iy, 1), 255 - scene(ix, iy, 2));
      EXPECT_EQ(ViewPixel(shot, x, y), expected) << x << "," << y;
    }
    cairo_surface_destroy(shot);
  });
}

TEST_F(PreviewWindow, TheBottomRightCornerOfALargeImageAt800Percent) {
  Open(6000, 4000);
  dialog->values = XorValues(0x81);
  Run([&] {
    CImageView* view = dialog->view;
    view->ZoomTo(800, nullptr);
    view->RedrawImageControls();
    // Drag the navigator's frame beyond the thumbnail's bottom-right corner.
    CImageNavigator* nav = dialog->navigator;
    const CDRect p = nav->GetPanRect();
    const CDRect t = nav->GetThumbImageRect();
    GtkWidget* n = ViewOf(nav);
    SendButton(n, GDK_BUTTON_PRESS, 1, p.left + 1, p.top + 1);
    SendMotion(n, t.right + 50, t.bottom + 50, GDK_BUTTON1_MASK);
    SendButton(n, GDK_BUTTON_RELEASE, 1, t.right + 50, t.bottom + 50, GDK_BUTTON1_MASK);
    CDRect a;
    view->GetAfterImageAreaRect(&a);
    const CDLongPoint o = view->GetOrigin();
    EXPECT_EQ(o.h, RectWidth(a) - 47999);
    EXPECT_EQ(o.v, RectHeight(a) - 31999);
    Flush();
    WaitForTheResult();
    cairo_surface_t* shot = Shot("preview-800-corner.png");
    for (auto [x, y] : {std::pair{a.right - 1, a.bottom - 1}, {a.right - 8, a.bottom - 8}, {a.left + 3, a.top + 3},
                        {(a.left + a.right) / 2, (a.top + a.bottom) / 2}}) {
      auto [ix, iy] = ImagePixelAt(x, y);
      EXPECT_EQ(ViewPixel(shot, x, y), FilteredChartColor(ix, iy, 0x81)) << x << "," << y;
    }
    auto [cx, cy] = ImagePixelAt(a.right - 1, a.bottom - 1);
    EXPECT_EQ(cx, 5999);
    EXPECT_EQ(cy, 3999);
    // The navigator's frame sits in the thumbnail's bottom-right corner.
    const CDRect q = nav->GetPanRect();
    EXPECT_EQ(q.right, t.right);
    EXPECT_EQ(q.bottom, t.bottom);
    cairo_surface_destroy(shot);
  });
}

}  // namespace
