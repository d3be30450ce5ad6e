// The zoom bar without a window: its layout, the slider's mapping between
// its value and the zoom, its mouse and wheel, the "+" and "-" buttons,
// and the combo's text, checked entry and choices.
#include <gtest/gtest.h>

#include <memory>

#include "ui/Keys.h"
#include "workbench/ImageViewZoom.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;

namespace {

// Drives the zoom bar's slider, buttons and combo by calling their handlers directly and checks
// the outcome mostly by the zoom the view reports. For each test the fixture builds a 3000 x 2000
// image, a 903 x 603 view on it and a bar, then links bar and view in both directions. A zoom set
// on either side can therefore be checked on the other. Key state set through CKeyState lies
// outside the fixture, so a test that presses a key must also release it.
class ImageViewZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<CPreviewHost>(3000, 2000);
    view = std::make_unique<CTestView>(903, 603);
    view->SetImageInfo(3000, 2000, 600, 92, host->Provider());
    bar = std::make_unique<CImageViewZoom>(nullptr, UI_TEXT(""));
    // Rectangles are given as top, left, bottom, right, so this one is 250 wide and 21 high.
    CDRect r = MakeCDRect(0, 100, 21, 350);
    bar->SetRect(&r);
    bar->SetImageView(view.get());
    view->SetViewZoom(bar.get());
  }
  // Releases in reverse order of creation: the bar was given a plain pointer to the view, and the
  // view the provider of the host.
  void TearDown() override {
    bar.reset();
    view.reset();
    host.reset();
  }
  CImageViewZoomSlider* Slider() { return bar->GetSlider(); }
  // The cast is unchecked, so it holds only while the combo's box really is a
  // CImageViewZoomDropDownBox.
  CImageViewZoomDropDownBox* Box() { return static_cast<CImageViewZoomDropDownBox*>(bar->GetCombo()->GetBox()); }

  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CTestView> view;
  std::unique_ptr<CImageViewZoom> bar;
};

TEST_F(ImageViewZoom, TheBarIsCentredAndItsPartsLaidOutOverTheRectangle) {
  // Given 250 pixels, the bar reaches 5 beyond them on each side.
  EXPECT_EQ(*bar->GetRect(), MakeCDRect(0, 95, 21, 355));
  EXPECT_EQ(*bar->GetMinusButton()->GetRect(), MakeCDRect(0, 100, 21, 120));
  EXPECT_EQ(*Slider()->GetRect(), MakeCDRect(0, 120, 21, 260));
  EXPECT_EQ(*bar->GetPlusButton()->GetRect(), MakeCDRect(0, 260, 21, 280));
  EXPECT_EQ(*bar->GetCombo()->GetRect(), MakeCDRect(0, 290, 21, 350));
  // Relative to the slider, not the window: the slider is 140 wide and its bar keeps 10 pixels
  // free at each end.
  EXPECT_EQ(*Slider()->GetBar()->GetRect(), MakeCDRect(0, 10, 21, 130));
  EXPECT_FALSE(bar->HasMouseEvents());
}

TEST_F(ImageViewZoom, TheSliderMapsItsValueLinearlyOnEachSideOf100Percent) {
  // Below 0 a point is worth 0.9 %, above 0 it is worth 7 %: -50 gives 100 - 45 = 55, and 50 gives
  // 100 + 350 = 450.
  struct Case {
    int value;
    float zoom;
  } toZoom[] = {{-100, 10}, {-50, 55}, {0, 100}, {50, 450}, {100, 800}};
  for (const Case& c : toZoom) {
    Slider()->SetValue(c.value);
    Slider()->ConvertValueToZoom();
    EXPECT_FLOAT_EQ(view->GetZoom(), c.zoom) << c.value;
  }
  // The way back drops the fraction towards zero: 25 % is -75 / 0.9 = -83.3, so -83, and 14.875 %
  // is -94.6, so -94. A round trip can thus miss the exact zoom.
  struct Back {
    float zoom;
    int value;
  } toValue[] = {{25, -83}, {200, 14}, {100, 0}, {10, -100}, {800, 100}, {14.875f, -94}};
  for (const Back& c : toValue) {
    view->ZoomTo(c.zoom, nullptr);
    Slider()->ConvertZoomToValue();
    EXPECT_EQ(Slider()->GetValue(), c.value) << c.zoom;
  }
}

TEST_F(ImageViewZoom, DraggingTheSliderZoomsAndADoubleClickReturnsTo100) {
  // The thumb is drawn from the view's zoom: in the middle at 100 %.
  view->ZoomTo(100, nullptr);
  Slider()->ConvertZoomToValue();
  CDRect bar;
  Slider()->GetBar()->GetDrawRect(&bar);
  EXPECT_EQ(Slider()->GetBar()->GetThumbPos(), (bar.left + bar.right) / 2);
  // Points take the vertical coordinate first. The bar's two ends stand for the values -100 and
  // 100, hence 10 % and 800 %.
  CDPoint leftEnd = MakeCDPoint(10, bar.left), rightEnd = MakeCDPoint(10, bar.right);
  Slider()->OnMouseDown(&leftEnd);
  EXPECT_FLOAT_EQ(view->GetZoom(), 10);
  Slider()->OnMouseTrack(&rightEnd);
  EXPECT_FLOAT_EQ(view->GetZoom(), 800);
  Slider()->OnMouseUp(&rightEnd);
  EXPECT_FLOAT_EQ(view->GetZoom(), 800);
  // The double click lands on the left end, yet gives 100 % and not 10 %: its position does not
  // count.
  Slider()->OnMouseDblClick(&leftEnd);
  EXPECT_FLOAT_EQ(view->GetZoom(), 100);
  // A press beside the bar does nothing.
  CDPoint beside = MakeCDPoint(10, bar.left - 8);
  Slider()->OnMouseDown(&beside);
  EXPECT_FLOAT_EQ(view->GetZoom(), 100);
}

TEST_F(ImageViewZoom, TheWheelMovesTheSliderByTwoAndWithShiftByAZoomStep) {
  view->ZoomTo(100, nullptr);
  CDPoint at = MakeCDPoint(10, 50);
  // Starts the slider at 0, so that one notch reaches 2, which is 100 + 2 x 7 = 114 %.
  Slider()->ConvertZoomToValue();
  Slider()->OnMouseWheel(&at, 1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 114);  // 14 points above 100 %
  Slider()->OnMouseWheel(&at, -1);
  Slider()->OnMouseWheel(&at, -1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 98.2f);  // 1.8 points below
  CKeyState::NoteKey(KEY_SHIFT, true);
  // From 98.2 % the step stops at 100 % before the next one goes on to 200 %.
  Slider()->OnMouseWheel(&at, 1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 100);
  Slider()->OnMouseWheel(&at, 1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 200);
  EXPECT_EQ(Slider()->GetValue(), 14);
  Slider()->OnMouseWheel(&at, -1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 100);
  // Releasing Shift shows that the horizontal wheel steps without it, and keeps the key from
  // staying down for later tests.
  CKeyState::NoteKey(KEY_SHIFT, false);
  // The horizontal wheel steps too.
  Slider()->OnMouseHWheel(&at, -1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 50);
  Slider()->OnMouseHWheel(&at, 1);
  EXPECT_FLOAT_EQ(view->GetZoom(), 100);
}

TEST_F(ImageViewZoom, PlusAndMinusStepTheZoomAndAlwaysRedraw) {
  view->ZoomTo(100, nullptr);
  bar->OnAction(bar->GetPlusButton(), nullptr, 40038);
  EXPECT_FLOAT_EQ(view->GetZoom(), 200);
  bar->OnAction(bar->GetMinusButton(), nullptr, 40039);
  bar->OnAction(bar->GetMinusButton(), nullptr, 40039);
  EXPECT_FLOAT_EQ(view->GetZoom(), 50);
  // At the ends nothing changes, but the view is redrawn.
  view->ZoomTo(800, nullptr);
  // Counted after ZoomTo, so that only a redraw caused by the button can raise it.
  int redraws = view->redraws;
  bar->OnAction(bar->GetPlusButton(), nullptr, 40038);
  EXPECT_FLOAT_EQ(view->GetZoom(), 800);
  EXPECT_GT(view->redraws, redraws);
  view->ZoomTo(10, nullptr);
  redraws = view->redraws;
  bar->OnAction(bar->GetMinusButton(), nullptr, 40039);
  EXPECT_FLOAT_EQ(view->GetZoom(), 10);
  EXPECT_GT(view->redraws, redraws);
}

TEST_F(ImageViewZoom, TheComboShowsTheZoomAndChecksItsEntry) {
  ASSERT_EQ(bar->GetCombo()->GetEntriesCount(), 8);
  EXPECT_EQ(UIString(Box()->GetEntryText(0)), UI_TEXT("Best Fit"));
  // The value 1 marks Best Fit; the percent entry checked below carries its zoom as its value.
  EXPECT_EQ(Box()->GetEntryValue(0), 1u);
  EXPECT_EQ(UIString(Box()->GetEntryText(7)), UI_TEXT("800%"));
  EXPECT_EQ(Box()->GetEntryValue(7), 800u);
  // The text drops the fraction, and a zoom that is not in the list checks 0.
  struct Case {
    float zoom;
    const wchar_t* text;
    int checked;
  } cases[] = {{37.6f, L"37%", 0}, {100, L"100%", 100}, {25, L"25%", 25}, {800, L"800%", 800}};
  for (const Case& c : cases) {
    view->ZoomTo(c.zoom, nullptr);
    EXPECT_EQ(UIString(Box()->GetSelectionText()), c.text);
    EXPECT_EQ(Box()->GetInt(), c.checked) << c.zoom;
  }
  // At the best fit Best Fit is checked, unless the best fit is a listed zoom.
  view->ZoomTo(view->GetBestFitZoom(), nullptr);
  EXPECT_EQ(Box()->GetInt(), 1);
  EXPECT_EQ(UIString(Box()->GetSelectionText()), L"29%");  // 895 x 100 / 3000 = 29.8
  CTestView small(903, 603);
  small.Geometry().SetImageSize(50, 50);
  bar->SetImageView(&small);
  small.ZoomTo(small.GetBestFitZoom(), nullptr);  // 800: the image is small
  // 800 % is itself an entry, so it is checked in place of Best Fit's 1.
  EXPECT_EQ(Box()->GetInt(), 800);
  // Choosing an entry zooms the view; Best Fit to its best fit.
  Box()->SetInt(200);
  EXPECT_FLOAT_EQ(small.GetZoom(), 200);
  Box()->SetInt(1);
  EXPECT_FLOAT_EQ(small.GetZoom(), 800);
  // The small view ends with this test while the bar lives until TearDown, so the bar must be
  // pointed back at the fixture's view.
  bar->SetImageView(view.get());
}

}  // namespace
