// The portrait product's colour widgets without a window: the HSL colour
// bed, the skin colour range box and hue bar (geometry, values from the
// pointer, drags, cursors, what they paint), the sample swatch and the mask
// thumbnail (its reduction, the values it is filtered with, its
// background), painted through the real host data provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/tests/FakeApplication.h"
#include "ui/HSLColorBed.h"
#include "ui/ImageLVMaskPreview.h"
#include "ui/SkinColorBox.h"
#include "ui/SkinColorSampleBox.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;
using uitest::CountDiffering;

namespace {

constexpr long kHue = 'lvSh', kSat = 'lvSs', kLum = 'lvSt', kLat = 'lvSr';

// A dialog that owns no controls and notes every preview update asked of it.
class CColorTestDialog : public CGenericDialog {
 public:
  explicit CColorTestDialog(CApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override { SetDialogDeclared(true); }
  void PostUpdatePreview(int step, bool redraw, bool process) override {
    updates.emplace_back(step, redraw, process);
  }
  std::vector<std::tuple<int, bool, bool>> updates;
};

// The cursors a box asks for, by name.
template <class Box>
class CCursorRecorder : public Box {
 public:
  using Box::Box;
  void SetArrowCursor() override { cursor = "arrow"; }
  void SetDragCursor() override { cursor = "drag"; }
  void SetSizeEWCursor() override { cursor = "ew"; }
  void SetSizeNSCursor() override { cursor = "ns"; }
  void SetFingerCursor() override { cursor = "finger"; }
  void SetPanCursor() override { cursor = "pan"; }
  std::string cursor;
};

// An application with the portrait product's four mask colour values and a
// small host document served through the host data provider.
class ColorWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    Declare(kHue, 200, 100, 7680);
    Declare(kSat, 100, 50, 57344);
    Declare(kLum, 100, 70, 57344);
    Declare(kLat, 100, 50, 57344);
    host = std::make_unique<CPreviewHost>(64, 48, ChartSample, false, nullptr, &application);
    application.SetImageDataProvider(host->Provider());
    dialog = std::make_unique<CColorTestDialog>(&application);
  }
  void TearDown() override {
    box.reset();
    hueBox.reset();
    dialog.reset();
    application.SetImageDataProvider(nullptr);
    host.reset();
  }
  void Declare(long key, int maximum, int defaultValue, int maxReal) {
    CValue v(key, L"Value", L"", L"", 0, maximum, defaultValue, 1, maxReal, VF_Plain, 2, 0, 0, L"", false);
    application.AddFilterParam(v);
  }
  CValue* Value(long key) { return application.GetSession()->GetCurrent()->GetByKey(key); }
  template <class Box>
  void Bind(Box* b) {
    b->SetHueParam(Value(kHue));
    b->SetSaturationParam(Value(kSat));
    b->SetLuminanceParam(Value(kLum));
    b->SetLatitudeParam(Value(kLat));
    CDRect r = MakeCDRect(0, 0, b->GetHeight(), b->GetWidth());
    b->SetRect(&r);
  }
  void MakeBoxes() {
    box = std::make_unique<CCursorRecorder<CSkinColorBox>>(dialog.get(), nullptr, Value(kLum));
    Bind(box.get());
    hueBox = std::make_unique<CCursorRecorder<CSkinColorHueBox>>(dialog.get(), nullptr, Value(kHue));
    Bind(hueBox.get());
  }
  void SetMask(int h, int s, int l, int r) {
    Value(kHue)->SetInt(h);
    Value(kSat)->SetInt(s);
    Value(kLum)->SetInt(l);
    Value(kLat)->SetInt(r);
  }
  std::vector<int> Mask() {
    return {Value(kHue)->GetInt(), Value(kSat)->GetInt(), Value(kLum)->GetInt(), Value(kLat)->GetInt()};
  }
  // A press, as the toolkit delivers it: down, tracking starts, a track at
  // the same point.
  static void Press(CGenericControl* c, int x, int y) {
    CDPoint p = MakeCDPoint(y, x);
    c->OnMouseDown(&p);
    c->StartTracking();
    c->OnMouseTrack(&p);
  }
  static void Track(CGenericControl* c, int x, int y) {
    CDPoint p = MakeCDPoint(y, x);
    c->OnMouseTrack(&p);
  }
  static void Release(CGenericControl* c, int x, int y) {
    CDPoint p = MakeCDPoint(y, x);
    c->StopTracking();
    c->OnMouseUp(&p);
  }

  FakeApplication application;
  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CColorTestDialog> dialog;
  std::unique_ptr<CCursorRecorder<CSkinColorBox>> box;
  std::unique_ptr<CCursorRecorder<CSkinColorHueBox>> hueBox;
};

TEST(HSLColorBed, ConvertsWithTheStandardHSLModel) {
  struct Case {
    int h, s, l;
    int r, g, b;
  } cases[] = {
      {0, 0, 65535, 255, 255, 255}, {0, 0, 0, 0, 0, 0},           {5000, 0, 32768, 128, 128, 128},
      {0, 65535, 32767, 255, 0, 0}, {3072, 40000, 40000, 217, 129, 95}, {43690, 65535, 20000, 0, 0, 156},
      {10000, 30000, 50000, 223, 218, 167},
  };
  for (const Case& c : cases) {
    uint8_t r, g, b;
    CGenericHSLColorBed::HSLToRGB(c.h, c.s, c.l, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.h << " " << c.s << " " << c.l;
  }
}

TEST_F(ColorWidgets, TheSampleBoxShowsItsColourOrBlackInAWhiteOutline) {
  CSkinColorSampleBox sample(dialog.get(), L"Sample");
  EXPECT_EQ(sample.GetWidth(), 20);
  EXPECT_EQ(sample.GetHeight(), 20);
  CDRect r = MakeCDRect(0, 0, 20, 20);
  sample.SetRect(&r);
  MacControlDC dc(&sample);
  {
    // Black from construction, whatever its colour members hold.
    sample.SetHue(12);
    sample.SetSaturation(156);
    sample.SetLuminance(190);
    CCanvas canvas(20, 20);
    Paint(&sample, canvas);
    EXPECT_EQ(canvas.Pixel(0, 0), dc.GetWhiteColor());
    EXPECT_EQ(canvas.Pixel(19, 10), dc.GetWhiteColor());
    EXPECT_EQ(CountDiffering(canvas.Surface(), 1, 1, 19, 19, 0), 0);
  }
  uint8_t red, green, blue;
  CGenericHSLColorBed::HSLToRGB(12 * 256, 156 * 256, 190 * 256, red, green, blue);
  sample.SetBlack(false);
  for (int side : {20, 40}) {
    // A larger box later gets a bed of its own size.
    r = MakeCDRect(0, 0, side, side);
    sample.SetRect(&r);
    CCanvas canvas(side, side);
    Paint(&sample, canvas);
    EXPECT_EQ(canvas.Pixel(0, 0), dc.GetWhiteColor());
    EXPECT_EQ(CountDiffering(canvas.Surface(), 1, 1, side - 1, side - 1, MakeCDColor(red, green, blue)), 0)
        << side;
  }
  sample.SetRect(&r);
}

TEST_F(ColorWidgets, TheThumbsFollowTheValuesToTheEdgesOfTheBed) {
  MakeBoxes();
  EXPECT_EQ(box->GetWidth(), 180);
  EXPECT_EQ(box->GetHeight(), 90);
  EXPECT_EQ(hueBox->GetWidth(), 180);
  EXPECT_EQ(hueBox->GetHeight(), 20);
  struct Case {
    int saturation, luminance, latitude;
    int x, y, halfSize, hueHalfWidth;
  } cases[] = {
      // L + 2, B - 4 and T + 2, R - 4; half sizes lat x 0.005 and 0.002 x 174.
      {0, 0, 0, 2, 86, 0, 0},
      {100, 100, 100, 176, 2, 87, 34},
      {50, 70, 50, 2 + 70 * 174 / 100, 86 - 50 * 84 / 100, 43, 17},
  };
  for (const Case& c : cases) {
    SetMask(100, c.saturation, c.luminance, c.latitude);
    EXPECT_EQ(box->GetThumbPos(), c.x);
    EXPECT_EQ(box->GetThumbPosY(), c.y);
    EXPECT_EQ(box->GetThumbWidth(), c.halfSize);
    EXPECT_EQ(hueBox->GetThumbWidth(), c.hueHalfWidth);
  }
  SetMask(200, 50, 70, 50);
  EXPECT_EQ(hueBox->GetThumbPos(), 176);
  SetMask(0, 50, 70, 50);
  EXPECT_EQ(hueBox->GetThumbPos(), 2);
  // Positions beyond either end give the range's ends.
  EXPECT_EQ(box->GetValueFromPos(-20), 0);
  EXPECT_EQ(box->GetValueFromPos(1), 0);
  EXPECT_EQ(box->GetValueFromPos(400), 100);
  EXPECT_EQ(box->GetValueFromPosY(89), 0);
  EXPECT_EQ(box->GetValueFromPosY(-5), 100);
  EXPECT_EQ(hueBox->GetValueFromPos(400), 200);
  EXPECT_EQ(box->GetValueFromWidth(0), 0);
  EXPECT_EQ(box->GetValueFromWidth(87), 100);
  EXPECT_EQ(hueBox->GetValueFromWidth(35), 100);
  EXPECT_EQ(hueBox->GetValueFromWidth(1000), 100);
}

TEST_F(ColorWidgets, APressOutsideTheSquareMovesItThereAndAPressInsideGrabsIt) {
  MakeBoxes();
  SetMask(100, 50, 70, 20);
  // Outside: the centre jumps to the point.
  Press(box.get(), 40, 60);
  EXPECT_EQ(Mask(), (std::vector<int>{100, box->GetValueFromPosY(60), box->GetValueFromPos(40), 20}));
  Release(box.get(), 40, 60);
  EXPECT_NEAR(box->GetThumbPos(), 40, 2);
  EXPECT_NEAR(box->GetThumbPosY(), 60, 2);
  // Inside, a click that does not move changes nothing, whatever the values.
  for (int s : {0, 6, 50, 99, 100})
    for (int l : {0, 1, 70, 100}) {
      SetMask(100, s, l, 20);
      const int x0 = box->GetThumbPos(), y0 = box->GetThumbPosY();
      Press(box.get(), x0 + 2, y0 - 2);
      Release(box.get(), x0 + 2, y0 - 2);
      EXPECT_EQ(Mask(), (std::vector<int>{100, s, l, 20})) << s << " " << l;
    }
  // Dragged, the square follows the pointer from where it was grabbed.
  SetMask(100, 50, 50, 20);
  const int x0 = box->GetThumbPos(), y0 = box->GetThumbPosY();
  Press(box.get(), x0 + 3, y0 + 3);
  Track(box.get(), x0 + 3 + 35, y0 + 3 - 21);
  EXPECT_EQ(box->GetDragMode(), CSkinColorRangeBox::kMove);
  EXPECT_NEAR(box->GetThumbPos(), x0 + 35, 2);
  EXPECT_NEAR(box->GetThumbPosY(), y0 - 21, 2);
  // Back where it was pressed, it has its values back.
  Track(box.get(), x0 + 3, y0 + 3);
  EXPECT_EQ(Mask(), (std::vector<int>{100, 50, 50, 20}));
  Release(box.get(), x0 + 3, y0 + 3);
  // Every press, track and release asked the dialog for a redrawing update.
  ASSERT_FALSE(dialog->updates.empty());
  for (const auto& u : dialog->updates) EXPECT_EQ(u, std::make_tuple(0, true, true));
}

TEST_F(ColorWidgets, DraggingAnEdgeSetsTheLatitude) {
  MakeBoxes();
  // Half size 43 (latitude 50), centre unchanged by an edge: the distance
  // is the pointer's from the centre plus the pixel of the edge's grab.
  struct Case {
    int pressDx, pressDy;  // from the centre, onto an edge
    int dragDx, dragDy;
    int mode;
    int distance;
  } cases[] = {
      {43, 0, 53, 0, CSkinColorRangeBox::kRightEdge, 54},
      {-43, 0, -63, 0, CSkinColorRangeBox::kLeftEdge, 64},
      {0, -43, 0, -30, CSkinColorRangeBox::kTopEdge, 31},
      {0, 43, 0, 20, CSkinColorRangeBox::kBottomEdge, 21},
      // Past the centre the distance is 0: the latitude's minimum.
      {43, 0, -30, 0, CSkinColorRangeBox::kRightEdge, 0},
  };
  for (const Case& c : cases) {
    SetMask(100, 50, 50, 50);
    const int x0 = box->GetThumbPos(), y0 = box->GetThumbPosY();
    Press(box.get(), x0 + c.pressDx, y0 + c.pressDy);
    EXPECT_EQ(box->GetDragMode(), c.mode);
    Track(box.get(), x0 + c.dragDx, y0 + c.dragDy);
    Release(box.get(), x0 + c.dragDx, y0 + c.dragDy);
    EXPECT_EQ(Mask(), (std::vector<int>{100, 50, 50, box->GetValueFromWidth(c.distance)})) << c.mode;
  }
}

TEST_F(ColorWidgets, TheHueBarMovesAndWidensItsWindow) {
  MakeBoxes();
  SetMask(100, 50, 70, 50);  // centre 89, half width 17
  const int x0 = hueBox->GetThumbPos();
  // A click inside does not move it.
  Press(hueBox.get(), x0 + 4, 10);
  Release(hueBox.get(), x0 + 4, 10);
  EXPECT_EQ(Mask(), (std::vector<int>{100, 50, 70, 50}));
  // Dragged from inside, it follows.
  Press(hueBox.get(), x0 + 4, 10);
  Track(hueBox.get(), x0 + 4 + 30, 10);
  Release(hueBox.get(), x0 + 4 + 30, 10);
  EXPECT_NEAR(hueBox->GetThumbPos(), x0 + 30, 2);
  // A click outside puts it there.
  Press(hueBox.get(), 20, 10);
  Release(hueBox.get(), 20, 10);
  EXPECT_EQ(Value(kHue)->GetInt(), hueBox->GetValueFromPos(20));
  // The right edge dragged outwards widens it.
  SetMask(100, 50, 70, 50);
  Press(hueBox.get(), x0 + 17, 10);
  EXPECT_EQ(hueBox->GetDragMode(), CSkinColorRangeBox::kRightEdge);
  Track(hueBox.get(), x0 + 27, 10);
  Release(hueBox.get(), x0 + 27, 10);
  EXPECT_EQ(Value(kLat)->GetInt(), hueBox->GetValueFromWidth(28));
  EXPECT_GT(Value(kLat)->GetInt(), 50);
}

TEST_F(ColorWidgets, TheCursorsSayWhatAPressWouldDo) {
  MakeBoxes();
  SetMask(100, 50, 50, 50);  // centre (89, 44), half size 43
  const int x0 = box->GetThumbPos(), y0 = box->GetThumbPosY();
  struct Case {
    int x, y;
    const char* cursor;
  } cases[] = {
      {x0, y0, "pan"},          {x0 - 43, y0, "ew"},      {x0 + 44, y0 + 5, "ew"},
      {x0, y0 - 43, "ns"},      {x0 + 10, y0 + 44, "ns"}, {x0 - 44, y0 - 44, "ew"},
      {x0 + 50, y0 + 46, "finger"},
  };
  for (const Case& c : cases) {
    CDPoint p = MakeCDPoint(c.y, c.x);
    box->OnSetCursor(&p);
    EXPECT_EQ(box->cursor, c.cursor) << c.x - x0 << "," << c.y - y0;
  }
  // While dragging: the drag's cursor wherever the pointer is.
  Press(box.get(), x0, y0 - 43);
  Track(box.get(), 5, 5);
  EXPECT_EQ(box->cursor, "ns");
  Release(box.get(), 5, 5);
  Press(box.get(), x0, y0);
  EXPECT_EQ(box->cursor, "drag");
  Release(box.get(), x0, y0);
  // The hue bar knows no vertical edges.
  SetMask(100, 50, 50, 50);
  const int h0 = hueBox->GetThumbPos();
  for (const Case& c : {Case{h0, 3, "pan"}, Case{h0 - 17, 3, "ew"}, Case{h0 + 40, 3, "finger"}}) {
    CDPoint p = MakeCDPoint(c.y, c.x);
    hueBox->OnSetCursor(&p);
    EXPECT_EQ(hueBox->cursor, c.cursor);
  }
  box->EnableControl(false);
  CDPoint p = MakeCDPoint(y0, x0);
  box->OnSetCursor(&p);
  EXPECT_EQ(box->cursor, "arrow");
}

TEST_F(ColorWidgets, TheBoxesPaintTheirColoursAndAThumbKeptInsideTheBed) {
  MakeBoxes();
  // The hue bar runs from 4608 below zero to the top of the hue's range.
  SetMask(100, 50, 70, 0);
  CCanvas hues(180, 20);
  Paint(hueBox.get(), hues);
  const int S = 50 * 57344 / 100, L = 70 * 57344 / 100;
  uint8_t r, g, b;
  CGenericHSLColorBed::HSLToRGB(60927, S, L, r, g, b);
  EXPECT_EQ(hues.Pixel(1, 3), MakeCDColor(r, g, b));
  CGenericHSLColorBed::HSLToRGB(200 * 177 / 178 * 7680 / 100 - 4608, S, L, r, g, b);
  EXPECT_EQ(hues.Pixel(178, 3), MakeCDColor(r, g, b));
  // The 2-D box: lightness left to right, saturation bottom to top.
  CCanvas plane(180, 90);
  Paint(box.get(), plane);
  CGenericHSLColorBed::HSLToRGB(3072, (88 - 80) * 61440 / 88, 150 * 61440 / 178, r, g, b);
  EXPECT_EQ(plane.Pixel(151, 81), MakeCDColor(r, g, b));
  // The widest thumb in a corner stays inside the frame: the frame's ring
  // looks the same with the thumb far away. (A canvas takes the drawing
  // while it lives: one at a time.)
  auto paint = [&](int s, int l, int lat) {
    SetMask(100, s, l, lat);
    auto canvas = std::make_unique<CCanvas>(180, 90);
    Paint(box.get(), *canvas);
    return canvas;
  };
  std::unique_ptr<CCanvas> cornered = paint(100, 0, 100);
  std::vector<CDColor> ring, edge;
  for (int x = 0; x < 180; ++x) ring.push_back(cornered->Pixel(x, 0));
  for (int y = 0; y < 90; ++y) ring.push_back(cornered->Pixel(0, y));
  for (int y = 2; y < 88; ++y) edge.push_back(cornered->Pixel(1, y));
  cornered.reset();
  std::unique_ptr<CCanvas> away = paint(0, 100, 0);
  std::vector<CDColor> awayRing, awayEdge;
  for (int x = 0; x < 180; ++x) awayRing.push_back(away->Pixel(x, 0));
  for (int y = 0; y < 90; ++y) awayRing.push_back(away->Pixel(0, y));
  for (int y = 2; y < 88; ++y) awayEdge.push_back(away->Pixel(1, y));
  EXPECT_EQ(ring, awayRing);
  // The thumb's frame runs along the bed's first column.
  EXPECT_NE(edge, awayEdge);
  EXPECT_EQ(edge[40], edge[41]);
}

// ---------------------------------------------------------------------------
// The mask thumbnail.

// Records the values each tile is filtered with and inverts its samples.
class CRecordingFilter : public CImageFilter {
 public:
  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool) override {
    lists.push_back(*parameters);
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    auto* p = static_cast<uint8_t*>(data->GetSourceData());
    const size_t n = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight() * 3;
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
  }
  std::vector<CValueDataList> lists;
};

class MaskPreview : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    host = std::make_unique<CPreviewHost>(width, height, ChartSample, false, nullptr, &application);
    application.SetImageDataProvider(host->Provider());
    dialog = std::make_unique<CColorTestDialog>(&application);
    preview = std::make_unique<CImageLVMaskPreview>(dialog.get(), nullptr);
    preview->SetImageDataProvider(host->Provider());
    preview->SetImageSize(width, height);
    preview->SetImageTileSize(600, 32);
    preview->SetImageFilter(&filter);
    CDRect r = MakeCDRect(0, 0, 220, 220);
    preview->SetRect(&r);
  }
  void TearDown() override {
    preview.reset();
    dialog.reset();
    application.SetImageDataProvider(nullptr);
    host.reset();
  }

  FakeApplication application;
  CRecordingFilter filter;
  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CColorTestDialog> dialog;
  std::unique_ptr<CImageLVMaskPreview> preview;
};

TEST_F(MaskPreview, TheThumbnailIsTheImageReducedByAWholeFactorAndCentred) {
  struct Case {
    int width, height;
    float scale;
    CDRect thumb;
  } cases[] = {
      {3000, 2000, 1.0f / 14, MakeCDRect(38, 2, 181, 217)},
      {1000, 3000, 1.0f / 14, MakeCDRect(2, 74, 217, 145)},
      {100, 80, 1.0f, MakeCDRect(70, 60, 150, 160)},
  };
  for (const Case& c : cases) {
    Open(c.width, c.height);
    EXPECT_FLOAT_EQ(preview->GetImage()->GetScale(), c.scale) << c.width;
    CDRect t;
    preview->GetThumbImageRect(&t);
    EXPECT_EQ(t, c.thumb) << c.width;
    EXPECT_TRUE(host->Provider()->IsImageCached(preview->GetImage()));
    TearDown();
  }
  // A control not laid out yet, or collapsed, keeps its scale.
  Open(3000, 2000);
  for (int side : {0, 2, 4}) {
    CDRect r = MakeCDRect(0, 0, side, side);
    preview->SetRect(&r);
    EXPECT_FLOAT_EQ(preview->GetImage()->GetScale(), 1.0f / 14) << side;
  }
}

TEST_F(MaskPreview, TheMaskIsFilteredOnAWhiteMatteWithoutFeathering) {
  Open(300, 200);  // reduced by 2
  // Without values: the reduced image as it is, nothing filtered.
  CCanvas plain(220, 220);
  Paint(preview.get(), plain);
  EXPECT_TRUE(filter.lists.empty());
  CDRect t;
  preview->GetThumbImageRect(&t);
  // Every second sample of the image.
  const CDColor c = ChartColor(10 * 2 + 1, 20 * 2 + 1);
  EXPECT_EQ(plain.Pixel(t.left + 10, t.top + 20), c);
  // With values: the matte, the feathering and the entry choice forced, the
  // others as given; a key the list lacks stays out.
  CValueDataList values;
  values.SetId(77);
  for (auto [key, v] : {std::pair<long, int>{'lvSa', 2}, {'lvSx', 60}, {'lvSh', 110}})
    values.GetValues().push_back(CValueData(key, v));
  preview->SetValueDataList(values);
  EXPECT_EQ(preview->GetValueDataList().GetId(), 77);
  CCanvas masked(220, 220);
  Paint(preview.get(), masked);
  ASSERT_EQ(filter.lists.size(), 1u);
  CValueDataList& used = filter.lists[0];
  EXPECT_EQ(used.GetByKey('lvSa')->GetInt(), 1);
  EXPECT_EQ(used.GetByKey('lvSx')->GetInt(), 0);
  EXPECT_EQ(used.GetByKey('lvSh')->GetInt(), 110);
  EXPECT_EQ(used.GetByKey('lvMg'), nullptr);
  // The preview's own list is as it was given.
  EXPECT_EQ(preview->GetValueDataListPtr()->GetByKey('lvSa')->GetInt(), 2);
  EXPECT_EQ(masked.Pixel(t.left + 10, t.top + 20),
            MakeCDColor(255 - CDColorRed(c), 255 - CDColorGreen(c), 255 - CDColorBlue(c)));
  // Each paint filters the thumbnail again from the image.
  Paint(preview.get(), masked);
  EXPECT_EQ(filter.lists.size(), 2u);
  EXPECT_EQ(masked.Pixel(t.left + 10, t.top + 20),
            MakeCDColor(255 - CDColorRed(c), 255 - CDColorGreen(c), 255 - CDColorBlue(c)));
}

TEST_F(MaskPreview, TheBackgroundIsWhiteWhenItMatchesTheMask) {
  Open(300, 100);
  MacControlDC dc(preview.get());
  CCanvas canvas(220, 220);
  Paint(preview.get(), canvas);
  EXPECT_EQ(canvas.Pixel(110, 10), dc.GetThumbBgColor());
  application.DeclarePreference('prMm', 1);
  Paint(preview.get(), canvas);
  EXPECT_EQ(canvas.Pixel(110, 10), dc.GetRealWhiteColor());
}

TEST_F(MaskPreview, ThePreviewLeavesTheFilterWhenItGoes) {
  Open(300, 200);
  CCanvas canvas(220, 220);
  Paint(preview.get(), canvas);
  Paint(preview.get(), canvas);
  // Registered once, however often it is drawn.
  ASSERT_EQ(filter.GetRegisteredImagesCount(), 1);
  EXPECT_EQ(filter.GetRegisteredImage(0), preview->GetImage());
  preview.reset();
  EXPECT_EQ(filter.GetRegisteredImagesCount(), 0);
}

}  // namespace
