// Thumbnails of the whole image: how a picture is reduced and drawn into
// its cell, the cache ordered by use and its trimming, values completed
// from the current values, and pictures filtered on the image filter.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/tests/FakeApplication.h"
#include "workbench/MultiFilter.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;

namespace {

class CCountingMultiFilter : public CMultiFilter {
 public:
  void OnImageReady() override { ++readyCalls; }
  int readyCalls = 0;
};

class MultiFilter : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    host = std::make_unique<CPreviewHost>(width, height);
    pictures.SetApplication(&app);
    pictures.SetImageFilter(&filter);
    pictures.SetThumbSizeLimits(120, 480);
  }
  void TearDown() override {
    filter.Release();
    pictures.SetImageFilter(nullptr);
    host.reset();
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (CMultiFilterImage* image : pictures.GetImages()) ids.push_back(image->GetId());
    return ids;
  }

  FakeApplication app;
  CXorFilter filter{2};
  CCountingMultiFilter pictures;
  std::unique_ptr<CPreviewHost> host;
};

TEST_F(MultiFilter, APictureIsReducedByAWholeFactorToCoverTheLargestThumbnail) {
  struct Case {
    int width, height, max;
    int divisor, longSide, tileWidth, tileHeight;
  } cases[] = {
      {300, 200, 480, 1, 300, 300, 200},
      {1000, 600, 480, 2, 500, 500, 300},
      {4000, 3000, 480, 8, 500, 500, 375},
      {600, 1300, 640, 2, 650, 300, 650},
  };
  for (const Case& c : cases) {
    int d = 0, e = 0;
    CMultiFilter::ReductionOf(c.width, c.height, c.max, d, e);
    EXPECT_EQ(d, c.divisor) << c.width << "x" << c.height;
    EXPECT_EQ(e, c.longSide) << c.width << "x" << c.height;
    // One fake host at a time: the provider reads its full-size copy from
    // the current host when the picture first asks for it.
    host.reset();
    host = std::make_unique<CPreviewHost>(c.width, c.height);
    CMultiFilter m;
    m.SetThumbSizeLimits(120, c.max);
    CMultiFilterImage* image = m.AddImage(host->Provider(), nullptr, L"p", 1, 0, nullptr, false);
    ASSERT_EQ(image->GetTileCount(), 1);
    EXPECT_EQ(image->GetTile(0)->GetWidth(), c.tileWidth);
    EXPECT_EQ(image->GetTile(0)->GetHeight(), c.tileHeight);
    EXPECT_TRUE(image->IsForced8Bit());
    EXPECT_TRUE(host->Provider()->IsImageCached(image));
    EXPECT_TRUE(image->IsReady());  // added without filtering
  }
}

TEST_F(MultiFilter, ThePictureIsDrawnScaledAndCentredInItsCell) {
  Open(300, 200);
  pictures.SetThumbSize(120);
  CMultiFilterImage* image = pictures.AddImage(host->Provider(), nullptr, L"p", 1, 0, nullptr, false);
  CCanvas canvas(200, 200, 0x00FF00FF);
  MacControlDC dc(nullptr);
  dc.BeginDraw();
  pictures.DisplayImage(&dc, image, 10, 10);
  dc.EndDraw();
  // 40 %: 120 x 80, centred vertically in the 120-pixel cell.
  EXPECT_EQ(canvas.Pixel(10, 29), 0x00FF00FFu);
  EXPECT_NE(canvas.Pixel(10, 30), 0x00FF00FFu);
  EXPECT_NE(canvas.Pixel(129, 109), 0x00FF00FFu);
  EXPECT_EQ(canvas.Pixel(129, 110), 0x00FF00FFu);
  EXPECT_EQ(canvas.Pixel(130, 50), 0x00FF00FFu);
}

TEST_F(MultiFilter, TheCacheIsOrderedByUseAndTrimmedFromItsOldestEnd) {
  Open(400, 300);
  for (int id : {1, 2, 3}) pictures.AddImage(host->Provider(), nullptr, nullptr, id, 0, nullptr, false);
  EXPECT_EQ(Ids(), (std::vector<int>{3, 2, 1}));
  // Looking a picture up with the flag moves it to the front.
  EXPECT_EQ(pictures.FindImage(1, true)->GetId(), 1);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(pictures.FindImage(3, false)->GetId(), 3);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(pictures.FindImage(9, true), nullptr);
  // A limit of 3 with three cached drops the least recently used first.
  pictures.AddImage(host->Provider(), nullptr, nullptr, 4, 3, nullptr, false);
  EXPECT_EQ(Ids(), (std::vector<int>{4, 1, 3}));
  pictures.RemoveImages(1);
  EXPECT_EQ(Ids(), (std::vector<int>{4}));
}

TEST_F(MultiFilter, MissingValuesAreTakenFromTheCurrentValues) {
  app.DeclareParameter('aaaa', 0, 100, 10);
  app.DeclareParameter(kXorKey, 0, 255, 77);
  app.DeclareParameter('cccc', 0, 100, 30);
  pictures.SetApplication(&app);
  CValueDataList list;
  list.GetValues().push_back(CValueData(kXorKey, 5));
  pictures.FillMissing(&list);
  ASSERT_EQ(list.GetValues().size(), 3u);
  EXPECT_EQ(list.GetByKey(kXorKey)->GetInt(), 5);
  EXPECT_EQ(list.GetByKey('aaaa')->GetInt(), 10);
  EXPECT_EQ(list.GetByKey('cccc')->GetInt(), 30);
  EXPECT_EQ(list.GetByKey('cccc')->GetMapKey(), kUnmappedKey);
}

TEST_F(MultiFilter, PicturesAreFilteredWithTheirOwnValuesAndThenReady) {
  app.DeclareParameter(kXorKey, 0, 255, 0x11);
  Open(1000, 600);
  CValueDataList own = XorValues(0x0F);
  CValueDataList empty;  // completed from the current values: 0x11
  CMultiFilterImage* a = pictures.AddImage(host->Provider(), &own, L"own", 1, 0, nullptr, true);
  CMultiFilterImage* b = pictures.AddImage(host->Provider(), &empty, L"current", 2, 0, nullptr, true);
  EXPECT_FALSE(a->IsReady());
  EXPECT_FALSE(b->IsReady());
  EXPECT_TRUE(filter.IsTileWaiting(a->GetTile(0)));
  EXPECT_EQ(filter.GetRegisteredImagesCount(), 2);
  ASSERT_TRUE(RunFilterToTheEnd(&filter));
  EXPECT_TRUE(a->IsReady());
  EXPECT_TRUE(b->IsReady());
  EXPECT_GT(pictures.readyCalls, 0);
  // Drawn at 100 % of their 500-pixel long side, 500 x 300 centred in the
  // cell: the filtered chart, sampled every second pixel.
  pictures.SetThumbSize(500);
  CCanvas canvas(500, 500);
  MacControlDC dc(nullptr);
  dc.BeginDraw();
  pictures.DisplayImage(&dc, a, 0, 0);
  EXPECT_EQ(canvas.Pixel(10, 150), FilteredChartColor(21, 101, 0x0F));
  pictures.DisplayImage(&dc, b, 0, 0);
  EXPECT_EQ(canvas.Pixel(10, 150), FilteredChartColor(21, 101, 0x11));
  dc.EndDraw();
}

TEST_F(MultiFilter, RemovingPicturesLeavesNothingInTheImageFilter) {
  Open(1000, 600);
  filter.Hold();
  CValueDataList values = XorValues(1);
  for (int id : {1, 2, 3}) pictures.AddImage(host->Provider(), &values, nullptr, id, 0, nullptr, true);
  ASSERT_TRUE(uitest::RunUntil([&] { return filter.IsProcessingTiles(nullptr); }));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    filter.Release();
  });
  pictures.RemoveImages(0);
  release.join();
  EXPECT_EQ(pictures.GetImageCount(), 0);
  EXPECT_FALSE(filter.HasWaitingTiles(nullptr));
  EXPECT_FALSE(filter.IsProcessingTiles(nullptr));
  EXPECT_EQ(filter.GetRegisteredImagesCount(), 0);
  // Detached, the multi-filter no longer hears of the image filter.
  pictures.SetImageFilter(nullptr);
  const int calls = pictures.readyCalls;
  filter.NotifyTileFiltered();
  EXPECT_EQ(pictures.readyCalls, calls);
}

// A picture without an image filter is never filtered and never ready.
TEST_F(MultiFilter, WithoutAnImageFilterAPictureToBeFilteredStaysNotReady) {
  host = std::make_unique<CPreviewHost>(400, 300);
  CMultiFilter m;
  CValueDataList values = XorValues(1);
  CMultiFilterImage* image = m.AddImage(host->Provider(), &values, nullptr, 1, 0, nullptr, true);
  EXPECT_FALSE(image->IsReady());
  CCanvas canvas(300, 300, 0x00FF00FF);
  MacControlDC dc(nullptr);
  dc.BeginDraw();
  m.DisplayImage(&dc, image, 0, 0);
  dc.EndDraw();
  EXPECT_EQ(canvas.Pixel(100, 100), 0x00FF00FFu);
}

}  // namespace
