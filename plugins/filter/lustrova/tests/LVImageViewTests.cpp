// The portrait preview's picker without a window: the colour under the
// pointer, a pick or an expand on a click, the drag and its right-click
// undo, the hover preview in the mask thumbnail, the cursors and the mask
// change test, on the generated chart served by the host data provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LVApplicationMeta.h"
#include "LVImageView.h"
#include "LVMaskColor.h"
#include "core/tests/FakeApplication.h"
#include "ui/ImageLVMaskPreview.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace wbtest;

namespace {

constexpr long kColorKeys[4] = {'lvSh', 'lvSs', 'lvSt', 'lvSr'};

// A dialog that answers the view's picker questions with the product's own
// colour work and notes what the view asked of it.
class CPickerTestDialog : public CGenericDialog, public CLVPickerHooks {
 public:
  explicit CPickerTestDialog(CApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override { SetDialogDeclared(true); }
  void PostUpdatePreview(int, bool, bool) override { ++updates; }
  bool IsPickerMode() override { return pick || expand; }
  bool IsSkinColor(CDColor* color) override { return CLVMaskColor::IsSkinColor(*color); }
  void ShowColorInfo(CDColor* color) override { shown.push_back(color ? static_cast<int>(*color) : -1); }
  void AddColorToMask(CDColor* color, int mode, CValueDataList* list) override {
    CLVMaskColor::AddColorToMask(*color, mode, list, GetDialogApplication()->GetSession()->GetCurrent(),
                                 GetDialogApplication()->GetPreferenceValue('prMl', 0));
  }
  void SwitchToExpandMode() override {
    pick = 0;
    expand = 1;
  }
  CImageLVMaskPreview* GetMaskPreview() override { return preview; }

  int pick = 0, expand = 0;
  int updates = 0;
  std::vector<int> shown;  // the colours shown, -1 for a cleared read-out
  CImageLVMaskPreview* preview = nullptr;
};

class CCursorView : public CImageLVView {
 public:
  using CImageLVView::CImageLVView;
  void SetPickerCursor() override { cursor = "picker"; }
  void SetPickerPlusCursor() override { cursor = "picker+"; }
  void SetPanCursor() override { cursor = "pan"; }
  void SetDragCursor() override { cursor = "drag"; }
  std::string cursor;
};

class PortraitView : public ::testing::Test {
 protected:
  void SetUp() override {
    meta = new CLVApplicationMeta(&application);
    application.SetFunction(meta);
    meta->InitFilterParams();
    meta->InitPrefParams();
    host = std::make_unique<CPreviewHost>(300, 250, ChartSample, false, nullptr, &application);
    application.SetImageDataProvider(host->Provider());
    dialog = std::make_unique<CPickerTestDialog>(&application);
    view = std::make_unique<CCursorView>(dialog.get(), nullptr);
    CDRect r = MakeCDRect(0, 0, 400, 500);
    view->SetRect(&r);
    view->SetImageInfo(300, 250, 600, 92, host->Provider());
    view->SetViewAvailable(true);
    view->ZoomTo(100, nullptr);
    view->SetOrigin(CDLongPoint{0, 0});
    preview = std::make_unique<CImageLVMaskPreview>(dialog.get(), nullptr);
    dialog->preview = preview.get();
  }
  void TearDown() override {
    preview.reset();
    view.reset();
    dialog.reset();
    application.SetImageDataProvider(nullptr);
    host.reset();
  }
  CValueList* Current() { return application.GetSession()->GetCurrent(); }
  void SetPreference(long key, int value) { application.GetPreferences()->GetByKey(key)->SetInt(value); }
  // The view point of an image pixel.
  CDPoint At(int x, int y) {
    CDLongPoint p{y, x};
    const CDLongPoint v = view->ImageToViewPoint(&p, true);
    return MakeCDPoint(v.v, v.h);
  }
  std::vector<int> Mask() {
    std::vector<int> m;
    for (long key : kColorKeys) m.push_back(Current()->GetByKey(key)->GetInt());
    return m;
  }
  void SetMask(const std::vector<int>& m) {
    for (int i = 0; i < 4; ++i) Current()->GetByKey(kColorKeys[i])->SetInt(m[i]);
  }
  // The mask colour a pick or an expand of the colour makes from the mask.
  std::vector<int> After(const std::vector<int>& from, CDColor color, int mode) {
    const std::vector<int> saved = Mask();
    SetMask(from);
    CLVMaskColor::AddColorToMask(color, mode, nullptr, Current(), application.GetPreferenceValue('prMl', 0));
    std::vector<int> result = Mask();
    SetMask(saved);
    return result;
  }
  // The mean chart colour of the 7 x 7 pixels around an interior pixel
  // below 256 (red counts the columns, green the rows).
  static CDColor Around(int x, int y) { return MakeCDColor(x, y, 0); }
  void Press(int x, int y) {
    CDPoint p = At(x, y);
    view->OnMouseDown(&p);
    view->StartTracking();
  }
  void Drag(int x, int y) {
    CDPoint p = At(x, y);
    view->OnMouseTrack(&p);
  }
  void Release(int x, int y) {
    CDPoint p = At(x, y);
    view->StopTracking();
    view->OnMouseUp(&p);
  }

  FakeApplication application;
  CLVApplicationMeta* meta = nullptr;  // owned by the application
  std::unique_ptr<CPreviewHost> host;
  std::unique_ptr<CPickerTestDialog> dialog;
  std::unique_ptr<CCursorView> view;
  std::unique_ptr<CImageLVMaskPreview> preview;
};

TEST_F(PortraitView, ThePickedColourIsTheMeanOfTheSevenBySevenPixelsInTheImage) {
  CDColor c = 0;
  CDPoint p = At(100, 50);
  ASSERT_TRUE(view->GetPickColor(&p, &c));
  EXPECT_EQ(c, Around(100, 50));
  // In a corner only the 16 pixels inside count: red and green 0..3 each.
  p = At(0, 0);
  ASSERT_TRUE(view->GetPickColor(&p, &c));
  EXPECT_EQ(c, MakeCDColor(1, 1, 0));
  // Outside the image there is no colour.
  for (auto [x, y] : {std::pair{-1, 10}, {10, -1}, {300, 10}, {10, 250}}) {
    p = At(x, y);
    EXPECT_FALSE(view->GetPickColor(&p, &c)) << x << "," << y;
  }
  // Split, the unfiltered half shows the same part: a point there reads the
  // pixel at the same place of the other half.
  view->SetSplitMode(2);
  CDRect before, after;
  view->GetBeforeImageAreaRect(&before);
  view->GetAfterImageAreaRect(&after);
  ASSERT_NE(before.left, after.left);
  p = At(100, 50);
  ASSERT_TRUE(view->GetPickColor(&p, &c));
  EXPECT_EQ(c, Around(100, 50));
  p.h = static_cast<int16_t>(p.h - after.left + before.left);
  ASSERT_TRUE(view->GetPickColor(&p, &c));
  EXPECT_EQ(c, Around(100, 50));
}

TEST_F(PortraitView, AClickPicksTheColourAndThenExpandsWhenThePreferenceSaysSo) {
  for (int autoSwitch : {0, 1}) {
    SetPreference('prSe', autoSwitch);
    SetMask({100, 50, 70, 50});
    dialog->pick = 1;
    dialog->expand = 0;
    view->SetPickerMode(CImageLVView::kPick);
    const int updates = dialog->updates;
    Press(200, 100);
    EXPECT_EQ(Mask(), After({100, 50, 70, 50}, Around(200, 100), CLVMaskColor::kPick)) << autoSwitch;
    EXPECT_EQ(view->GetDragMode(), CImageLVView::kPick);
    EXPECT_EQ(dialog->updates, updates + 1);
    // The press-time copy holds the mask colour the click made.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(view->GetPressMaskColors()->GetByKey(kColorKeys[i])->GetInt(), Mask()[i]);
    EXPECT_EQ(view->GetPickerMode(), autoSwitch ? CImageLVView::kExpand : CImageLVView::kPick);
    EXPECT_EQ(dialog->pick, autoSwitch ? 0 : 1);
    EXPECT_EQ(dialog->expand, autoSwitch ? 1 : 0);
    Release(200, 100);
    EXPECT_EQ(view->GetDragMode(), CImageLVView::kNoPicker);
  }
}

TEST_F(PortraitView, AClickOnAColourThatIsNotSkinDoesNothing) {
  SetMask({100, 50, 70, 50});
  dialog->pick = 1;
  view->SetPickerMode(CImageLVView::kPick);
  // Green above red: not skin.
  Press(40, 200);
  EXPECT_EQ(Mask(), (std::vector<int>{100, 50, 70, 50}));
  EXPECT_FALSE(view->IsPanning());
  EXPECT_EQ(dialog->updates, 0);
  Release(40, 200);
  // Without a picker a press pans.
  view->SetPickerMode(CImageLVView::kNoPicker);
  Press(40, 200);
  EXPECT_TRUE(view->IsPanning());
  Release(40, 200);
}

TEST_F(PortraitView, ADragAfterAnAutoSwitchedPickWidensThePickedColour) {
  SetPreference('prSe', 1);
  SetMask({100, 50, 70, 50});
  dialog->pick = 1;
  view->SetPickerMode(CImageLVView::kPick);
  Press(200, 100);
  const std::vector<int> picked = Mask();
  Drag(230, 150);
  // The step ran in the expand mode the click switched to, from the colour
  // the click left.
  const std::vector<int> expanded = After(picked, Around(230, 150), CLVMaskColor::kExpand);
  EXPECT_EQ(Mask(), expanded);
  EXPECT_NE(expanded, picked);
  // A right click during the drag returns to the colour right after the
  // click; the drag goes on.
  CDPoint p = At(230, 150);
  view->OnRMouseDown(&p);
  EXPECT_EQ(Mask(), picked);
  EXPECT_EQ(view->GetDragMode(), CImageLVView::kPick);
  Release(230, 150);
}

TEST_F(PortraitView, HoveringShowsTheColourAndTheMaskAClickWouldMake) {
  SetMask({100, 50, 70, 50});
  dialog->pick = 1;
  view->SetPickerMode(CImageLVView::kPick);
  CDPoint p = At(200, 100);
  view->OnMouseMove(&p);
  ASSERT_EQ(dialog->shown.size(), 1u);
  EXPECT_EQ(dialog->shown[0], static_cast<int>(Around(200, 100)));
  // The thumbnail's values are the current ones with the picked colour; the
  // current mask stays.
  const std::vector<int> would = After({100, 50, 70, 50}, Around(200, 100), CLVMaskColor::kPick);
  CValueDataList* list = preview->GetValueDataListPtr();
  EXPECT_EQ(list->GetValues().size(), Current()->GetValues().size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->GetByKey(kColorKeys[i])->GetInt(), would[i]);
  EXPECT_EQ(Mask(), (std::vector<int>{100, 50, 70, 50}));
  // Outside the image the read-out is cleared; leaving the view clears it
  // and refreshes (which puts the current mask back into the thumbnail).
  p = At(320, 100);
  view->OnMouseMove(&p);
  EXPECT_EQ(dialog->shown.back(), -1);
  const int updates = dialog->updates;
  view->OnMouseLeave();
  EXPECT_EQ(dialog->updates, updates + 1);
  EXPECT_EQ(dialog->shown.back(), -1);
  // Without a picker nothing is read.
  view->SetPickerMode(CImageLVView::kNoPicker);
  const size_t shown = dialog->shown.size();
  p = At(200, 100);
  view->OnMouseMove(&p);
  EXPECT_EQ(dialog->shown.size(), shown);
}

TEST_F(PortraitView, TheCursorSaysWhichPickerIsOn) {
  CDPoint p = At(100, 100);
  for (auto [mode, cursor] : {std::pair{CImageLVView::kPick, "picker"}, {CImageLVView::kExpand, "picker+"},
                              {CImageLVView::kNoPicker, "pan"}}) {
    view->SetPickerMode(mode);
    view->OnSetCursor(&p);
    EXPECT_EQ(view->cursor, cursor);
  }
}

TEST_F(PortraitView, OnlyTheValuesThatShapeTheMaskMakeAMaskChange) {
  CValueDataList values;
  values.FillFrom(Current());
  view->OnFilterParamChanged(&values, false, false);
  // The first question remembers the values.
  EXPECT_TRUE(view->IsMaskChanged());
  EXPECT_FALSE(view->IsMaskChanged());
  struct Case {
    long key;
    bool change;
  } cases[] = {{'lvSo', true}, {'lvHw', true}, {'lvSa', true}, {'lvSh', true},
               {'lvSr', true}, {'stvN', false}, {'lvSx', false}, {'lvEe', false}};
  for (const Case& c : cases) {
    CValueData* v = values.GetByKey(c.key);
    ASSERT_NE(v, nullptr);
    v->SetInt(v->GetInt() == 1 ? 0 : 1);
    view->OnFilterParamChanged(&values, false, false);
    EXPECT_EQ(view->IsMaskChanged(), c.change) << std::hex << c.key;
    EXPECT_FALSE(view->IsMaskChanged());
  }
}

}  // namespace
