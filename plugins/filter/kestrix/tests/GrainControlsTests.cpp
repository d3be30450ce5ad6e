// Kestrix's value boxes: where a press puts the value, what the boxes draw
// (the histogram and curve of the curve box, the markers of the strips),
// what they tell the dialog, and the curves they are given to draw.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "ColorStripBoxes.h"
#include "CurveBox.h"
#include "DisplayCurves.h"
#include "FilterParameterControl.h"
#include "KestrixTestSupport.h"
#include "LuminanceHistogram.h"
#include "ToneMaths.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/tests/HostPixelDrawing.h"

using namespace uitest;
using namespace kxtest;
using TARVELLO_NS::Grain::CCurveBox;
using TARVELLO_NS::Grain::CDisplayCurves;
using TARVELLO_NS::Grain::CLensFilterBox;
using TARVELLO_NS::Grain::CLuminanceHistogram;
using TARVELLO_NS::Grain::CToningBox;

namespace {

// A dialog that counts the preview updates and history steps its controls ask for.
class CBoxDialog : public CAnnounceDialog {
 public:
  int undoSteps = 0;
  void AddToUndo(bool, CTabStrip*) override { ++undoSteps; }
};

// A control placed at the origin with its size, as the layout leaves it.
template <class T>
T* Place(T* control, int width, int height) {
  CDRect r = MakeCDRect(0, 0, height, width);
  control->SetRect(&r);
  control->ShowControl(true);
  control->EnableControl(true);
  return control;
}

// Paints the control into the canvas as its view would.
void Paint(CGenericControl* control, CCanvas&) {
  MacControlDC dc(control);
  control->OnDraw(&dc);
}

CDPoint At16(int x, int y) { return CDPoint{static_cast<int16_t>(y), static_cast<int16_t>(x)}; }

TEST(KestrixBoxes, PressesMapTheMiddleHalfOfTheCurveAndToningBoxesOntoTheirRange) {
  // Curve box (press: the whole width; drag: inside the frame) and toning box.
  const std::vector<std::tuple<int, int, int>> press = {{0, 127, -100}, {31, 127, -100}, {63, 127, -1},
                                                        {64, 127, 1},   {95, 127, 99},   {96, 127, 100}, {127, 127, 100}};
  for (auto [x, w, v] : press) EXPECT_EQ(CCurveBox::MidPointAtPress(x, w), v) << x;
  const std::vector<std::tuple<int, int, int>> drag = {{2, 127, -100}, {32, 127, -100}, {33, 127, -99},
                                                       {63, 127, -1},  {64, 127, 1},    {95, 127, 100},
                                                       {125, 127, 100}};
  for (auto [x, w, v] : drag) EXPECT_EQ(CCurveBox::MidPointAtDrag(x, w), v) << x;
  for (auto [x, w, v] : drag) EXPECT_EQ(CToningBox(nullptr, UI_TEXT(""), nullptr).ValueAt(x, w), v) << x;
  // Lens strip: hue 0 at the inner left edge, 360 at the inner right one.
  CLensFilterBox lens(nullptr, UI_TEXT(""), nullptr);
  const std::vector<std::pair<int, int>> hues = {{0, 0}, {2, 0}, {132, 180}, {262, 360}, {264, 360}};
  for (auto [x, v] : hues) EXPECT_EQ(lens.ValueAt(x, 264), v) << x;
}

TEST(KestrixBoxes, HistogramColumnsKeepTheTallestBinAndSurviveHugeCounts) {
  int64_t counts[256] = {};
  int columns[123];
  CCurveBox::HistogramColumns(counts, 123, 123, columns);
  for (int c : columns) EXPECT_EQ(c, 0);  // nothing counted: a flat polygon, no division by zero
  // A flat 24-megapixel image: one bin holds every pixel.
  counts[128] = 24'000'000;
  counts[0] = 12'000'000;
  counts[1] = 6'000'000;  // shares column 0 with bin 0: the taller stays
  CCurveBox::HistogramColumns(counts, 123, 123, columns);
  EXPECT_EQ(columns[128 * 123 / 256], 123);
  EXPECT_EQ(columns[0], 61);
  EXPECT_EQ(columns[60], 0);
}

class KestrixBoxDrawing : public testing::Test {
 protected:
  void SetUp() override {
    host.record.displayPixels = &wbtest::DrawHostPixels;
    call = std::make_unique<FakeHostCall>(host);
  }
  FakeFilterHost host{FakeFilterHost::Document{}};
  std::unique_ptr<FakeHostCall> call;
  CBoxDialog dialog;
};

TEST_F(KestrixBoxDrawing, TheCurveBoxDrawsItsCurveOverTheHistogramAndNothingWhenDisabled) {
  CValue mid = MakeRangeValue('kxGp', -100, 100, 0);
  CCurveBox* box = Place(new CCurveBox(&dialog, UI_TEXT(""), &mid), 127, 127);
  dialog.AddElement(box);
  int64_t flat[256] = {};
  flat[200] = 1000;  // one bright bar
  box->SetHistogram(flat);
  {
    CCanvas canvas(127, 127);
    Paint(box, canvas);
    canvas.Save("kestrix-curve-box-neutral.png");
    // The neutral curve lies on the diagonal: its colour near the middle.
    const CDColor c = canvas.Pixel(63, 63);
    EXPECT_GT(CDColorBlue(c), CDColorRed(c) + 40) << std::hex << c;
    // The plot's background grey and the grid grey.
    EXPECT_EQ(canvas.Pixel(20, 30), MakeCDColor(215, 215, 215));
  }
  // A curve that lifts the midtones bends away from the diagonal.
  int32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<int32_t>(40 * std::sin(i * 3.141592653589793 / 255));
  box->SetCurveTable(table);
  {
    CCanvas canvas(127, 127);
    Paint(box, canvas);
    canvas.Save("kestrix-curve-box-lifted.png");
    const CDColor c = canvas.Pixel(63, 63);
    EXPECT_LT(CDColorBlue(c), 150) << "the curve left the diagonal";
  }
  box->EnableControl(false);
  CCanvas disabled(127, 127);
  Paint(box, disabled);
  EXPECT_EQ(CountDiffering(disabled.Surface(), 0, 0, 127, 127, 0x00FF00FF), 0);
}

TEST_F(KestrixBoxDrawing, StripMarkersAreWhiteWhenEnabledAndGreyWhenDisabled) {
  CValue hue = MakeRangeValue('kxFc', 0, 360, 180);
  CLensFilterBox* lens = Place(new CLensFilterBox(&dialog, UI_TEXT(""), &hue), 264, 20);
  dialog.AddElement(lens);
  CValue balance = MakeRangeValue('kxSm', -100, 100, 0);
  CToningBox* toning = Place(new CToningBox(&dialog, UI_TEXT(""), &balance), 137, 30);
  dialog.AddElement(toning);
  for (bool enabled : {true, false}) {
    lens->EnableControl(enabled);
    toning->EnableControl(enabled);
    const CDColor marker = enabled ? MakeCDColor(255, 255, 255) : MakeCDColor(207, 207, 207);
    // Marker columns: trunc(w x value / 360 + left) and the balance's middle.
    {
      CCanvas a(264, 20);
      Paint(lens, a);
      EXPECT_EQ(a.Pixel(2 + 260 * 180 / 360, 10), marker) << enabled;
    }
    CCanvas b(137, 30);
    Paint(toning, b);
    EXPECT_EQ(b.Pixel(2 + 133 / 2, 15), marker) << enabled;
  }
}

TEST_F(KestrixBoxDrawing, DragsWriteTheValueAndTellTheDialogThenRecordOneHistoryStep) {
  CValue hue = MakeRangeValue('kxFc', 0, 360, 0);
  CLensFilterBox* lens = Place(new CLensFilterBox(&dialog, UI_TEXT(""), &hue), 264, 20);
  lens->SetActionID(7);
  dialog.AddElement(lens);
  CDPoint p = At16(132, 10);
  lens->OnMouseDown(&p);
  EXPECT_EQ(hue.GetInt(), 180);
  EXPECT_EQ(lens->GetBoxValue(), 180);
  p = At16(262, 10);
  lens->OnMouseTrack(&p);
  EXPECT_EQ(hue.GetInt(), 360);
  lens->OnMouseUp(&p);
  ASSERT_EQ(dialog.Count(), 3);
  EXPECT_EQ(dialog.announcements[0].step, 7);
  EXPECT_FALSE(dialog.announcements[0].instant);
  EXPECT_TRUE(dialog.announcements[0].processControls);
  EXPECT_EQ(dialog.undoSteps, 1);
  // A disabled strip takes no press.
  lens->EnableControl(false);
  p = At16(50, 10);
  lens->OnMouseDown(&p);
  EXPECT_EQ(hue.GetInt(), 360);

  CValue mid = MakeRangeValue('kxGp', -100, 100, 0);
  CCurveBox* curve = Place(new CCurveBox(&dialog, UI_TEXT(""), &mid), 127, 127);
  dialog.AddElement(curve);
  p = At16(10, 60);
  curve->OnMouseDown(&p);
  EXPECT_EQ(mid.GetInt(), -100);
  EXPECT_EQ(curve->GetDragMode(), 1);
  p = At16(95, 60);
  curve->OnMouseTrack(&p);
  EXPECT_EQ(mid.GetInt(), 100);
  curve->OnMouseUp(&p);
  EXPECT_EQ(curve->GetDragMode(), 0);
  EXPECT_EQ(dialog.undoSteps, 2);
}

TEST(KestrixParameterControl, TheLabelNamesTheValueAndFollowsTheControl) {
  CBoxDialog dialog;
  CValue hue('kxFc', L"Hue:", L"Filter Color Hue", L"", 0, 360, 0, 1, 100, VF_Plain, 2, 0, 0, L"", false);
  CValue named('kxFc', L"Hue", L"Filter Color Hue", L"", 0, 360, 0, 1, 100, VF_Plain, 2, 0, 0, L"", false);
  CLensFilterBox given(&dialog, UI_TEXT("Lens:"), &hue);
  CLensFilterBox fromValue(&dialog, UI_TEXT(""), &named);
  EXPECT_EQ(UIString(given.GetLabel()->GetText()), L"Lens:");
  EXPECT_EQ(UIString(fromValue.GetLabel()->GetText()), L"Hue:");
  EXPECT_EQ(ToolTipOf(&given), L"Filter Color Hue (0...360)");
  EXPECT_EQ(given.GetMaxValue(), 360);
  // The control and its label are enabled only as far as the control may be.
  given.EnableControl(true);
  EXPECT_TRUE(given.GetLabel()->IsEnabled());
  given.SetCanEnable(false);
  given.EnableControl(true);
  EXPECT_FALSE(given.IsEnabled());
  EXPECT_FALSE(given.GetLabel()->IsEnabled());
}

// The curves the boxes draw are the engine's, from the values as the engine
// reads them: a contrast of 50 on the slider is the engine's 128, not 50.
TEST(KestrixDisplayCurves, TheBoxesShowTheCurvesTheEngineApplies) {
  KestrixApp k;
  CDisplayCurves curves;
  curves.Calculate(k.Current());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(curves.GetToneCurve()[i], 0) << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(curves.GetGreenRedToning()[i], 0) << i;

  k.Set('kxCs', 50);
  k.Set('st4W', 50);
  curves.Calculate(k.Current());
  const CValue* cs = k.Value('kxCs');
  const int engine = 50 * const_cast<CValue*>(cs)->GetValueStep() * const_cast<CValue*>(cs)->GetMaxRealValue() / 100;
  EXPECT_EQ(curves.GetRecord().shadowsContrast, engine);
  EXPECT_EQ(curves.GetRecord().midtonesContrast, engine);
  double cache[64];
  int32_t expected[256], raw[256];
  TARVELLO_NS::Grain::PreCalculateYContrastSub(cache, 255, expected, 0, 0, 0, engine, engine, 0, 0, 0, 0);
  TARVELLO_NS::Grain::PreCalculateYContrastSub(cache, 255, raw, 0, 0, 0, 50, 50, 0, 0, 0, 0);
  int differing = 0;
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(curves.GetToneCurve()[i], expected[i]) << i;
    if (raw[i] != expected[i]) ++differing;
  }
  EXPECT_GT(differing, 100);

  // Sepia in the shadows: the toning curve starts at the toner's chroma.
  k.Set('kxTr', 40);
  k.Set('kxTb', 40);
  curves.Calculate(k.Current());
  int cr = 0, cb = 0;
  TARVELLO_NS::Grain::ToningValues(curves.GetRecord().shadowsToningGreenRed, curves.GetRecord().shadowsToningBlueYellow,
                                   curves.GetRecord().shadowsToningStrength, true, &cr, &cb);
  EXPECT_NE(cr, 0);
  EXPECT_EQ(curves.GetGreenRedToning()[0], cr);
  EXPECT_EQ(curves.GetBlueYellowToning()[0], cb);
  // One toner for both: the highlights end takes the shadows toner too.
  EXPECT_NE(curves.GetGreenRedToning()[255], cr);
  k.Set('kxSt', 1);
  curves.Calculate(k.Current());
  EXPECT_EQ(curves.GetGreenRedToning()[255], cr);
}

}  // namespace
