// The preview shows what the filter will write: at 100 % the image view,
// filtering only its visible tiles with Zephyra's noise filter, shows the
// same pixels as the final apply of the whole image with the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "ZPApplication.h"
#include "core/Session.h"
#include "core/tests/FakeApplication.h"
#include "engine/ColorTables.h"
#include "engine/ImageZPFilter.h"
#include "workbench/ImageView.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;

namespace {

// Zephyra's product object, tables and noise filter on an application, as
// the application's Init leaves them.
struct ZephyraSettings {
  ZephyraSettings() {
    CreateLAB2YCrCbCTables(false);
    product = new CZPApplication(&application);
    application.SetFunction(product);
    application.SetImageFilter(product->NewImageFilter());
    product->InitFilterParams();
    product->InitPrefParams();
  }
  ~ZephyraSettings() {
    // The provider belongs to the test's host.
    application.SetImageDataProvider(nullptr);
    DeleteLAB2YCrCbCTables();
  }
  CImageZPFilter* Filter() { return static_cast<CImageZPFilter*>(application.GetImageFilter()); }
  CValueDataList CurrentValues() {
    CValueDataList list;
    list.FillFrom(application.GetSession()->GetCurrent());
    return list;
  }
  FakeApplication application;
  CZPApplication* product;  // owned by the application
};

// A photograph-like scene with noise of about 8 levels.
int NoisyScene(int x, int y, int c) {
  static const auto scene = Scene(1500, 1000);
  const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u) ^
                     (static_cast<uint32_t>(c) * 97u);
  return std::clamp(scene(x, y, c) + static_cast<int>(h % 17) - 8, 0, 255);
}

TEST(PreviewMatchesApply, AtFullSizeThePreviewShowsThePixelsTheApplyWrites) {
  CPreviewHost host(1500, 1000, NoisyScene);
  ZephyraSettings zephyra;
  zephyra.application.SetImageDataProvider(host.Provider());
  ASSERT_EQ(zephyra.product->BuildProfile(), 0);
  CImageZPFilter* filter = zephyra.Filter();
  filter->Init(4);
  // A stronger reduction than the defaults, so that the filter shows.
  CValueDataList values = zephyra.CurrentValues();
  values.GetByKey('stvK')->SetInt(values.GetByKey('stvK')->GetInt() + 30);

  // The preview at 100 % over the middle of the image, in Accurate mode.
  CCanvas canvas(603, 403);
  {
    CTestView view;
    view.canvas = &canvas;
    view.SetImageInfo(1500, 1000, 600, 92, host.Provider());
    view.SetImageFilter(filter);
    filter->AddFilterHandler(&view);
    view.SetViewAvailable(true);
    view.ZoomTo(100, nullptr);
    view.SetOrigin(CDLongPoint{-300, -450});
    view.OnFilterParamChanged(&values, false, false);
    // Only the visible tiles are filtered; the last one's paint shows them.
    ASSERT_TRUE(RunFilterToTheEnd(filter, 30000));
    CImage* after = view.GetAfter();
    for (int i = 0; i < after->GetTileCount(); ++i)
      EXPECT_EQ(after->GetTile(i)->IsFilterChanged(), !view.IsTileVisible(after->GetTile(i), true)) << i;
    filter->StopFilter();
  }

  // The final apply of the whole image with the same values, its tiles
  // read from the unfiltered image as the host serves them.
  host.Host().servesUnfilteredInput = true;
  CImage image;
  image.SetSize(1500, 1000);
  image.SetTileSize(600, 92);
  image.SetDataProvider(host.Provider());
  ASSERT_TRUE(image.CreateTiles());
  filter->SetFilterParam(&values);
  for (int i = 0; i < image.GetTileCount(); ++i) filter->AddTile(image.GetTile(i), true, nullptr);
  filter->StartFilter(true, &image);
  ASSERT_EQ(filter->GetError(), 0);
  host.Host().EndCall();

  // Every pixel of the after area: view (x, y) is image (x - 1 + 450, y - 1 + 300).
  int differing = 0, changedByTheFilter = 0;
  for (int y = 1; y < 401; ++y)
    for (int x = 1; x < 601; ++x) {
      const int ix = x - 1 + 450, iy = y - 1 + 300;
      const CDColor written = MakeCDColor(host.Host().Sample(0, ix, iy), host.Host().Sample(1, ix, iy),
                                          host.Host().Sample(2, ix, iy));
      if (canvas.Pixel(x, y) != written) ++differing;
      if (written != MakeCDColor(NoisyScene(ix, iy, 0), NoisyScene(ix, iy, 1), NoisyScene(ix, iy, 2)))
        ++changedByTheFilter;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(changedByTheFilter, 600 * 400 / 2);
}

}  // namespace
