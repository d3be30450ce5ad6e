// The controls the film-grain product's build of the toolkit draws and
// handles differently: a label in font 7 starts 4 pixels further left, a
// list entry with empty text is a separator in the menu and the wheel steps
// over it, a slider moves by its value's step and takes the mouse only while
// it can be used, and a thumbnail list shows descriptions only in its
// thumbnail mode. Every build that compiles this file checks its
// own form: the film-grain product's dialog tests expect the variants, the
// toolkit's own tests (the noise product's build) the plain form.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "ControlTestSupport.h"
#include "ui/ControlVariants.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterSlider.h"
#include "ui/Label.h"
#include "ui/TreeControl.h"
#include "ui/ValueDropDownBox.h"
#include "workbench/ThumbnailDropDown.h"

using namespace uitest;

namespace {

constexpr bool kGrain = TARVELLO_NS::ControlVariants::kGrainControls;

// The first and last columns (or rows) of the canvas that something other
// than the background was drawn on (-1 when none).
std::pair<int, int> InkSpan(CCanvas& canvas, CDColor background, bool columns) {
  const int lines = columns ? canvas.Width() : canvas.Height(), length = columns ? canvas.Height() : canvas.Width();
  int first = -1, last = -1;
  for (int line = 0; line < lines; ++line)
    for (int at = 0; at < length; ++at)
      if ((columns ? canvas.Pixel(line, at) : canvas.Pixel(at, line)) != background) {
        if (first < 0) first = line;
        last = line;
        break;
      }
  return {first, last};
}

std::string Shot(const char* name, int theme) {
  return std::string(name) + (kGrain ? "-grain-" : "-plain-") + (theme == 1 ? "light" : "dark") + ".png";
}

TEST(ControlVariants, ASmallFontLabelStartsFourPixelsFurtherLeftInTheGrainBuild) {
  struct Case {
    CDFont font;
    int shift;  // columns the label's text starts left of plain text in its rectangle
  };
  const Case cases[] = {{0, 0}, {7, kGrain ? 4 : 0}, {8, 0}, {3, 0}};
  for (const Case& c : cases) {
    for (int theme : {0, 1}) {
      CTestDialog dialog;
      CFilterLabel owner(&dialog, UI_TEXT("Grain Amount"));
      owner.SetFont(c.font);
      owner.SetTextAlign(TEXT_ALIGN_LEFT);
      CDRect whole = MakeCDRect(0, 0, 20, 160);
      owner.SetRect(&whole);
      CLabel label(&owner);
      CDRect r = MakeCDRect(0, 20, 20, 150);
      label.SetRect(&r);
      MacControlDC dc(&owner);
      dc.SetColorTheme(theme);
      const CDColor background = dc.GetDialogColor();
      CCanvas drawn(160, 20, background);
      label.OnDraw(&dc);
      if (c.font == 7) drawn.Save(Shot("control-variant-label", theme));
      // The same text drawn plainly in the label's rectangle.
      CCanvas plain(160, 20, background);
      dc.BeginDraw();
      dc.DrawTextAlign(UI_TEXT("Grain Amount"), c.font, &r, dc.GetTextColor(), TEXT_ALIGN_LEFT, true,
                       dc.GetTextShadowColor(), false, 0);
      dc.EndDraw();
      const int plainLeft = InkSpan(plain, background, true).first;
      ASSERT_GT(plainLeft, 4) << c.font;
      EXPECT_EQ(InkSpan(drawn, background, true).first, plainLeft - c.shift) << "font " << c.font << " theme " << theme;
    }
  }
}

TEST(ControlVariants, AnEmptyEntryShowsAsASeparatorOnlyInTheGrainBuild) {
  CTestDialog dialog;
  int value = 0;
  CFilterDropDown dd(&dialog, UI_TEXT("Toner"), &value);
  dd.AddEntry(UI_TEXT("Sepia"), 0);
  dd.AddEntry(UI_TEXT(""), 1);
  dd.AddSeparator();
  dd.AddEntry(UI_TEXT("Selenium"), 3);
  CValueDropDownBox* box = dd.GetBox();
  const bool shownAsSeparators[] = {false, kGrain, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(box->ShowsAsSeparator(i), shownAsSeparators[i]) << i;
    // Stepping through the entries still takes the empty one for an entry.
    EXPECT_EQ(box->IsSeparator(i), i == 2) << i;
  }
  // The numbers stay as given: an empty entry keeps its own.
  EXPECT_EQ(box->GetEntryValue(1), 1u);
  EXPECT_EQ(box->GetEntryValue(2), CValueDropDownBox::kSeparator);
}

TEST(ControlVariants, TheWheelStepsOverAnEmptyEntryOnlyInTheGrainBuild) {
  CTestDialog dialog;
  int value = 0;
  CFilterDropDown dd(&dialog, UI_TEXT("Toner"), &value);
  for (const UIChar* text : {UI_TEXT("Sepia"), UI_TEXT(""), UI_TEXT("Selenium"), UI_TEXT("Gold")})
    dd.AddEntry(text);
  dd.SetDataMinValue(0);
  dd.SetDataMaxValue(3);
  dd.OnMouseWheel(nullptr, -1);
  EXPECT_EQ(value, kGrain ? 2 : 1);
  value = 2;
  dd.OnMouseWheel(nullptr, 1);
  EXPECT_EQ(value, kGrain ? 0 : 1);
  // The range holds either way.
  value = 3;
  dd.OnMouseWheel(nullptr, -1);
  EXPECT_EQ(value, 3);
}

TEST(ControlVariants, SlidersMoveByTheValueStepAndTakeTheMouseOnlyWhenUsableInTheGrainBuild) {
  // A value in steps of 5; the plain form moves it in units.
  const int unit = kGrain ? 5 : 1;
  struct Case {
    const char* what;
    bool enabled;
    std::function<void(CFilterSlider&)> act;
    int expected;  // -1: some other value than the start
  };
  const Case cases[] = {
      {"wheel", true, [](CFilterSlider& s) { s.OnMouseWheel(nullptr, 1); }, 100 + unit},
      {"wheel with Shift", true,
       [](CFilterSlider& s) {
         CHeldKeys shift({KEY_SHIFT});
         s.OnMouseWheel(nullptr, -1);
       },
       100 - 10 * unit},
      {"horizontal wheel", true, [](CFilterSlider& s) { s.OnMouseHWheel(nullptr, 1); }, 100 + 10 * unit},
      {"arrow key", true, [](CFilterSlider& s) { EXPECT_TRUE(s.OnKeyDown(KEY_DOWN)); }, 100 - unit},
      {"double click", true, [](CFilterSlider& s) { s.OnMouseDblClick(nullptr); }, 0},
      {"disabled double click", false, [](CFilterSlider& s) { s.OnMouseDblClick(nullptr); }, kGrain ? 100 : 0},
      {"disabled press on the bar", false,
       [](CFilterSlider& s) {
         CDPoint p{10, 200};
         s.OnMouseDown(&p);
         s.OnMouseUp(&p);
       },
       kGrain ? 100 : -1},
  };
  for (const Case& c : cases) {
    CTestDialog dialog;
    CValue value = MakeRangeValue('tstS', 0, 1000, 100, VF_Plain, 5);
    CFilterSlider slider(&dialog, UI_TEXT("Size"), &value);
    CDRect r = MakeCDRect(0, 0, 20, 300);
    slider.SetRect(&r);
    slider.EnableControl(c.enabled);
    c.act(slider);
    if (c.expected < 0)
      EXPECT_NE(value.GetInt(), 100) << c.what;
    else
      EXPECT_EQ(value.GetInt(), c.expected) << c.what;
  }
}

// A list item with a description, drawn by the drawer of a thumbnail list
// whose items have no picture.
class CNoPictures : public CThumbnailDropDownDataProvider {
 public:
  bool IsThumb(CTreeItem*) override { return false; }
  CValueDataList* GetThumbList(CTreeItem*) override { return nullptr; }
  int GetThumbID(CTreeItem*) override { return 0; }
  const wchar_t* GetThumbName(CTreeItem*) override { return L""; }
};

TEST(ControlVariants, ThumbnailListsShowDescriptionsOnlyWithThumbnailsInTheGrainBuild) {
  CTestDialog dialog;
  CTreeControl tree(&dialog, UI_TEXT(""), false, false);
  CNoPictures provider;
  CThumbnailDropDown list(nullptr, &provider);
  CThumbnailDropDownItemDrawer* drawer = list.GetDrawer();
  CTreeItem item(&tree, nullptr, UI_TEXT("Coarse Grain"), nullptr);
  item.name = UI_TEXT("Coarse Grain");
  item.description = UI_TEXT("Large grain with deep blacks");
  for (int mode : {0, 1}) {
    drawer->SetMode(mode);
    const bool twoLines = mode == 1 || !kGrain;
    int width = 0, height = 0;
    drawer->GetItemSize(&tree, &item, 300, width, height);
    if (twoLines)
      EXPECT_GT(height, 20) << mode;
    else
      EXPECT_EQ(height, 20) << mode;
    for (int theme : {0, 1}) {
      MacControlDC dc(&tree);
      dc.SetColorTheme(theme);
      const CDColor background = dc.GetDialogColor();
      CCanvas canvas(300, 60, background);
      CDRect r = MakeCDRect(0, 0, 60, 300);
      // As the tree draws its rows: inside one drawing pass.
      dc.BeginDraw();
      drawer->DrawItem(&tree, &item, &dc, r, dc.GetTextColor(), dc.GetTextShadowColor(), dc.GetTextColor());
      dc.EndDraw();
      if (mode == 0) canvas.Save(Shot("control-variant-names-only", theme));
      const auto [top, bottom] = InkSpan(canvas, background, false);
      ASSERT_GE(top, 0);
      // One line is at most 20 rows high; a description adds its own below.
      if (twoLines)
        EXPECT_GT(bottom - top + 1, 20) << mode << " " << theme;
      else
        EXPECT_LE(bottom - top + 1, 20) << mode << " " << theme;
    }
  }
}

}  // namespace
