// Tiles of an image: geometry, lookup, equality and decimation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FakeImageProvider.h"
#include "core/Image.h"
#include "core/ImagePSTile.h"

// Checks how CImage splits a scaled image into tiles, finds a tile by point, compares geometry and
// passes the filter-changed flag on, and how CImageTile reports colour offsets. Size, scale and
// tile size are set before CreateTiles, whose result decides whether there are tiles to ask about.
// The last tests fill a full-size image from a fake provider and decimate it with ScaleFrom, then
// compare each pixel with the formula that produced the source.
TARVELLO_USING_NS

namespace {

// Lists the left and right edges of the first row's tiles, in index order. Tiles of lower rows
// would repeat the same columns, so those with a top other than 0 are skipped.
std::vector<std::pair<int, int>> Columns(CImage& image) {
  std::vector<std::pair<int, int>> columns;
  for (int i = 0; i < image.GetTileCount(); ++i) {
    const _RECT r = image.GetTile(i)->GetInnerRect();
    if (r.top == 0) columns.emplace_back(r.left, r.right);
  }
  return columns;
}

struct ColumnCase {
  int width;
  std::vector<std::pair<int, int>> columns;
};

class TileColumns : public ::testing::TestWithParam<ColumnCase> {};

// A quarter of 600 is 150. Width 750 leaves exactly 150 and keeps a second column, while 749
// leaves 149, which widens the first to 749. At 1940 the remainder of 140 joins the third column,
// making it 740 wide. An image narrower than a quarter tile still gets one column, as width 1
// shows.
TEST_P(TileColumns, RemainderBelowAQuarterTileIsMerged) {
  CImage image;
  image.SetSize(GetParam().width, 100);
  image.SetTileSize(600, 92);
  ASSERT_TRUE(image.CreateTiles());
  EXPECT_EQ(Columns(image), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Widths, TileColumns,
                         ::testing::Values(ColumnCase{1000, {{0, 600}, {600, 1000}}},
                                           ColumnCase{750, {{0, 600}, {600, 750}}},
                                           ColumnCase{749, {{0, 749}}},
                                           ColumnCase{700, {{0, 700}}},
                                           ColumnCase{600, {{0, 600}}},
                                           ColumnCase{1, {{0, 1}}},
                                           ColumnCase{1940, {{0, 600}, {600, 1200}, {1200, 1940}}}));

// A 3000-pixel side holds five tiles of 600, hence 25. Tile 6 spans 600 to 1200 both ways, and 92
// pixels of padding on each side give 508 to 1292. That is 784 pixels, which is also the largest
// tile size, since tiles at the border lose the padding that would fall outside the image.
TEST(Image, InteriorTileIsPaddedOnEverySideAndEdgesAreClipped) {
  CImage image;
  image.SetSize(3000, 3000);
  image.SetTileSize(600, 92);
  ASSERT_TRUE(image.CreateTiles());
  ASSERT_EQ(image.GetTileCount(), 25);
  // Row-major order: tile 6 is the second of the second row.
  CImageTile* interior = image.GetTile(6);
  EXPECT_EQ(interior->GetIndex(), 6);
  EXPECT_EQ(interior->GetImage(), &image);
  const _RECT in = interior->GetInnerRect();
  const _RECT out = interior->GetOuterRect();
  EXPECT_EQ((std::vector<int>{in.left, in.top, in.right, in.bottom}), (std::vector<int>{600, 600, 1200, 1200}));
  EXPECT_EQ((std::vector<int>{out.left, out.top, out.right, out.bottom}), (std::vector<int>{508, 508, 1292, 1292}));
  const _RECT first = image.GetTile(0)->GetOuterRect();
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.top, 0);
  const _RECT last = image.GetTile(24)->GetOuterRect();
  EXPECT_EQ(last.right, 3000);
  EXPECT_EQ(last.bottom, 3000);
  EXPECT_EQ(image.GetMaxTileWidth(), 784);
  EXPECT_EQ(image.GetMaxTileHeight(), 784);
}

// Half of 1001 is 500.5 and half of 501 is 250.5; both lose the fraction. The last tile must end
// at the truncated width, so tiles are laid out in scaled coordinates.
TEST(Image, ScaledSizeIsTruncated) {
  CImage image;
  image.SetSize(1001, 501);
  image.SetScale(0.5f);
  image.SetTileSize(300, 46);
  ASSERT_TRUE(image.CreateTiles());
  EXPECT_EQ(image.GetScaledWidth(), 500);
  EXPECT_EQ(image.GetScaledHeight(), 250);
  EXPECT_EQ(image.GetTile(image.GetTileCount() - 1)->GetInnerRect().right, 500);
  EXPECT_FLOAT_EQ(image.GetScalePerc(), 50.0f);
}

// CreateTiles must return false and leave a count of 0 and a null tile array when the scaled size
// or tile size is unusable. The limit applies after scaling: 70000 at 0.25 becomes 17500 and
// passes, though the unscaled width is far beyond it.
TEST(Image, DegenerateImagesGetNoTiles) {
  struct Case {
    int width, height, tileSize;
    float scale;
  };
  const Case cases[] = {
      {0, 100, 600, 1.0f},       // no width
      {100, 0, 600, 1.0f},       // no height
      {100, 100, 0, 1.0f},       // no tile size: would never advance
      {100, 100, -5, 1.0f},      //
      {1, 1, 600, 0.5f},         // scales to nothing
      {32768, 100, 600, 1.0f},   // beyond the coordinate limit
      {100, 40000, 600, 1.0f},   //
      {70000, 100, 600, 0.25f},  // 17500 scaled: inside the limit
  };
  for (const Case& c : cases) {
    CImage image;
    image.SetSize(c.width, c.height);
    image.SetTileSize(c.tileSize, 10);
    image.SetScale(c.scale);
    // The one row expected to succeed is recognised by its width, so another valid row needs this
    // condition extended.
    const bool inside = c.width == 70000;
    EXPECT_EQ(image.CreateTiles(), inside) << c.width << "x" << c.height << " tile " << c.tileSize;
    EXPECT_EQ(image.GetTileCount() > 0, inside);
    EXPECT_EQ(image.GetTiles() != nullptr, inside);
  }
}

// Both edges of a tile count as inside it and the lower index wins, so x = 600 belongs to tile 0
// and x = 601 to tile 1. The last argument says whether the point is already in scaled
// coordinates.
TEST(Image, PointOnASharedEdgeBelongsToTheFirstTile) {
  CImage image;
  image.SetSize(1200, 600);
  image.SetTileSize(600, 92);
  ASSERT_TRUE(image.CreateTiles());
  EXPECT_EQ(image.GetTileAt(600, 10, true), image.GetTile(0));
  EXPECT_EQ(image.GetTileAt(601, 10, true), image.GetTile(1));
  EXPECT_EQ(image.GetTileAt(1200, 600, true), image.GetTile(1));  // right and bottom edges included
  EXPECT_EQ(image.GetTileAt(1201, 10, true), nullptr);
  EXPECT_EQ(image.GetTileAt(-1, 10, true), nullptr);

  CImage half;
  half.SetSize(1200, 600);
  half.SetScale(0.5f);
  half.SetTileSize(300, 46);
  ASSERT_TRUE(half.CreateTiles());
  // Unscaled points are scaled first: 1000 -> 500 lies in the second column.
  EXPECT_EQ(half.GetTileAt(1000, 100, false), half.GetTile(1));
  // Taken as already scaled, x = 1000 lies beyond the half-size image, which is only 600 wide.
  EXPECT_EQ(half.GetTileAt(1000, 100, true), nullptr);
}

TEST(Image, EqualityComparesTheGeometryAndTheForcedFlag) {
  CImage a, b;
  for (CImage* image : {&a, &b}) {
    image->SetSize(800, 600);
    image->SetTileSize(600, 92);
  }
  EXPECT_TRUE(a == b);
  b.SetForced8Bit(true);
  EXPECT_FALSE(a == b);
  CImage c;
  c = b;  // copies the geometry only
  EXPECT_TRUE(c == b);
  EXPECT_EQ(c.GetTileCount(), 0);
  c.SetScale(0.5f);
  EXPECT_FALSE(c == b);
}

// Setting the flag on the image marks each tile, but clearing it leaves the tiles alone, so a tile
// still waiting for the filter is not lost. Width 1300 gives two tiles, the remainder of 100 being
// merged.
TEST(Image, FilterChangedReachesTheTilesOnlyWhenSet) {
  CImage image;
  image.SetSize(1300, 10);
  image.SetTileSize(600, 0);
  ASSERT_TRUE(image.CreateTiles());
  for (int i = 0; i < image.GetTileCount(); ++i) {
    EXPECT_TRUE(image.GetTile(i)->IsFilterChanged());  // new tiles start changed
    image.GetTile(i)->SetFilterChanged(false);
  }
  // The two tiles now differ, which shows that clearing on the image neither resets tile 0 nor
  // touches tile 1.
  image.GetTile(0)->SetFilterChanged(true);
  image.SetFilterChanged(false);
  EXPECT_TRUE(image.GetTile(0)->IsFilterChanged());
  EXPECT_FALSE(image.GetTile(1)->IsFilterChanged());
  image.SetFilterChanged(true);
  for (int i = 0; i < image.GetTileCount(); ++i) EXPECT_TRUE(image.GetTile(i)->IsFilterChanged());
}

// The outer rectangle of 10 x 4 makes a plane of 40 elements, so planar green starts at 40 and
// blue at 80 with a step of 1. Interleaved orders have offsets within one pixel and a step of 3.
TEST(ImageTile, ColourElementOffsetsFollowTheSequence) {
  CImageTile tile;
  tile.SetOuterRect(_RECT{0, 0, 10, 4});
  struct Case {
    ImageColorSequence sequence;
    int red, green, blue, step;
  };
  for (const Case& c : {Case{icsPlanar, 0, 40, 80, 1}, Case{icsRGB, 0, 1, 2, 3}, Case{icsBGR, 2, 1, 0, 3}}) {
    tile.SetColorSequence(c.sequence);
    int r = -1, g = -1, b = -1, s = -1;
    tile.GetColorElementOffset(r, g, b, s);
    EXPECT_EQ((std::vector<int>{r, g, b, s}), (std::vector<int>{c.red, c.green, c.blue, c.step}));
  }
  // A value outside the handled sequences leaves the four arguments as the caller set them.
  tile.SetColorSequence(static_cast<ImageColorSequence>(7));
  int r = 5, g = 6, b = 7, s = 8;
  tile.GetColorElementOffset(r, g, b, s);
  EXPECT_EQ((std::vector<int>{r, g, b, s}), (std::vector<int>{5, 6, 7, 8}));
}

// Decimation: every destination pixel takes the source pixel at
// (s*X + s/2, s*Y + s/2), whichever source tile holds it.
class ScaleFromTest : public ::testing::TestWithParam<bool> {};

TEST_P(ScaleFromTest, SamplesEveryFourthPixelStartingAtTwo) {
  const bool wide = GetParam();
  // The remainder modulo 251 fits in a byte, so the same expected values serve both depths, and
  // the weights make neighbouring pixels and channels differ.
  auto source = [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 251; };
  // Declared before the images that are given its address, so it is destroyed after them.
  FakeImageProvider provider(1300, 700, wide, source);
  provider.withMask = true;

  CImage full;
  full.SetSize(1300, 700);
  full.SetTileSize(600, 92);
  full.SetDataProvider(&provider);
  ASSERT_TRUE(full.CreateTiles());
  // The source tiles must hold their pixels before ScaleFrom samples them.
  for (int i = 0; i < full.GetTileCount(); ++i) ASSERT_TRUE(full.GetTile(i)->LoadData());

  CImage quarter;
  quarter.SetSize(1300, 700);
  quarter.SetScale(0.25f);
  quarter.SetTileSize(150, 23);
  quarter.SetDataProvider(&provider);
  ASSERT_TRUE(quarter.CreateTiles());
  // The scale of 0.25 gives s = 4, so destination pixel 0 takes source pixel 2 and pixel 324, the
  // last column, takes 1298.
  ASSERT_TRUE(quarter.ScaleFrom(&full));

  for (int i = 0; i < quarter.GetTileCount(); ++i) {
    CImageTile* tile = quarter.GetTile(i);
    EXPECT_EQ(tile->GetBpp(), wide ? 48 : 24);
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    ASSERT_NE(data->GetMaskData(), nullptr);
    EXPECT_EQ(data->GetTransData(), nullptr);  // the source has none
    const int W = tile->GetWidth(), H = tile->GetHeight();
    const _RECT o = tile->GetOuterRect();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Adding the outer rectangle's origin turns tile coordinates into image coordinates, so
        // the padding is checked as well as the inner area.
        const int sx = 4 * (x + o.left) + 2, sy = 4 * (y + o.top) + 2;
        for (int c = 0; c < 3; ++c) {
          // Planes follow one another, so channel c starts c * W * H elements in. The index counts
          // elements, not bytes, and therefore suits both casts below.
          const size_t at = static_cast<size_t>(c) * W * H + static_cast<size_t>(y) * W + x;
          const int got = wide ? static_cast<uint16_t*>(data->GetSourceData())[at]
                               : static_cast<uint8_t*>(data->GetSourceData())[at];
          ASSERT_EQ(got, source(sx, sy, c)) << "tile " << i << " at " << x << "," << y;
        }
        // The mask is one byte per pixel at either depth. Its expected value is the low byte of
        // the source coordinates' sum: 4 for the source pixel (2, 2).
        ASSERT_EQ(static_cast<uint8_t*>(data->GetMaskData())[y * W + x], (sx + sy) & 0xFF);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ScaleFromTest, ::testing::Values(false, true));

}  // namespace
