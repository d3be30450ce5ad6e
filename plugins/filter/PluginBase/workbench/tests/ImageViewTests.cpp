// The image view without a window: its pyramid of levels, which tiles it
// queues after a change and at which level, when it restarts filtering,
// its progress and repaints, what it paints (checked pixel by pixel on the
// generated chart), panning, the wheel, the caption timer, and what it
// leaves behind in the scheduler when it goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/tests/FakeApplication.h"
#include "ui/Keys.h"
#include "workbench/ImageView.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;

namespace {

class ImageView : public ::testing::Test {
 protected:
  // The chart of width x height in a view of viewWidth x viewHeight.
  void Open(int width, int height, int viewWidth = 603, int viewHeight = 403,
            const CPreviewHost::Fill& fill = ChartSample) {
    host = std::make_unique<CPreviewHost>(width, height, fill);
    view = std::make_unique<CTestView>(viewWidth, viewHeight);
    canvas = std::make_unique<CCanvas>(viewWidth, viewHeight);
    view->canvas = canvas.get();
    view->SetImageInfo(width, height, 600, 92, host->Provider());
    view->SetImageFilter(&filter);
    filter.AddFilterHandler(view.get());
    view->SetViewAvailable(true);
  }
  void TearDown() override {
    filter.Release();
    view.reset();
    canvas.reset();
    host.reset();
  }
  void PaintView() { Paint(view.get(), *canvas); }
  // The tiles of an image the scheduler holds waiting.
  std::set<int> Waiting(CImage* image) {
    std::set<int> s;
    for (int i = 0; i < image->GetTileCount(); ++i)
      if (filter.IsTileWaiting(image->GetTile(i))) s.insert(i);
    return s;
  }
  std::set<int> Visible(CImage* image) {
    std::set<int> s;
    for (int i = 0; i < image->GetTileCount(); ++i)
      if (view->IsTileVisible(image->GetTile(i), true)) s.insert(i);
    return s;
  }
  // Changes the values and runs the scheduler until the level is done.
  void FilterWith(int mask, bool fast = false) {
    CValueDataList values = XorValues(mask);
    view->OnFilterParamChanged(&values, fast, false);
    ASSERT_TRUE(RunFilterToTheEnd(&filter));
  }
  // The image pixel shown at a view pixel of the after area, at the view's
  // zoom and origin (the full-window view draws the level's tiles there).
  std::pair<int, int> ImagePixelAt(int x, int y) {
    CDRect a;
    view->GetAfterImageAreaRect(&a);
    const CDLongPoint o = view->GetOrigin();
    const double z = view->GetZoom() / 100.0;
    return {static_cast<int>(std::floor((x - a.left - o.h) / z)), static_cast<int>(std::floor((y - a.top - o.v) / z))};
  }

  CXorFilter filter{4};
  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CTestView> view;
  std::unique_ptr<CCanvas> canvas;
};

TEST_F(ImageView, SetImageInfoCutsThePyramidAndCachesItsReducedLevels) {
  Open(3000, 2000);
  struct Level {
    CImage* image;
    float scale;
    int tileSize, padding;
  } levels[] = {{view->GetLevel(100, false), 1.0f, 600, 92}, {view->GetLevel(100, true), 1.0f, 600, 92},
                {view->GetLevel(50, false), 0.5f, 300, 46},  {view->GetLevel(50, true), 0.5f, 300, 46},
                {view->GetLevel(25, false), 0.25f, 150, 23}, {view->GetLevel(25, true), 0.25f, 150, 23},
                {view->GetMask(), 0.125f, 300, 46}};
  for (const Level& l : levels) {
    EXPECT_EQ(l.image->GetScale(), l.scale);
    EXPECT_EQ(l.image->GetTileSize(), l.tileSize);
    EXPECT_EQ(l.image->GetTilePadding(), l.padding);
    EXPECT_TRUE(l.image->IsForced8Bit());
    EXPECT_GT(l.image->GetTileCount(), 0);
    // Every level loads from a cached copy, none from the host.
    EXPECT_TRUE(host->Provider()->IsImageCached(l.image)) << l.scale;
  }
  // The full-size level shares the copy the provider made when it was made.
  EXPECT_EQ(host->Provider()->GetCachedImageCount(), 4);
  EXPECT_TRUE(view->IsImage100Available());
  EXPECT_EQ(view->GetHeight(), 420);
}

TEST_F(ImageView, TheLevelFollowsTheZoomAndTheQuality) {
  Open(3000, 2000);
  struct Case {
    float zoom;
    bool fast;
    int perc;
    float levelZoom;
  } cases[] = {
      {100, false, 100, 100}, {50, false, 100, 50},  {14.875f, false, 100, 14.875f}, {800, true, 100, 800},
      {100, true, 100, 100},  {50, true, 50, 100},   {37.5f, true, 50, 75},          {25, true, 25, 100},
      {10, true, 25, 40},     {51, true, 100, 51},
  };
  for (const Case& c : cases) {
    CValueDataList values = XorValues(1);
    view->OnFilterParamChanged(&values, c.fast, false);
    view->ZoomTo(c.zoom, nullptr);
    EXPECT_EQ(view->IsFastPreviewMode(), c.fast);
    EXPECT_EQ(view->GetFilterScalePerc(true), c.perc) << c.zoom << (c.fast ? " fast" : " accurate");
    EXPECT_FLOAT_EQ(view->GetFilterScaleZoom(true), c.levelZoom) << c.zoom;
    EXPECT_EQ(view->GetAfter(), view->GetLevel(c.perc, true));
    EXPECT_EQ(view->GetBefore(), view->GetLevel(c.perc, false));
    // Without the accurate flag the level follows the zoom alone.
    EXPECT_EQ(view->GetFilterScalePerc(false), c.zoom > 50 ? 100 : c.zoom > 25 ? 50 : 25);
  }
}

TEST_F(ImageView, WithoutTheFullSizeLevelTheViewStaysAt50PercentInFastPreview) {
  FakeApplication app;
  host = std::make_unique<CPreviewHost>(1200, 800);
  // A tile geometry the provider has no copy of, and no memory to make one.
  CImagePSDataProvider provider(&app);
  app.failAllocations = true;
  CTestView v;
  v.SetImageInfo(1200, 800, 500, 50, &provider);
  app.failAllocations = false;
  EXPECT_FALSE(v.IsImage100Available());
  EXPECT_TRUE(v.IsFastPreviewMode());
  v.ZoomTo(200, nullptr);
  EXPECT_EQ(v.Geometry().GetStoredZoom(), 200);
  EXPECT_EQ(v.GetZoom(), 50);
  EXPECT_EQ(v.GetAfter(), v.GetLevel(50, true));
}

TEST_F(ImageView, AChangeQueuesOnlyTheVisibleStaleTilesOfTheCurrentLevel) {
  Open(3000, 2000);
  filter.Hold();
  CValueDataList values = XorValues(1);
  view->OnFilterParamChanged(&values, false, false);
  CImage* after = view->GetAfter();
  const std::set<int> visible = Visible(after);
  EXPECT_FALSE(visible.empty());
  EXPECT_LT(visible.size(), static_cast<size_t>(after->GetTileCount()));
  EXPECT_EQ(Waiting(after), visible);
  // Nothing else is queued, and the next five ticks dispatch nothing.
  EXPECT_EQ(filter.GetWaitingTilesCount(nullptr), static_cast<int>(visible.size()));
  EXPECT_EQ(filter.GetHaltCounter(), 5);
  EXPECT_TRUE(filter.IsRunning());
  // Every tile of every after level is stale.
  for (int perc : {100, 50, 25})
    for (int i = 0; i < view->GetLevel(perc, true)->GetTileCount(); ++i)
      EXPECT_TRUE(view->GetLevel(perc, true)->GetTile(i)->IsFilterChanged());

  // Moved to the far corner, the next paint queues the tiles shown there.
  view->SetOrigin(CDLongPoint{-5000, -5000});
  view->NormalizeOrigin();
  PaintView();
  const std::set<int> corner = Visible(after);
  for (int i : corner) EXPECT_TRUE(filter.IsTileWaiting(after->GetTile(i)) || filter.IsTileProcessing(after->GetTile(i)));
  // The tiles queued first stay queued (they are filtered all the same).
  for (int i : visible) EXPECT_TRUE(filter.IsTileWaiting(after->GetTile(i)) || filter.IsTileProcessing(after->GetTile(i)));
}

TEST_F(ImageView, FastPreviewFiltersTheReducedLevel) {
  Open(3000, 2000);
  view->ZoomTo(25, nullptr);
  filter.Hold();
  CValueDataList values = XorValues(1);
  view->OnFilterParamChanged(&values, true, false);
  EXPECT_EQ(Waiting(view->GetLevel(25, true)), Visible(view->GetLevel(25, true)));
  EXPECT_TRUE(Waiting(view->GetLevel(100, true)).empty());
  // Accurate at the same zoom filters full-resolution tiles.
  values = XorValues(2);
  view->OnFilterParamChanged(&values, false, false);
  EXPECT_EQ(Waiting(view->GetLevel(100, true)), Visible(view->GetLevel(100, true)));
}

TEST_F(ImageView, WhenAChangeRestartsFiltering) {
  Open(1200, 800);
  filter.Hold();
  auto list = [](std::initializer_list<std::pair<long, int>> values) {
    CValueDataList l;
    for (auto [key, v] : values) l.GetValues().push_back(CValueData(key, v));
    return l;
  };
  struct Step {
    const char* what;
    CValueDataList values;
    bool force;
    bool restarts;
  } steps[] = {
      {"the first change, even of values nothing knows", list({{'aaaa', 1}}), false, true},
      {"the same values again", list({{'aaaa', 1}}), false, false},
      {"a value the stored list lacks", list({{'aaaa', 1}, {'bbbb', 5}}), false, false},
      {"a stored value that changed", list({{'aaaa', 2}, {'bbbb', 5}}), false, true},
      {"a forced call", list({}), true, true},
  };
  for (Step& s : steps) {
    const long before = filter.GetFilterParam()->GetId();
    view->OnFilterParamChanged(&s.values, false, s.force);
    EXPECT_EQ(filter.GetFilterParam()->GetId() != before, s.restarts) << s.what;
  }
  // A forced call with nothing stored does nothing.
  CXorFilter other;
  CTestView empty;
  empty.SetImageInfo(1200, 800, 600, 92, host->Provider());
  empty.SetImageFilter(&other);
  CValueDataList none;
  const long id = other.GetFilterParam()->GetId();
  empty.OnFilterParamChanged(&none, false, true);
  EXPECT_EQ(other.GetFilterParam()->GetId(), id);
}

TEST_F(ImageView, ARestartWithdrawsTheQueuedTilesAndWaitsForTheRunningOnes) {
  Open(3000, 2000);
  filter.Hold();
  CValueDataList values = XorValues(1);
  view->OnFilterParamChanged(&values, false, false);
  ASSERT_TRUE(uitest::RunUntil([&] { return filter.IsProcessingTiles(nullptr); }));
  ASSERT_TRUE(filter.WaitStarted(1));
  // The running tasks are let go while the view withdraws their tiles.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    filter.Release();
  });
  values = XorValues(2);
  view->OnFilterParamChanged(&values, false, false);
  release.join();
  CImage* after = view->GetAfter();
  EXPECT_FALSE(filter.IsProcessingTiles(after));
  for (int i = 0; i < after->GetTileCount(); ++i) EXPECT_FALSE(filter.IsTileFiltered(after->GetTile(i)));
  EXPECT_EQ(Waiting(after), Visible(after));
}

TEST_F(ImageView, ProgressCountsTheVisibleTilesThatAreDone) {
  Open(3000, 2400);  // 5 x 4 tiles, all visible at best fit
  view->ZoomTo(view->GetBestFitZoom(), nullptr);
  CImage* after = view->GetAfter();
  ASSERT_EQ(after->GetTileCount(), 20);
  ASSERT_EQ(Visible(after).size(), 20u);
  EXPECT_EQ(view->GetFilteredPerc(), 100);
  filter.HaltFilter();
  for (int i = 0; i < 6; ++i) filter.AddTile(after->GetTile(i), false, nullptr);
  EXPECT_EQ(view->GetFilteredPerc(), 70);
  // None visible: no number.
  view->SetOrigin(CDLongPoint{30000, 30000});
  EXPECT_EQ(view->GetFilteredPerc(), -1);
}

// A repaint comes with every 20 points of progress and at completion.
TEST_F(ImageView, TileNotificationsRepaintEvery20PointsAndAtCompletion) {
  Open(3000, 2400);
  view->ZoomTo(view->GetBestFitZoom(), nullptr);
  view->canvas = nullptr;
  CImage* after = view->GetAfter();
  filter.SetFilterParam(nullptr);
  // One tile goes through the scheduler into its finished list.
  filter.AddTile(after->GetTile(0), false, nullptr);
  ASSERT_TRUE(filter.FilterNextTile(nullptr));
  filter.CheckForFilteredTiles(true, nullptr);
  ASSERT_TRUE(filter.IsTileFiltered(after->GetTile(0)));
  struct Case {
    int pending;  // of 20 visible tiles
    bool repaints;
  } cases[] = {{17, false}, {16, true}, {0, true}};  // 15 %, 20 %, 100 %
  for (const Case& c : cases) {
    for (int i = 1; i < 20; ++i) filter.RemoveTile(after->GetTile(i));
    for (int i = 1; i <= c.pending; ++i) filter.AddTile(after->GetTile(i), false, nullptr);
    const int before = view->immediateRedraws;
    view->OnTileFiltered();  // the last painted progress was 0
    EXPECT_EQ(view->immediateRedraws > before, c.repaints) << c.pending;
  }
  // Without a finished tile of the current level nothing is repainted.
  filter.RemoveTile(after->GetTile(0));
  const int before = view->immediateRedraws;
  view->OnTileFiltered();
  EXPECT_EQ(view->immediateRedraws, before);
}

TEST_F(ImageView, PaintsTheChartAtTheRightPlaceAndScale) {
  Open(1500, 1000);
  struct Case {
    float zoom;
    CDLongPoint origin;
  } cases[] = {{100, {0, 0}}, {100, {-333, -777}}, {200, {-100, -50}}, {800, {-4000, -9000}}, {50, {0, 0}}};
  for (const Case& c : cases) {
    view->ZoomTo(c.zoom, nullptr);
    view->SetOrigin(c.origin);
    view->NormalizeOrigin();
    PaintView();
    // Without values the after half shows the unfiltered image; reduced by
    // half, each pixel is the mean of its 2 x 2 block.
    for (auto [x, y] : {std::pair{10, 10}, {300, 200}, {598, 398}, {57, 311}}) {
      auto [ix, iy] = ImagePixelAt(x, y);
      if (c.zoom >= 100) {
        EXPECT_EQ(canvas->Pixel(x, y), ChartColor(ix, iy)) << "zoom " << c.zoom << " at " << x << "," << y;
        continue;
      }
      const CDColor shown = canvas->Pixel(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) sum += ChartSample(ix + dx, iy + dy, ch);
        const int value = ch == 0 ? CDColorRed(shown) : ch == 1 ? CDColorGreen(shown) : CDColorBlue(shown);
        EXPECT_NEAR(value, (sum + 2) / 4, 1) << "zoom 50 at " << x << "," << y << " channel " << ch;
      }
    }
  }
  // The frame and the background around an image that is smaller than the
  // area: centred, the background shows around it, a black frame lies next
  // to it.
  view->ZoomTo(10, nullptr);
  PaintView();
  const CDLongPoint o = view->GetOrigin();
  EXPECT_EQ(o, (CDLongPoint{(400 - 99) / 2, (600 - 149) / 2}));
  MacControlDC dc(view.get());
  EXPECT_EQ(canvas->Pixel(5, 200), dc.GetPreviewBgColor());
  EXPECT_EQ(canvas->Pixel(1 + o.h - 1, 200), dc.GetBlackColor());
}

TEST_F(ImageView, TheResultReplacesTheImageOnceEveryVisibleTileIsDone) {
  Open(1500, 1000);
  // A level shown for the first time shows the unfiltered image until all
  // its visible tiles are done.
  filter.Hold();
  CValueDataList values = XorValues(0x0F);
  view->OnFilterParamChanged(&values, false, false);
  ASSERT_TRUE(uitest::RunUntil([&] { return filter.IsProcessingTiles(nullptr); }));
  PaintView();
  EXPECT_EQ(canvas->Pixel(300, 100), ChartColor(299, 99));
  // The progress box is up, dark over the image, below the middle.
  EXPECT_TRUE(view->IsWaitingShown());
  EXPECT_EQ(view->GetLastPerc(), 0);
  const CDColor boxed = canvas->Pixel(255, 275);
  EXPECT_LT(CDColorRed(boxed) + CDColorGreen(boxed), CDColorRed(ChartColor(254, 274)) + CDColorGreen(ChartColor(254, 274)));
  filter.Release();
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  // The last tile's notification painted the result at once.
  EXPECT_GT(view->immediateRedraws, 0);
  EXPECT_EQ(canvas->Pixel(300, 100), FilteredChartColor(299, 99, 0x0F));
  EXPECT_FALSE(view->IsWaitingShown());
  CImage* after = view->GetAfter();
  for (int i : Visible(after)) EXPECT_FALSE(after->GetTile(i)->IsFilterChanged());

  // While the next change is filtered, the old result stays under the box.
  filter.Hold();
  values = XorValues(0xF0);
  view->OnFilterParamChanged(&values, false, false);
  ASSERT_TRUE(uitest::RunUntil([&] { return filter.IsProcessingTiles(nullptr); }));
  PaintView();
  EXPECT_EQ(canvas->Pixel(300, 100), FilteredChartColor(299, 99, 0x0F));
  EXPECT_TRUE(view->IsWaitingShown());
  filter.Release();
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  EXPECT_EQ(canvas->Pixel(300, 100), FilteredChartColor(299, 99, 0xF0));
  EXPECT_EQ(canvas->Pixel(598, 398), FilteredChartColor(597, 397, 0xF0));
}

TEST_F(ImageView, TheSplitViewShowsBeforeAndAfterSideBySide) {
  Open(1500, 1000);
  view->SetSplitMode(SPLIT_VERTICAL);
  FilterWith(0x3C);
  PaintView();
  CDRect b, a;
  view->GetBeforeImageAreaRect(&b);
  view->GetAfterImageAreaRect(&a);
  // The same image pixel at the same offset in each half.
  for (auto [dx, dy] : {std::pair{5, 5}, {100, 200}, {290, 390}}) {
    EXPECT_EQ(canvas->Pixel(b.left + dx, b.top + dy), ChartColor(dx, dy));
    EXPECT_EQ(canvas->Pixel(a.left + dx, a.top + dy), FilteredChartColor(dx, dy, 0x3C));
  }
  // The divider lies in the 4-pixel gap: dark, then light.
  MacControlDC dc(view.get());
  const CDColor bg = dc.GetPreviewBgColor();
  EXPECT_EQ(canvas->Pixel(b.right + 1, 200), dc.Darken3DColor(bg));
  EXPECT_EQ(canvas->Pixel(b.right + 2, 200), dc.Lighten3DColor(bg));
}

TEST_F(ImageView, PanningShowsTheUnfilteredImageUnlessItStartedInTheBeforeHalf) {
  Open(3000, 2000);
  FilterWith(0x55);
  CDPoint press = MakeCDPoint(200, 300), moved = MakeCDPoint(150, 200);
  view->OnMouseDown(&press);
  EXPECT_TRUE(view->IsPanning());
  view->OnMouseTrack(&moved);
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{-50, -100}));
  PaintView();
  EXPECT_EQ(canvas->Pixel(300, 100), ChartColor(399, 149));
  view->OnMouseUp(&moved);
  EXPECT_FALSE(view->IsPanning());
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  PaintView();
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  EXPECT_EQ(canvas->Pixel(300, 100), FilteredChartColor(399, 149, 0x55));

  // Started in the before half of a split view, the after half stays filtered.
  view->SetSplitMode(SPLIT_VERTICAL);
  CDRect b;
  view->GetBeforeImageAreaRect(&b);
  CDPoint inBefore = MakeCDPoint(100, b.left + 50), further = MakeCDPoint(100, b.left + 40);
  view->OnMouseDown(&inBefore);
  view->OnMouseTrack(&further);
  PaintView();
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  PaintView();
  CDRect a;
  view->GetAfterImageAreaRect(&a);
  auto [ix, iy] = ImagePixelAt(a.left + 20, 50);
  EXPECT_EQ(canvas->Pixel(a.left + 20, 50), FilteredChartColor(ix, iy, 0x55));
  view->OnMouseUp(&further);
}

TEST_F(ImageView, TheWheelScrollsAndWithOptionZoomsAroundThePointer) {
  Open(3000, 2000);
  CDPoint at = MakeCDPoint(200, 300);
  view->SetOrigin(CDLongPoint{-500, -500});
  // Plain wheel: vertical, zoom x delta x 0.1 view pixels.
  view->OnMouseWheel(&at, -3);
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{-530, -500}));
  // With Command: horizontal; the horizontal wheel is horizontal, and
  // vertical with Command.
  CKeyState::NoteKey(KEY_COMMAND, true);
  view->OnMouseWheel(&at, 2);
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{-530, -480}));
  view->OnMouseHWheel(&at, 1);
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{-520, -480}));
  CKeyState::NoteKey(KEY_COMMAND, false);
  view->OnMouseHWheel(&at, -1);
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{-520, -490}));
  // With Option: zoom by 1.2 around the pointer; a delta of 0 changes
  // nothing and asks for no repaint.
  CKeyState::NoteKey(KEY_OPTION, true);
  const CDLongPoint under = view->ViewToImagePoint(&at, true);
  view->OnMouseWheel(&at, 1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 120);
  const CDLongPoint still = view->ViewToImagePoint(&at, true);
  EXPECT_NEAR(still.h, under.h, 1);
  EXPECT_NEAR(still.v, under.v, 1);
  view->OnMouseWheel(&at, -1);
  EXPECT_NEAR(view->GetZoom(), 100, 0.001);
  const int redraws = view->redraws;
  view->OnMouseWheel(&at, 0);
  EXPECT_EQ(view->redraws, redraws);
  CKeyState::NoteKey(KEY_OPTION, false);
}

TEST_F(ImageView, ClicksWithCommandOrOptionZoomByASteps) {
  Open(3000, 2000);
  CDPoint at = MakeCDPoint(100, 100);
  CKeyState::NoteKey(KEY_COMMAND, true);
  view->OnMouseDown(&at);
  EXPECT_EQ(view->GetZoom(), 200);
  EXPECT_FALSE(view->IsPanning());
  CKeyState::NoteKey(KEY_COMMAND, false);
  CKeyState::NoteKey(KEY_OPTION, true);
  view->OnMouseDown(&at);
  view->OnMouseDown(&at);
  EXPECT_EQ(view->GetZoom(), 50);
  CKeyState::NoteKey(KEY_OPTION, false);
}

TEST_F(ImageView, TheCaptionsHoldForASecondThenFade) {
  Open(1200, 800);
  view->SetSplitMode(SPLIT_HORIZONTAL);
  EXPECT_EQ(view->GetTitleCounter(), 10);
  EXPECT_TRUE(view->IsRunning());
  // Fast preview: 2 per tick, five steps.
  CValueDataList values = XorValues(1);
  view->OnFilterParamChanged(&values, true, false);
  std::vector<int> counters;
  while (view->IsRunning()) {
    view->OnTimer();
    counters.push_back(view->GetTitleCounter());
    ASSERT_LT(counters.size(), 20u);
  }
  EXPECT_EQ(counters, (std::vector<int>{8, 6, 4, 2, 0}));
  // Accurate below 50 %: 3 a tick; below 25 %: 4.
  for (auto [zoom, expected] : {std::pair{40.0f, std::vector<int>{7, 4, 1, 0}}, {20.0f, std::vector<int>{6, 2, 0}}}) {
    values = XorValues(1);
    view->OnFilterParamChanged(&values, false, false);
    view->ZoomTo(zoom, nullptr);
    view->SetSplitMode(SPLIT_VERTICAL);
    counters.clear();
    while (view->IsRunning()) {
      view->OnTimer();
      counters.push_back(view->GetTitleCounter());
    }
    EXPECT_EQ(counters, expected) << zoom;
  }
  // Another split mode while the captions fade: back to 10, and the running
  // timer keeps its period.
  view->SetSplitMode(SPLIT_HORIZONTAL);
  view->OnTimer();
  EXPECT_EQ(view->GetTitleCounter(), 6);
  const long timer = view->GetTimerId();
  view->SetSplitMode(SPLIT_VERTICAL);
  EXPECT_EQ(view->GetTitleCounter(), 10);
  EXPECT_EQ(view->GetTimerId(), timer);
  // Full window stops the timer at its next tick.
  view->SetSplitMode(SPLIT_FULL_WINDOW);
  view->OnTimer();
  EXPECT_FALSE(view->IsRunning());
}

TEST_F(ImageView, TheCaptionsArePaintedOverBothHalves) {
  Open(1200, 800);
  view->SetSplitMode(SPLIT_VERTICAL);
  PaintView();
  CDRect b, a;
  view->GetBeforeImageAreaRect(&b);
  view->GetAfterImageAreaRect(&a);
  // White text on the darkened backing, centred 10 to 35 pixels below the top.
  for (const CDRect& area : {b, a}) {
    const int left = area.left + (area.right - area.left - 70) / 2;
    int white = 0;
    for (int y = area.top + 10; y < area.top + 35; ++y)
      for (int x = left; x < left + 70; ++x)
        if (canvas->Pixel(x, y) == 0x00FFFFFF) ++white;
    EXPECT_GT(white, 20);
  }
  view->StopTimer();
}

TEST_F(ImageView, MovingToAnotherDisplayDropsTheBitmapsAndFiltersAgain) {
  Open(1500, 1000);
  FilterWith(0x11);
  PaintView();
  CImage* after = view->GetAfter();
  filter.Hold();
  view->OnMonitorChanged();
  PaintView();
  for (int i = 0; i < after->GetTileCount(); ++i) EXPECT_FALSE(host->Provider()->CanDisplayTile(after->GetTile(i)));
  EXPECT_EQ(Waiting(after).size() + filter.GetProcessingTilesCount(after), Visible(after).size());
  filter.Release();
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  EXPECT_EQ(canvas->Pixel(300, 100), FilteredChartColor(299, 99, 0x11));
}

// The scheduler outlives the dialog's controls: a view that goes away must
// leave it no tile, image or listener of its own.
TEST_F(ImageView, AViewThatGoesAwayLeavesNothingInTheScheduler) {
  host = std::make_unique<CPreviewHost>(3000, 2000);
  std::thread release;
  {
    CTestView v;
    v.SetImageInfo(3000, 2000, 600, 92, host->Provider());
    v.SetImageFilter(&filter);
    filter.AddFilterHandler(&v);
    v.SetViewAvailable(true);
    CCanvas c(603, 403);
    Paint(&v, c);
    filter.Hold();
    CValueDataList values = XorValues(1);
    v.OnFilterParamChanged(&values, false, false);
    ASSERT_TRUE(uitest::RunUntil([&] { return filter.IsProcessingTiles(nullptr); }));
    EXPECT_GT(filter.GetRegisteredImagesCount(), 0);
    release = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      filter.Release();
    });
    // v goes out of scope while its tiles are queued and running.
  }
  release.join();
  EXPECT_EQ(filter.GetRegisteredImagesCount(), 0);
  EXPECT_FALSE(filter.HasWaitingTiles(nullptr));
  EXPECT_FALSE(filter.IsProcessingTiles(nullptr));
  // A later notification reaches no view.
  filter.NotifyTileFiltered();
}

// At 800 % the bottom-right corner of a 6000 x 4000 image is reached and
// shown pixel for pixel, each image pixel an 8 x 8 block.
TEST_F(ImageView, TheCornerOfALargeImageAt800Percent) {
  Open(6000, 4000);
  view->ZoomTo(800, nullptr);
  view->SetOrigin(CDLongPoint{-100000, -100000});
  view->NormalizeOrigin();
  EXPECT_EQ(view->GetOrigin(), (CDLongPoint{400 - 31999, 600 - 47999}));
  FilterWith(0x81);
  PaintView();
  CDRect a;
  view->GetAfterImageAreaRect(&a);
  for (auto [x, y] : {std::pair{a.right - 1, a.bottom - 1}, {a.right - 8, a.bottom - 8}, {a.right - 9, a.bottom - 1},
                      {a.left, a.top}, {300, 200}}) {
    auto [ix, iy] = ImagePixelAt(x, y);
    EXPECT_EQ(canvas->Pixel(x, y), FilteredChartColor(ix, iy, 0x81)) << x << "," << y << " -> " << ix << "," << iy;
  }
  auto [cx, cy] = ImagePixelAt(a.right - 1, a.bottom - 1);
  EXPECT_EQ(cx, 5999);
  EXPECT_EQ(cy, 3999);
  canvas->Save("imageview-800-corner.png");
}

// A flat image shows flat at every reduced zoom, before and after
// filtering: no line where two tiles meet.
TEST_F(ImageView, TilesMeetWithoutSeamsWhenReduced) {
  Open(3000, 2000, 603, 403, [](int, int, int) { return 128; });
  for (bool fast : {false, true}) {
    for (float zoom : {view->GetBestFitZoom(), 12.5f}) {
      view->ZoomTo(zoom, nullptr);
      for (int mask : {0x01}) {
        FilterWith(mask, fast);
        // A level shown for the first time is queued by its first paint.
        PaintView();
        ASSERT_TRUE(RunFilterToTheEnd(&filter));
        PaintView();
        ASSERT_FALSE(view->IsWaitingShown());
        CDRect a;
        view->GetAfterImageAreaRect(&a);
        const CDLongPoint o = view->GetOrigin();
        const int right = std::min<int>(a.right, a.left + o.h + static_cast<int>(3000 * zoom / 100)) - 1;
        const int bottom = std::min<int>(a.bottom, a.top + o.v + static_cast<int>(2000 * zoom / 100)) - 1;
        int off = 0;
        for (int y = std::max<int>(a.top, a.top + o.v) + 1; y < bottom; ++y)
          for (int x = std::max<int>(a.left, a.left + o.h) + 1; x < right; ++x) {
            const CDColor c = canvas->Pixel(x, y);
            const int want = 128 ^ mask;
            if (std::abs(CDColorRed(c) - want) > 1 || std::abs(CDColorGreen(c) - want) > 1) ++off;
          }
        EXPECT_EQ(off, 0) << "zoom " << zoom << (fast ? " fast" : " accurate") << " mask " << mask;
      }
    }
  }
}

}  // namespace
