// The host data provider against a host held in memory: sample conversions,
// planes, masks, transparency, progress, Lab handling and the cache.
#include <gtest/gtest.h>

#include <cairo.h>

#include <new>
#include <vector>

#include "FakeFilterHost.h"
#include "FakeHostCall.h"
#include "FakeApplication.h"
#include "core/HostResult.h"
#include "core/HostSuites.h"
#include "core/Image.h"
#include "core/ImagePSDataProvider.h"
#include "core/PluginMain.h"
#include "ui/MacControlDC.h"
#include "ui/UITypes.h"

TARVELLO_USING_NS

namespace {

using Doc = FakeFilterHost::Document;

using Call = FakeHostCall;

// A document of the fake host: RGB (or greyscale with one plane), 8 or 16 bits.
Doc MakeDoc(int width, int height, int depth = 8, int planes = 3) {
  Doc d;
  d.width = width;
  d.height = height;
  d.depth = depth;
  d.colourPlanes = planes;
  d.imageMode = planes == 1 ? (depth == 16 ? kHostModeGrayScale16 : kHostModeGrayScale)
                            : (depth == 16 ? kHostModeRGB16 : kHostModeRGB);
  return d;
}

// Sets up an image on the provider and creates its tiles.
void Configure(CImage& image, CImageDataProvider* provider, int w, int h, int tile = 600, int padding = 92,
               float scale = 1.0f, bool forced = false) {
  image.SetSize(w, h);
  image.SetTileSize(tile, padding);
  image.SetScale(scale);
  image.SetForced8Bit(forced);
  image.SetDataProvider(provider);
  image.CreateTiles();
}

CImagePSTileData* Data(CImageTile* tile) { return static_cast<CImagePSTileData*>(tile->GetData()); }

TEST(ImagePSDataProvider, SixteenBitSamplesWidenAndNarrow) {
  Doc doc = MakeDoc(4, 1, 16);
  FakeFilterHost host(doc);
  const uint16_t in[] = {32768, 16384, 64, 63};
  for (int x = 0; x < 4; ++x)
    for (int p = 0; p < 3; ++p) host.Sample(p, x, 0) = in[x];
  Call call(host);
  CImagePSDataProvider provider(nullptr);

  // Full depth: doubled, 32768 capped at 65535; back: halved, 65535 to
  // 32768, so unfiltered samples come back as they were.
  CImage image;
  Configure(image, &provider, 4, 1);
  CImageTile* tile = image.GetTile(0);
  ASSERT_TRUE(provider.LoadSourceTile(tile));
  EXPECT_EQ(tile->GetBpp(), 48);
  const auto* wide = static_cast<uint16_t*>(Data(tile)->GetSourceData());
  EXPECT_EQ((std::vector<int>{wide[0], wide[1], wide[2], wide[3]}), (std::vector<int>{65535, 32768, 128, 126}));
  ASSERT_TRUE(provider.SaveTile(tile));
  host.EndCall();
  EXPECT_EQ((std::vector<int>{host.Sample(0, 0, 0), host.Sample(0, 1, 0), host.Sample(0, 2, 0), host.Sample(0, 3, 0)}),
            (std::vector<int>{32768, 16384, 64, 63}));

  // Forced to 8 bits: v / 128 rounded, at most 255; back: times 128.
  for (int x = 0; x < 4; ++x)
    for (int p = 0; p < 3; ++p) host.Sample(p, x, 0) = in[x];
  CImage narrow;
  Configure(narrow, &provider, 4, 1, 600, 92, 1.0f, true);
  tile = narrow.GetTile(0);
  ASSERT_TRUE(provider.LoadSourceTile(tile));
  EXPECT_EQ(tile->GetBpp(), 24);
  const auto* bytes = static_cast<uint8_t*>(Data(tile)->GetSourceData());
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{255, 128, 1, 0}));
  ASSERT_TRUE(provider.SaveTile(tile));
  host.EndCall();
  EXPECT_EQ(host.Sample(1, 1, 0), 128 * 128);
}

// An engine that works on the host's own 16-bit range gets the samples as
// they are and writes back nothing above the host's 32768.
TEST(ImagePSDataProvider, SixteenBitSamplesCanStayInTheHostsRange) {
  Doc doc = MakeDoc(4, 1, 16);
  FakeFilterHost host(doc);
  const uint16_t in[] = {32768, 16384, 64, 63};
  for (int x = 0; x < 4; ++x)
    for (int p = 0; p < 3; ++p) host.Sample(p, x, 0) = in[x];
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  provider.SetKeepsHostRange16(true);
  CImage image;
  Configure(image, &provider, 4, 1);
  CImageTile* tile = image.GetTile(0);
  ASSERT_TRUE(provider.LoadSourceTile(tile));
  auto* samples = static_cast<uint16_t*>(Data(tile)->GetSourceData());
  EXPECT_EQ((std::vector<int>{samples[0], samples[1], samples[2], samples[3]}),
            (std::vector<int>{32768, 16384, 64, 63}));
  samples[0] = 32782;  // beyond the host's range
  samples[1] = 65534;
  samples[2] = 100;
  ASSERT_TRUE(provider.SaveTile(tile));
  host.EndCall();
  EXPECT_EQ((std::vector<int>{host.Sample(0, 0, 0), host.Sample(0, 1, 0), host.Sample(0, 2, 0), host.Sample(0, 3, 0)}),
            (std::vector<int>{32768, 32768, 100, 63}));
}

TEST(ImagePSDataProvider, GreyscaleLoadsThreePlanesAndSavesOne) {
  Doc doc = MakeDoc(3, 2, 8, 1);
  FakeFilterHost host(doc);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) host.Sample(0, x, y) = static_cast<uint16_t>(10 * x + y);
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  CImage image;
  Configure(image, &provider, 3, 2);
  CImageTile* tile = image.GetTile(0);
  ASSERT_TRUE(provider.LoadSourceTile(tile));
  auto* s = static_cast<uint8_t*>(Data(tile)->GetSourceData());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s[i], s[6 + i]);
    EXPECT_EQ(s[i], s[12 + i]);
    s[i] = static_cast<uint8_t>(s[i] + 100);
    s[6 + i] = 7;  // other planes are not written back
  }
  ASSERT_TRUE(provider.SaveTile(tile));
  host.EndCall();
  EXPECT_EQ(host.Sample(0, 2, 1), 121);
  // Only plane 0 was requested for output.
  EXPECT_EQ(host.PlaneCount(), 1);
}

TEST(ImagePSDataProvider, RequestsAreThePaddedTileInTheFilterArea) {
  Doc doc = MakeDoc(1400, 100);
  doc.mask = true;
  FakeFilterHost host(doc);
  host.record.filterRect = HostRect32{100, 10, 1300, 90};  // a selection's bounds
  for (int x = 0; x < 1400; ++x) host.MaskAt(x, 20) = static_cast<uint8_t>(x & 0xFF);
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  EXPECT_EQ(provider.GetImageWidth(), 1200);
  EXPECT_EQ(provider.GetImageHeight(), 80);
  host.inRequests.clear();
  CImage image;
  Configure(image, &provider, 1200, 80);
  ASSERT_EQ(image.GetTileCount(), 2);
  CImageTile* second = image.GetTile(1);
  ASSERT_TRUE(provider.LoadSourceTile(second));
  ASSERT_EQ(host.inRequests.size(), 3u);  // one request per colour plane
  const HostRect32 r = host.inRequests[0];
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{100 + 508, 10, 1300, 90}));
  EXPECT_EQ(host.record.inputRate, 65536);
  // The mask plane came with plane 0: tile x 0 is document x 608.
  const auto* mask = static_cast<uint8_t*>(Data(second)->GetMaskData());
  EXPECT_EQ(mask[10 * second->GetWidth() + 0], 608 & 0xFF);
  // Requests are cleared afterwards.
  EXPECT_EQ(host.record.inRect.right, 0);
  EXPECT_EQ(host.record.maskRect.right, 0);
}

struct TransparencyCase {
  const char* name;
  bool tileHasTransparency;
  uint8_t hostValue, tileTransparency, engineOutput;
  int expected;
};

class SaveTransparency : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(SaveTransparency, WritesOnlyWhatTheEngineReduced) {
  const TransparencyCase& c = GetParam();
  Doc doc = MakeDoc(2, 1);
  doc.transparency = true;
  FakeFilterHost host(doc);
  host.Sample(3, 0, 0) = c.hostValue;
  if (!c.tileHasTransparency) host.record.inTransparencyMask = 0;  // the layer's plane is not read
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  CImage image;
  Configure(image, &provider, 2, 1);
  CImageTile* tile = image.GetTile(0);
  ASSERT_TRUE(provider.LoadSourceTile(tile));
  ASSERT_EQ(Data(tile)->GetTransData() != nullptr, c.tileHasTransparency);
  if (c.tileHasTransparency) static_cast<uint8_t*>(Data(tile)->GetTransData())[0] = c.tileTransparency;
  static_cast<uint8_t*>(Data(tile)->GetColorMaskData())[0] = c.engineOutput;
  ASSERT_TRUE(provider.SaveTile(tile));
  host.EndCall();
  EXPECT_EQ(host.Sample(3, 0, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveTransparency,
    ::testing::Values(TransparencyCase{"OpaqueOverHalf", true, 128, 128, 255, 128},
                      TransparencyCase{"LowerOverHalf", true, 128, 128, 100, 100},
                      TransparencyCase{"EqualKeeps", true, 128, 128, 128, 128},
                      TransparencyCase{"NoPlaneOpaqueKeeps", false, 77, 0, 255, 77},
                      TransparencyCase{"NoPlaneWrites", false, 77, 0, 30, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImagePSDataProvider, WithoutOutputTransparencyOnlyColourIsWritten) {
  Doc doc = MakeDoc(2, 1);
  doc.transparency = true;
  FakeFilterHost host(doc);
  host.Sample(3, 0, 0) = 128;
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  CImage image;
  Configure(image, &provider, 2, 1);
  CImageTile* tile = image.GetTile(0);
  ASSERT_TRUE(provider.LoadSourceTile(tile));
  Data(tile)->SetOutTransData(nullptr);  // the engine produced none
  static_cast<uint8_t*>(Data(tile)->GetSourceData())[0] = 9;
  ASSERT_TRUE(provider.SaveTile(tile));
  host.EndCall();
  EXPECT_EQ(host.Sample(0, 0, 0), 9);
  EXPECT_EQ(host.Sample(3, 0, 0), 128);
}

TEST(ImagePSDataProvider, ProgressOnEverySecondTileAndTheLast) {
  struct Case {
    int tiles;
    std::vector<int> reported;
  };
  for (const Case& c : {Case{10, {2, 4, 6, 8, 10}}, Case{7, {2, 4, 6, 7}}, Case{1, {1}}}) {
    Doc doc = MakeDoc(10 * c.tiles, 5);
    FakeFilterHost host(doc);
    Call call(host);
    CImagePSDataProvider provider(nullptr);
    CImage image;
    Configure(image, &provider, doc.width, 5, 10, 2);
    ASSERT_EQ(image.GetTileCount(), c.tiles);
    host.progress.clear();
    for (int i = 0; i < c.tiles; ++i) {
      ASSERT_TRUE(provider.LoadSourceTile(image.GetTile(i)));
      ASSERT_TRUE(provider.SaveTile(image.GetTile(i)));
    }
    std::vector<int> reported;
    for (auto [done, total] : host.progress) {
      reported.push_back(done);
      EXPECT_EQ(total, c.tiles);
    }
    EXPECT_EQ(reported, c.reported) << c.tiles << " tiles";
  }
}

TEST(ImagePSDataProvider, HostErrorStopsTheLoadAndMarksACancel) {
  Doc doc = MakeDoc(4, 4);
  FakeFilterHost host(doc);
  Call call(host);
  FakeApplication application;
  CImagePSDataProvider provider(&application);
  CImage image;
  Configure(image, &provider, 4, 4);
  host.failAdvanceAt = host.advanceCalls + 1;  // the second plane
  EXPECT_FALSE(provider.LoadSourceTile(image.GetTile(0)));
  EXPECT_EQ(call.result, kHostErrUserCancelled);
  EXPECT_TRUE(application.IsUserCancelled());
}

TEST(ImagePSDataProvider, FailedAllocationMakesTheLoadFalse) {
  Doc doc = MakeDoc(64, 64);
  FakeFilterHost host(doc);
  Call call(host);
  FakeApplication application;
  CImagePSDataProvider provider(&application);
  CImage image;
  Configure(image, &provider, 64, 64);
  application.failAllocations = true;
  EXPECT_FALSE(provider.LoadSourceTile(image.GetTile(0)));  // no exception
  EXPECT_FALSE(provider.LoadTile(image.GetTile(0)));
}

TEST(ImagePSDataProvider, LabIsFilteredInLabUnlessThePreferenceAsks) {
  struct Case {
    int16_t mode;
    int preference;
    bool labFlag;
    int batchesOnLoad;
  };
  const Case cases[] = {{kHostModeLab, 0, true, 0}, {kHostModeLab, 1, false, 1}, {kHostModeRGB, 0, false, 0},
                        {kHostModeRGB, 2, true, 1}};
  for (const Case& c : cases) {
    Doc doc = MakeDoc(2, 1);
    doc.imageMode = c.mode;
    FakeFilterHost host(doc);
    host.Sample(0, 0, 0) = 40;
    Call call(host);
    FakeApplication application;
    application.DeclarePreference('prLb', c.preference);
    CImagePSDataProvider provider(&application);
    CImage image;
    Configure(image, &provider, 2, 1);
    host.colourBatches = 0;
    ASSERT_TRUE(provider.LoadSourceTile(image.GetTile(0)));
    EXPECT_EQ(image.GetTile(0)->IsLABMode(), c.labFlag);
    EXPECT_EQ(host.colourBatches, c.batchesOnLoad);
    ASSERT_TRUE(provider.SaveTile(image.GetTile(0)));
    host.EndCall();
    EXPECT_EQ(host.colourBatches, 2 * c.batchesOnLoad);  // converted back before saving
    EXPECT_EQ(host.Sample(0, 0, 0), 40);                 // round trip
  }
}

TEST(ImagePSDataProvider, ColourConversionGoesInBatchesOfTenThousand) {
  Doc doc = MakeDoc(150, 150, 16);  // 22500 pixels: three batches
  doc.imageMode = kHostModeLab16;
  FakeFilterHost host(doc);
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  CImage image;
  Configure(image, &provider, 150, 150);
  ASSERT_TRUE(provider.LoadSourceTile(image.GetTile(0)));
  host.colourBatches = 0;
  provider.ConvertLAB(image.GetTile(0), true);
  EXPECT_EQ(host.colourBatches, 3);
  host.refuseColorSuite = true;
  ReleaseAllSuites();
  EXPECT_THROW(provider.ConvertLAB(image.GetTile(0), true), CHostError);
  ReleaseAllSuites();
}

TEST(ImagePSDataProvider, CacheServesPreviewTilesWithoutTheHost) {
  Doc doc = MakeDoc(800, 400);
  FakeFilterHost host(doc);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 800; ++x) host.Sample(0, x, y) = static_cast<uint16_t>((x + y) & 0xFF);
  Call call(host);
  // The full-size 8-bit copy is listed, but read only when first asked for.
  CImagePSDataProvider provider(nullptr);
  EXPECT_EQ(provider.GetCachedImageCount(), 1);
  EXPECT_TRUE(provider.HasCopyOnFirstUse());
  EXPECT_TRUE(host.inRequests.empty());

  // The same geometry reads it once, then is served from the cache.
  CImage full;
  Configure(full, &provider, 800, 400, 600, 92, 1.0f, true);
  EXPECT_TRUE(provider.IsImageCached(&full));
  EXPECT_FALSE(provider.HasCopyOnFirstUse());
  const size_t requestsAfterInit = host.inRequests.size();
  EXPECT_EQ(requestsAfterInit, 6u);  // two tiles, three planes
  EXPECT_EQ(provider.GetCachedImageCount(), 1);
  EXPECT_TRUE(provider.CacheImage(&full, false));
  ASSERT_TRUE(provider.LoadTile(full.GetTile(1)));
  EXPECT_EQ(host.inRequests.size(), requestsAfterInit);

  // A quarter-scale copy of the same depth is decimated, not read.
  CImage quarter;
  Configure(quarter, &provider, 800, 400, 150, 23, 0.25f, true);
  ASSERT_TRUE(provider.CacheImage(&quarter, false));
  EXPECT_EQ(host.inRequests.size(), requestsAfterInit);
  ASSERT_TRUE(provider.LoadTile(quarter.GetTile(0)));
  const auto* s = static_cast<uint8_t*>(Data(quarter.GetTile(0))->GetSourceData());
  EXPECT_EQ(s[0], (2 + 2) & 0xFF);  // source pixel (2, 2)

  // An unforced quarter copy finds no copy of its depth and reads the host.
  CImage unforced;
  Configure(unforced, &provider, 800, 400, 150, 23, 0.25f, false);
  ASSERT_TRUE(provider.CacheImage(&unforced, false));
  EXPECT_GT(host.inRequests.size(), requestsAfterInit);
  EXPECT_EQ(host.record.inputRate, 4 * 65536);

  CImage never;
  Configure(never, &provider, 10, 10);
  EXPECT_FALSE(provider.UncacheImage(&never));
  EXPECT_TRUE(provider.UncacheImage(&quarter));
  EXPECT_FALSE(provider.IsImageCached(&quarter));

  // After ClearCache the copies hold no tiles and loads go to the host.
  provider.ClearCache();
  const size_t before = host.inRequests.size();
  ASSERT_TRUE(provider.LoadTile(full.GetTile(0)));
  EXPECT_GT(host.inRequests.size(), before);
}

// The full-size 8-bit copy is read on first use only: a run that clears the
// cache first (the final apply) never reads it, and a read the host fails
// leaves no copy behind, as reading it at once would have.
TEST(ImagePSDataProvider, TheFullSizeCopyIsReadOnlyWhenFirstAskedFor) {
  Doc doc = MakeDoc(800, 400);
  {
    FakeFilterHost host(doc);
    Call call(host);
    CImagePSDataProvider provider(nullptr);
    provider.ClearCache();
    EXPECT_FALSE(provider.HasCopyOnFirstUse());
    CImage apply;
    Configure(apply, &provider, 800, 400, 600, 92, 1.0f, false);
    ASSERT_TRUE(provider.LoadTile(apply.GetTile(0)));
    EXPECT_EQ(host.inRequests.size(), 3u);  // the apply tile's planes only
  }
  {
    FakeFilterHost host(doc);
    host.failAdvanceAt = 1;
    Call call(host);
    CImagePSDataProvider provider(nullptr);
    CImage full;
    Configure(full, &provider, 800, 400, 600, 92, 1.0f, true);
    EXPECT_FALSE(provider.IsImageCached(&full));
    EXPECT_EQ(provider.GetCachedImageCount(), 0);
  }
}

// A preview tile decimated from the full-size copy holds the same kind of
// samples as that copy, so the engine filters Lab samples as Lab at every
// preview scale.
TEST(ImagePSDataProvider, DecimatedCopiesKeepTheLabFlagOfTheirSource) {
  struct Case {
    int16_t mode;
    int preference;
    bool labFlag;
  };
  for (const Case& c : {Case{kHostModeLab, 0, true}, Case{kHostModeRGB, 2, true}, Case{kHostModeLab, 1, false},
                        Case{kHostModeRGB, 0, false}}) {
    Doc doc = MakeDoc(64, 32);
    doc.imageMode = c.mode;
    FakeFilterHost host(doc);
    Call call(host);
    FakeApplication application;
    application.DeclarePreference('prLb', c.preference);
    CImagePSDataProvider provider(&application);
    CImage half;
    Configure(half, &provider, 64, 32, 300, 46, 0.5f, true);
    // The full-size copy is read first; the half is decimated from it.
    ASSERT_TRUE(provider.CacheImage(&half, false));
    EXPECT_FALSE(provider.HasCopyOnFirstUse());
    EXPECT_EQ(host.inRequests.size(), 3u);
    EXPECT_EQ(provider.GetCachedImageCount(), 2);
    ASSERT_TRUE(provider.LoadTile(half.GetTile(0)));
    EXPECT_EQ(half.GetTile(0)->IsLABMode(), c.labFlag) << c.mode << " " << c.preference;
  }
}

TEST(ImagePSDataProvider, PixelQueriesGiveEightBitColours) {
  for (int depth : {8, 16}) {
    Doc doc = MakeDoc(20, 10, depth);
    FakeFilterHost host(doc);
    const int scale = depth == 16 ? 128 : 1;  // host 16-bit samples are 0..32768
    host.Sample(0, 7, 3) = static_cast<uint16_t>(10 * scale);
    host.Sample(1, 7, 3) = static_cast<uint16_t>(20 * scale);
    host.Sample(2, 7, 3) = static_cast<uint16_t>(30 * scale);
    Call call(host);
    CImagePSDataProvider provider(nullptr);
    CImage image;
    Configure(image, &provider, 20, 10, 8, 2);
    CDPoint point{3, 7};  // v, h
    // Loaded on demand; 16-bit working samples (twice the host's) give
    // their high byte.
    EXPECT_EQ(image.GetPixel(&point, true), 10u | (20u << 8) | (30u << 16)) << depth;
    CDPoint outside{3, 40};
    EXPECT_EQ(image.GetPixel(&outside, true), 0u);
  }
}

TEST(ImagePSDataProvider, CentreIsThatOfTheFullySelectedPixels) {
  Doc doc = MakeDoc(100, 60);
  doc.mask = true;
  FakeFilterHost host(doc);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) host.MaskAt(x, y) = (x >= 60 && x <= 80 && y >= 10 && y <= 30) ? 255 : 128;
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  CImage half;
  Configure(half, &provider, 100, 60, 30, 4, 0.5f, true);
  ASSERT_TRUE(provider.CacheImage(&half, false));
  CCacheImage* cached = provider.FindCachedImage(&half);
  CDPoint centre{0, 0};
  provider.GetImageCenter(cached, &centre);
  // Decimated at every second pixel from (1, 1): 61..79 x 11..29 are sampled.
  EXPECT_NEAR(centre.h, 70, 1);
  EXPECT_NEAR(centre.v, 20, 1);

  host.record.haveMask = 0;  // without a selection: half the size
  provider.GetImageCenter(cached, &centre);
  EXPECT_EQ(centre.h, 50);
  EXPECT_EQ(centre.v, 30);
}

TEST(ImagePSDataProvider, DisplayedTileKeepsOnlyItsRenderedImage) {
  for (int depth : {8, 16}) {
    Doc doc = MakeDoc(40, 20, depth);
    doc.mask = true;
    FakeFilterHost host(doc);
    Call call(host);
    CImagePSDataProvider provider(nullptr);
    CImage image;
    Configure(image, &provider, 40, 20, 20, 4);
    CImageTile* tile = image.GetTile(1);  // inner (20,0)-(40,20), outer from 16
    ASSERT_TRUE(tile->LoadData());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(surface);
    {
      CDrawTarget target(cr);
      MacControlDC dc(nullptr);
      dc.BeginDraw();
      CDPointF position{10.0f, 20.0f};
      CDRect drawn{};
      host.displays.clear();
      provider.DisplayTile(&dc, tile, &position, 200.0, false, &drawn);
      // From the inner top-left corner (outer + 4) to the outer bottom-right.
      EXPECT_EQ((std::vector<int>{drawn.left, drawn.top, drawn.right, drawn.bottom}), (std::vector<int>{18, 20, 58, 60}));
      ASSERT_EQ(host.displays.size(), 1u);
      const auto& d = host.displays[0];
      EXPECT_EQ(d.map.colBytes, depth == 16 ? 2 : 1);
      EXPECT_EQ(d.map.rowBytes, 24 * d.map.colBytes);
      EXPECT_EQ(d.map.planeBytes, 24 * 20 * d.map.colBytes);
      EXPECT_TRUE(d.hadMask);
      EXPECT_EQ(d.map.imageMode, kHostModeRGB);  // 16-bit RGB is shown as RGB
      EXPECT_TRUE(provider.CanDisplayTile(tile));
      EXPECT_EQ(Data(tile)->GetSourceData(), nullptr);  // only the rendering is kept

      // Drawn again without redraw: the kept rendering, no host call.
      provider.DisplayTile(&dc, tile, &position, 100.0, false, nullptr);
      EXPECT_EQ(host.displays.size(), 1u);
      // A redraw loads the tile again and renders it anew.
      provider.DisplayTile(&dc, tile, &position, 100.0, true, nullptr);
      EXPECT_EQ(host.displays.size(), 2u);
      dc.EndDraw();
      provider.UndisplayTile(&dc, tile);
      EXPECT_FALSE(provider.CanDisplayTile(tile));
    }
    cairo_surface_flush(surface);
    // Something was painted inside the destination rectangle.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    EXPECT_NE(px[40 * stride + 30], 0u);
    EXPECT_EQ(px[5 * stride + 5], 0u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}

// A tile of a cached geometry that holds no samples is drawn from the
// cached copy without copying its samples into the tile: reduced to what
// the zoom shows (the mean of each block of samples), and made again when
// the zoom asks for another reduction.
TEST(ImagePSDataProvider, TilesWithoutSamplesAreDrawnFromTheCachedCopyAtTheirZoom) {
  Doc doc = MakeDoc(1200, 800);
  FakeFilterHost host(doc);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x)
      for (int p = 0; p < 3; ++p) host.Sample(p, x, y) = static_cast<uint16_t>((x + 2 * y + 3 * p) & 255);
  Call call(host);
  CImagePSDataProvider provider(nullptr);  // caches the 600 / 92 8-bit copy
  CImage image;
  Configure(image, &provider, 1200, 800, 600, 92, 1.0f, true);
  CImageTile* tile = image.GetTile(3);  // inner (600,600)-(1200,800), outer from (508,508)
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400);
  cairo_t* cr = cairo_create(surface);
  {
    CDrawTarget target(cr);
    MacControlDC dc(nullptr);
    dc.BeginDraw();
    CDPointF position{0.0f, 0.0f};
    host.displays.clear();
    // At 25 %: the shown part (from the inner corner, 600 x 200) in blocks of 4.
    provider.DisplayTile(&dc, tile, &position, 25.0, false, nullptr);
    ASSERT_EQ(host.displays.size(), 1u);
    EXPECT_EQ(host.displays[0].map.bounds.right, 150);
    EXPECT_EQ(host.displays[0].map.bounds.bottom, 50);
    const auto* reduced = static_cast<const uint8_t*>(host.displays[0].map.baseAddr);
    // Block (1, 2): samples x 604..607, y 608..611 of the red plane.
    int sum = 0;
    for (int y = 608; y < 612; ++y)
      for (int x = 604; x < 608; ++x) sum += (x + 2 * y) & 255;
    EXPECT_EQ(reduced[2 * 150 + 1], (sum + 8) / 16);
    EXPECT_EQ(Data(tile)->GetSourceData(), nullptr);
    EXPECT_TRUE(provider.CanDisplayTile(tile));
    // The same reduction again: the rendering is kept.
    provider.DisplayTile(&dc, tile, &position, 22.0, false, nullptr);
    EXPECT_EQ(host.displays.size(), 1u);
    // Another one: rendered again, at 100 % at full size.
    provider.DisplayTile(&dc, tile, &position, 100.0, false, nullptr);
    ASSERT_EQ(host.displays.size(), 2u);
    EXPECT_EQ(host.displays[1].map.bounds.right, 692);  // the whole tile
    EXPECT_EQ(Data(tile)->GetSourceData(), nullptr);
    dc.EndDraw();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Filtered samples can be rendered ahead: the old rendering stays on show
// until the tile is drawn with redraw, which then shows the new one without
// rendering; new samples loaded into the tile drop a rendering made ahead.
TEST(ImagePSDataProvider, ARenderingMadeAheadIsShownAtTheNextRedraw) {
  Doc doc = MakeDoc(40, 20);
  FakeFilterHost host(doc);
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  CImage image;
  Configure(image, &provider, 40, 20, 20, 4);
  CImageTile* tile = image.GetTile(0);
  ASSERT_TRUE(tile->LoadData());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(surface);
  {
    CDrawTarget target(cr);
    MacControlDC dc(nullptr);
    CDPointF position{0.0f, 0.0f};
    dc.BeginDraw();
    provider.DisplayTile(&dc, tile, &position, 100.0, false, nullptr);
    dc.EndDraw();
    void* shown = Data(tile)->GetDisplayData();
    host.displays.clear();
    // Rendered ahead outside a paint.
    ASSERT_TRUE(tile->LoadData());
    EXPECT_TRUE(provider.PrepareDisplayTile(&dc, tile, &position, 100.0));
    EXPECT_EQ(host.displays.size(), 1u);
    EXPECT_EQ(Data(tile)->GetSourceData(), nullptr);
    EXPECT_FALSE(provider.PrepareDisplayTile(&dc, tile, &position, 100.0));  // nothing left to render
    dc.BeginDraw();
    provider.DisplayTile(&dc, tile, &position, 100.0, false, nullptr);
    EXPECT_EQ(Data(tile)->GetDisplayData(), shown);
    void* ahead = Data(tile)->GetPendingDisplayData();
    ASSERT_NE(ahead, nullptr);
    provider.DisplayTile(&dc, tile, &position, 100.0, true, nullptr);
    EXPECT_EQ(Data(tile)->GetDisplayData(), ahead);
    EXPECT_EQ(Data(tile)->GetPendingDisplayData(), nullptr);
    EXPECT_EQ(host.displays.size(), 1u);
    dc.EndDraw();
    // A rendering made ahead of samples that are replaced is dropped.
    ASSERT_TRUE(tile->LoadData());
    EXPECT_TRUE(provider.PrepareDisplayTile(&dc, tile, &position, 100.0));
    ASSERT_TRUE(tile->LoadData());
    EXPECT_EQ(Data(tile)->GetPendingDisplayData(), nullptr);
    provider.UndisplayTile(&dc, tile);
    EXPECT_FALSE(provider.CanDisplayTile(tile));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(ImagePSDataProvider, ImagesBeyondTheCoordinateLimitAreRefused) {
  Doc doc = MakeDoc(40000, 2);
  FakeFilterHost host(doc);
  Call call(host);
  CImagePSDataProvider provider(nullptr);
  EXPECT_FALSE(provider.IsImageSupported());
  EXPECT_EQ(provider.GetCachedImageCount(), 0);
  EXPECT_TRUE(host.inRequests.empty());  // nothing read
  CImage image;
  Configure(image, &provider, 40000, 2);  // gets no tiles
  EXPECT_EQ(image.GetTileCount(), 0);
}

}  // namespace
