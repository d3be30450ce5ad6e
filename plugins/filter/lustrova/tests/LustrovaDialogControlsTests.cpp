// The portrait dialog's controls on a generated image, without plughost:
// the Show Mask choice it opens with, the transparency box and its warning
// for each output and layer, the pickers and the Mask Preview they open,
// the matte shortcuts, the preview menu's states, the refresh after a burst
// of changes, the Mask Preview opened by hand, the mask status stepped by
// the wheel or a key, the right column with a Mask Preview left closed, and
// the mouse wheel over its drop-downs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "LVActions.h"
#include "LVApplication.h"
#include "LustrovaFilter.h"
#include "core/Session.h"
#include "core/tests/FakeApplication.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/BundleResources.h"
#include "ui/FilterParamGroup.h"
#include "ui/ImageLVMaskPreview.h"
#include "ui/SkinColorSampleBox.h"
#include "ui/StaticBox.h"
#include "ui/ValueDropDownBox.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/FilterActions.h"
#include "workbench/ImageView.h"
#include "workbench/tests/FilterDialogRun.h"
#include "workbench/tests/ProductDialogTest.h"
#include "workbench/tests/WorkbenchTestSupport.h"

using namespace uitest;

namespace {

class LustrovaDialogControls : public wbtest::CProductDialogTest<CLVApplication> {
 protected:
  LustrovaDialogControls() : CProductDialogTest(LUSTROVA_DIALOG_TEST_BUNDLE) {}
  void TearDown() override {
    Close();
    CProductDialogTest::TearDown();
  }
  void Close() {
    app.SetImageFilter(nullptr);
    filter.reset();
    app.SetImageDataProvider(nullptr);
    host.reset();
  }
  // A skin-coloured image, with or without a layer that takes transparency.
  // One host at a time: a host's end takes the host calls away.
  void Open(bool transparency) {
    Close();
    host = std::make_unique<wbtest::CPreviewHost>(
        160, 120, [](int x, int, int c) { return (c == 0 ? 200 : c == 1 ? 150 : 120) * 257 - x; }, false, nullptr, &app);
    host->Host().record.outTransparencyMask = transparency ? 1 : 0;
    app.SetImageDataProvider(host->Provider());
    filter.reset(product->NewImageFilter());
    app.SetImageFilter(filter.get());
  }
  CValue* Value(long key) { return app.GetSession()->GetCurrent()->GetByKey(key); }
  // Runs the dialog once it is shown; the script's end cancels it.
  bool Run(CLustrovaFilter& d, const std::function<void()>& script) {
    return RunShown(d, [&] {
      script();
      d.DoCancel();
    }, true);
  }
  CFilterRadioButton* Radio(CLustrovaFilter& d, int action) {
    return FindControl<CFilterRadioButton>(d, [action](CFilterRadioButton* r) { return r->GetActionID() == action; });
  }

  std::unique_ptr<wbtest::CPreviewHost> host;
  std::unique_ptr<CImageFilter> filter;
};

// The Show Mask radios start from 'lvSa'; a value outside 0..2 checks none.
TEST_F(LustrovaDialogControls, TheShowMaskChoiceStartsFromTheMatte) {
  Open(false);
  const std::tuple<int, bool, bool, bool> cases[] = {
      {0, true, false, false}, {1, false, true, false}, {2, false, false, true}, {3, false, false, false}};
  for (auto [matte, none, white, black] : cases) {
    Value('lvSa')->SetInt(matte);
    CLustrovaFilter dialog(&app);
    Run(dialog, [&, none = none, white = white, black = black] {
      EXPECT_EQ(Radio(dialog, LV_ACTION_MASK_NONE)->IsChecked(), none) << matte;
      EXPECT_EQ(Radio(dialog, LV_ACTION_MASK_WHITE)->IsChecked(), white) << matte;
      EXPECT_EQ(Radio(dialog, LV_ACTION_MASK_BLACK)->IsChecked(), black) << matte;
    });
  }
}

// The transparency mask needs the mask; with the result on the current
// layer or in a new document it also needs a layer that takes
// transparency (else the warning shows); on a new layer it needs nothing
// more.
TEST_F(LustrovaDialogControls, TheTransparencyBoxFollowsTheMaskTheOutputAndTheLayer) {
  struct Case {
    bool layerTakesTransparency;
    int output;
    int maskOn;
    bool boxEnabled;
    bool warningShown;
  };
  const Case cases[] = {
      {true, 0, 1, true, false},  {true, 2, 1, true, false},  {false, 0, 1, false, true}, {false, 2, 1, false, true},
      {false, 1, 1, true, false}, {true, 1, 1, true, false},  {true, 0, 0, false, false}, {false, 1, 0, false, false},
  };
  for (bool layer : {true, false}) {
    Open(layer);
    CLustrovaFilter dialog(&app);
    Run(dialog, [&] {
      for (const Case& c : cases) {
        if (c.layerTakesTransparency != layer) continue;
        SCOPED_TRACE(testing::Message() << "layer " << layer << " output " << c.output << " mask " << c.maskOn);
        // The warning keeps its state while the mask is off: start from the
        // state the mask on gives.
        Value('pdOu')->SetInt(c.output);
        Value('lvMk')->SetInt(1);
        dialog.ProcessControls(false);
        Value('lvMk')->SetInt(c.maskOn);
        dialog.ProcessControls(false);
        EXPECT_EQ(dialog.GetTransparencyCheckbox()->IsEnabled(), c.boxEnabled);
        if (c.maskOn) {
          EXPECT_EQ(dialog.GetTransparencyWarning()->IsVisible(), c.warningShown);
        }
      }
    });
  }
}

// The pick and expand buttons exclude each other; while the Mask Preview
// opens by itself, a picker opens it and leaving the picker closes it.
// Command+Shift+N, W, B choose the matte, Command+W alone is not theirs.
TEST_F(LustrovaDialogControls, PickersOpenTheMaskPreviewAndShortcutsChooseTheMatte) {
  Open(false);
  CLustrovaFilter dialog(&app);
  Run(dialog, [&] {
    CFilterParamGroup* preview = dialog.GetMaskPreviewGroup();
    ASSERT_EQ(dialog.GetAutoExpand(), 1);
    EXPECT_FALSE(preview->IsExpanded());
    ClickAt(dialog.GetPickButton(), 10, 10);
    EXPECT_EQ(dialog.GetPickMode(), 1);
    EXPECT_TRUE(preview->IsExpanded());
    EXPECT_TRUE(dialog.GetPreviewPopupMenuItemChecked(LV_ACTION_MENU_PICK));
    ClickAt(dialog.GetExpandButton(), 10, 10);
    EXPECT_EQ(dialog.GetPickMode(), 0);
    EXPECT_EQ(dialog.GetExpandMode(), 1);
    EXPECT_EQ(dialog.GetLVImageView()->GetPickerMode(), CImageLVView::kExpand);
    EXPECT_TRUE(preview->IsExpanded());
    // The menu's item toggles the mode off again.
    dialog.OnAction(nullptr, nullptr, LV_ACTION_MENU_EXPAND);
    EXPECT_EQ(dialog.GetExpandMode(), 0);
    EXPECT_EQ(dialog.GetLVImageView()->GetPickerMode(), CImageLVView::kNoPicker);
    EXPECT_FALSE(preview->IsExpanded());
    // Without auto-expand the group keeps its state.
    ClickAt(dialog.GetMaskPreviewGroup()->GetCaptionGroup()->GetElement(0), 5, 8);
    EXPECT_EQ(dialog.GetAutoExpand(), 0);
    // The dialog's preferences keep it.
    dialog.SavePreferences();
    EXPECT_EQ(app.GetPreferenceValue('prMe', -1), 0);
    dialog.OnAction(nullptr, nullptr, LV_ACTION_MENU_PICK);
    EXPECT_FALSE(preview->IsExpanded());

    EXPECT_FALSE(dialog.ProcessKeyDown(true, false, false, 'w'));
    EXPECT_EQ(Value('lvSa')->GetInt(), 0);
    const std::tuple<int, int, int> keys[] = {{'W', 1, LV_ACTION_MASK_WHITE}, {'b', 2, LV_ACTION_MASK_BLACK},
                                              {'N', 0, LV_ACTION_MASK_NONE}};
    for (auto [key, matte, action] : keys) {
      EXPECT_TRUE(dialog.ProcessKeyDown(true, true, false, key)) << char(key);
      EXPECT_EQ(Value('lvSa')->GetInt(), matte) << char(key);
      EXPECT_TRUE(dialog.GetPreviewPopupMenuItemChecked(action)) << char(key);
    }
    EXPECT_FALSE(dialog.ProcessKeyDown(true, true, true, 'W'));
    EXPECT_EQ(Value('lvSa')->GetInt(), 0);
  });
}

// The preview menu: zoom out above 10 %, zoom in below 800 %, the zoom
// items checked at their zoom.
TEST_F(LustrovaDialogControls, ThePreviewMenuStates) {
  Open(false);
  CLustrovaFilter dialog(&app);
  Run(dialog, [&] {
    CImageView* view = dialog.GetImageView();
    const std::tuple<float, bool, bool, int> zooms[] = {
        {10, false, true, ACTION_ZOOM_10}, {100, true, true, ACTION_ZOOM_100}, {800, true, false, ACTION_ZOOM_800}};
    for (auto [zoom, out, in, item] : zooms) {
      view->ZoomTo(zoom, nullptr);
      EXPECT_EQ(dialog.GetPreviewPopupMenuItemEnabled(ACTION_ZOOM_OUT), out) << zoom;
      EXPECT_EQ(dialog.GetPreviewPopupMenuItemEnabled(ACTION_ZOOM_IN), in) << zoom;
      EXPECT_TRUE(dialog.GetPreviewPopupMenuItemChecked(item)) << zoom;
      EXPECT_FALSE(dialog.GetPreviewPopupMenuItemChecked(ACTION_ZOOM_50)) << zoom;
    }
    EXPECT_TRUE(dialog.GetPreviewPopupMenuItemChecked(ACTION_FULL_WINDOW));
    EXPECT_FALSE(dialog.GetPreviewPopupMenuItemChecked(ACTION_SPLIT_VERTICALLY));
  });
}

// Changes that ask for no redraw refresh the thumbnail once, 50 ms after
// the last of them; one that asks for a redraw refreshes it at once.
TEST_F(LustrovaDialogControls, TheThumbnailFollowsABurstOfChangesAfterItsLast) {
  Open(false);
  CLustrovaFilter dialog(&app);
  Run(dialog, [&] {
    dialog.GetMaskPreviewGroup()->Expand(true);
    CImageLVMaskPreview* preview = dialog.GetMaskPreview();
    auto shown = [&] {
      CValueData* v = preview->GetValueDataListPtr()->GetByKey('stvN');
      return v ? v->GetInt() : -99;
    };
    dialog.PostUpdatePreview(0, true, true);
    ASSERT_EQ(shown(), 0);
    Value('stvN')->SetInt(4);
    dialog.PostUpdatePreview(0, false, true);
    RunUntil([] { return false; }, 30);
    Value('stvN')->SetInt(8);
    dialog.PostUpdatePreview(0, false, true);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(RunUntil([&] { return shown() == 8; }, 2000));
    Value('stvN')->SetInt(-3);
    dialog.PostUpdatePreview(0, true, true);
    EXPECT_EQ(shown(), -3);
  });
}

// The Mask Preview opened by a click on its title bar shows the mask of the
// current values at once, and the swatch stays hidden until the picker
// has a colour to show.
TEST_F(LustrovaDialogControls, TheMaskPreviewOpenedByHandShowsTheMaskAtOnce) {
  Open(false);
  CLustrovaFilter dialog(&app);
  Run(dialog, [&] {
    CFilterParamGroup* group = dialog.GetMaskPreviewGroup();
    ASSERT_FALSE(group->IsExpanded());
    // A change while it is closed: the thumbnail is not refreshed then.
    Value('lvSh')->SetInt(120);
    dialog.PostUpdatePreview(0, true, true);
    // The expander is where the title bar was drawn: under a window manager
    // the first drawing comes a moment after the window is mapped.
    const CDRect& expander = group->GetExpanderRect();
    ASSERT_TRUE(RunUntil([&] { return RectWidth(expander) > 0; }));
    ClickAt(group, (expander.left + expander.right) / 2, (expander.top + expander.bottom) / 2);
    ASSERT_TRUE(RunUntil([&] { return group->IsExpanded(); }, 2000));
    CValueData* hue = dialog.GetMaskPreview()->GetValueDataListPtr()->GetByKey('lvSh');
    ASSERT_NE(hue, nullptr) << "the thumbnail shows the plain image";
    EXPECT_EQ(hue->GetInt(), 120);
    EXPECT_TRUE(dialog.GetMaskPreview()->IsVisible());
    EXPECT_FALSE(dialog.GetSampleBox()->IsVisible());
    ShootWindow(dialog, "lustrova-mask-preview-opened-dark.png");
  });
}

// A wheel step or an arrow key over the mask status makes the choice a
// click on that entry makes: "Auto" puts the automatic mask in, so OK
// stores the mask the status names.
TEST_F(LustrovaDialogControls, AStepOverTheMaskStatusAppliesTheMaskItNames) {
  Open(false);
  product->CalcDefaultMask();
  const int automatic = product->GetAutoH();
  const int custom = automatic == 150 ? 151 : 150;
  CLustrovaFilter dialog(&app);
  Run(dialog, [&] {
    CFilterDropDown* status = dialog.GetMaskDropDown();
    ASSERT_NE(status, nullptr);
    CDPoint p{5, 5};
    for (const bool wheel : {true, false}) {
      SCOPED_TRACE(wheel ? "wheel" : "key");
      auto stepUp = [&] {
        if (wheel)
          status->OnMouseWheel(&p, 1);
        else
          EXPECT_TRUE(status->OnKeyDown(KEY_UP));
      };
      // The user's own mask colour.
      status->SetInt(2);
      Value('lvSh')->SetInt(custom);
      stepUp();
      EXPECT_EQ(Value('lvMn')->GetInt(), 1);
      EXPECT_EQ(Value('lvSh')->GetInt(), automatic);
      // At the top of the list a step chooses nothing and changes nothing.
      status->SetInt(0);
      Value('lvSh')->SetInt(custom);
      stepUp();
      EXPECT_EQ(Value('lvMn')->GetInt(), 0);
      EXPECT_EQ(Value('lvSh')->GetInt(), custom);
    }
  });
}

// Where the right column's groups lie.
struct RightColumn {
  CDRect ok, cancel, output, maskPreview, navigator;
};
RightColumn RightColumnOf(CLustrovaFilter& d) {
  return {*d.GetOKButton()->GetRect(), *d.GetCancelButton()->GetRect(), *d.GetOutputGroup()->GetRect(),
          *d.GetMaskPreviewGroup()->GetRect(), *d.GetNavigatorGroup()->GetRect()};
}
std::string Text(const CDRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A Mask Preview the last session left closed (its bit of 'prCg') is laid
// out as one the dialog closes itself at the start: the Output group under
// OK and Cancel, the Mask Preview's title bar, the Navigator below, with
// every output choice and in both themes.
TEST_F(LustrovaDialogControls, AMaskPreviewLeftClosedIsLaidOutAsOneClosedAtTheStart) {
  Open(false);
  ASSERT_EQ(Pref('prCg'), 0);
  RightColumn closedAtStart;
  int bit = -1;
  {
    CLustrovaFilter dialog(&app);
    Run(dialog, [&] {
      ASSERT_FALSE(dialog.GetMaskPreviewGroup()->IsExpanded());
      closedAtStart = RightColumnOf(dialog);
      bit = dialog.GetMaskPreviewGroup()->GetPreferenceBit();
    });
  }
  ASSERT_GE(bit, 0);
  EXPECT_GE(closedAtStart.output.top, closedAtStart.cancel.bottom);
  for (int theme : {0, 1}) {
    for (int output : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "theme " << theme << " output " << output);
      SetPref('prCg', 1 << bit);
      SetPref('prTm', theme);
      Value('pdOu')->SetInt(output);
      CLustrovaFilter dialog(&app);
      Run(dialog, [&] {
        ASSERT_FALSE(dialog.GetMaskPreviewGroup()->IsExpanded());
        const RightColumn left = RightColumnOf(dialog);
        const std::pair<const CDRect*, const CDRect*> rects[] = {{&left.ok, &closedAtStart.ok},
                                                                 {&left.cancel, &closedAtStart.cancel},
                                                                 {&left.output, &closedAtStart.output},
                                                                 {&left.maskPreview, &closedAtStart.maskPreview},
                                                                 {&left.navigator, &closedAtStart.navigator}};
        for (const auto& [is, expected] : rects) EXPECT_EQ(Text(*is), Text(*expected));
        if (output == 2 && wbtest::WaitFiltered(dialog))
          ShootWindow(dialog, std::string("lustrova-new-document-") + (theme ? "light" : "dark") + ".png");
      });
    }
  }
}

// The wheel over a drop-down steps over separators, stops at either end
// and does nothing while the drop-down is disabled.
TEST_F(LustrovaDialogControls, TheWheelSkipsSeparatorsAndStopsAtTheEnds) {
  CValue choice = MakeRangeValue('tstC', 0, 4, 0, VF_List);
  for (const wchar_t* e : {L"A", L"B", L"", L"C", L"D"}) choice.AddEnumEntry(e);
  CTestDialog dialog;
  CLVFilterDropDown dd(&dialog, UI_TEXT("Choice"), &choice);
  const std::tuple<int, int, bool, int> steps[] = {
      // from, wheel delta, enabled, to
      {0, -1, true, 1}, {1, -1, true, 3}, {3, 1, true, 1}, {4, -1, true, 4}, {0, 1, true, 0}, {1, -1, false, 1}};
  for (auto [from, delta, enabled, to] : steps) {
    choice.SetInt(from);
    dd.EnableControl(enabled);
    CDPoint p{5, 5};
    dd.OnMouseWheel(&p, delta);
    EXPECT_EQ(choice.GetInt(), to) << from << " " << delta << " " << enabled;
  }
}

}  // namespace
