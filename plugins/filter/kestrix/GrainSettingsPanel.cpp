// Kestrix's settings panel: the five tabs of the main dialog and every
// control on them, built once when the dialog is declared.
#include <initializer_list>

#include "ColorStripBoxes.h"
#include "CurveBox.h"
#include "GrainFilterDialog.h"
#include "core/Application.h"
#include "core/Session.h"
#include "ui/ContextMenu.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/Label.h"
#include "ui/SliderBar.h"
#include "ui/TabBar.h"
#include "workbench/FilterContextMenus.h"

TARVELLO_NS_BEGIN

using namespace Grain;

namespace {

// Takes the colour as 0xRRGGBB: 0xFFBA01 gives 255, 186 and 1.
CDColor Rgb(uint32_t hex) { return MakeCDColor((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF); }

void AddSpacer(CGenericControl* container) {
  if (container) container->AddElementSafe(new CBlankControl(container, 3, 3));
}

// A captioned group: no padding, 10 pixels inside its border.
CFilterParamGroup* AddCaptioned(CFilterParamGroup* parent, const UIChar* caption) {
  // Null when there is no parent or the group could not be made, so callers test the result before
  // they fill it.
  CFilterParamGroup* group = parent ? parent->AddGroup(caption) : nullptr;
  if (!group) return nullptr;
  group->SetPadding(0);
  group->SetBorderPadding(10);
  return group;
}

// An untitled pane of a group whose children lie over one another.
CFilterParamGroup* AddPane(CFilterParamGroup* parent, int height) {
  CFilterParamGroup* pane = parent ? parent->AddGroup(UI_TEXT("")) : nullptr;
  if (!pane) return nullptr;
  pane->SetPadding(0);
  pane->SetBorder(false);
  // Its controls line up with those of the captioned groups.
  pane->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
  pane->SetLeftPadding(10);
  pane->SetRightPadding(10);
  // The caller sets the height, because the panes of one group share an area instead of stacking.
  pane->SetHeight(height);
  return pane;
}

// A list of a product class, when the current values hold its key.
template <class T>
T* AddList(CFilterParamGroup* group, CValueList* current, long key, const UIChar* caption, int labelWidth = 0) {
  // A missing key costs only its own control: without the value, the value list or the group
  // nothing is built and null comes back. T must take group, caption and value in its constructor.
  // A labelWidth of 0 keeps the list's own caption width.
  CValue* value = current ? current->GetByKey(key) : nullptr;
  if (!group || !value) return nullptr;
  T* list = static_cast<T*>(group->AddElementSafe(new T(group, caption, value)));
  if (list && labelWidth > 0) list->SetLabelWidth(labelWidth);
  return list;
}

template <class T>
T* AddCheckbox(CFilterParamGroup* group, CValueList* current, long key, const UIChar* caption) {
  // Follows the same null rule as AddList, so the result has to be tested before use.
  CValue* value = current ? current->GetByKey(key) : nullptr;
  if (!group || !value) return nullptr;
  return static_cast<T*>(group->AddElementSafe(new T(group, caption, value)));
}

// Track colours: a gradient from one colour at the left end to another at
// the right end (the bar's style 1), or three colours, the middle one over
// the centre (style 2). The bar's first colour is the one at the right end.
void TwoColours(CFilterSlider* slider, uint32_t left, uint32_t right) {
  // Style 1 needs no middle colour, so the third argument repeats the left one. Black to white is
  // therefore handed over as white, black, black. A null slider is accepted, which lets callers
  // pass the result of AddSlider straight in.
  if (CSliderBar* bar = slider ? slider->GetBar() : nullptr) {
    bar->SetStyle(1);
    bar->SetColors(Rgb(right), Rgb(left), Rgb(left));
  }
}

void ThreeColours(CFilterSlider* slider, uint32_t left, uint32_t middle, uint32_t right) {
  // The bar takes right, left, middle, not the order of the parameters. The reds of the hue group
  // arrive as 0xAF00C2, 0xED0215, 0xFEAE00 and are handed over as 0xFEAE00, 0xAF00C2, 0xED0215.
  if (CSliderBar* bar = slider ? slider->GetBar() : nullptr) {
    bar->SetStyle(2);
    bar->SetColors(Rgb(right), Rgb(left), Rgb(middle));
  }
}

}  // namespace

// Makes the slider for a value key out of the current values and gives it a context menu. Which
// menu depends on m_shortSliderMenus, which _CreateSettingsPanel sets before it fills each page.
// The result is null without a group or when the slider could not be made.
CFilterSlider* CZephyraFilter::AddSlider(CFilterParamGroup* group, long key, bool percent) {
  if (!group) return nullptr;
  CFilterSlider* slider = group->AddParam<CFilterSlider>(nullptr, key, percent, Current());
  if (slider) {
    void* provider = m_shortSliderMenus
                         ? CContextMenuProvider::Get<C1240ContextMenuProvider>(kShortSliderMenuName)
                         : CContextMenuProvider::Get<C1239ContextMenuProvider>(kIntegerSliderMenuName);
    slider->SetContextMenuProvider(static_cast<CContextMenuProvider*>(provider));
  }
  return slider;
}

// Creates the tab bar, then makes and fills one page after another, and selects the first tab once
// all pages exist and the group has its rectangle. Without a group or a tab bar nothing more is
// built, and the control members this would have filled are left as they were.
void CZephyraFilter::_CreateSettingsPanel(CFilterParamGroup* group, CFilterParamGroup*) {
  if (!group) return;
  m_settingsTabBar = static_cast<CTabBar*>(group->AddElementSafe(new CSettingsTabBar(group)));
  if (!m_settingsTabBar) return;
  if (CFilterParamGroup* pages = m_settingsTabBar->CreateTabGroup()) pages->SetPadding(0);
  m_settingsTabBar->SetPadding(0);
  // A caption's position is the tab index that the switch below compares with the tab constants,
  // so both orders must agree.
  const UIChar* const captions[kTabCount] = {UI_TEXT("Grain"), UI_TEXT("Tone"), UI_TEXT("Color"), UI_TEXT("B&W"),
                                             UI_TEXT("Tint/Toning")};
  for (int i = 0; i < kTabCount; ++i) {
    CTabStrip* tab = m_settingsTabBar->AddTab(captions[i], captions[i], captions[i], true);
    auto* page = tab ? static_cast<CFilterParamGroup*>(tab->GetPage()) : nullptr;
    // A tab without a page loses its own controls, while the remaining tabs are still built.
    if (!page) continue;
    // AddSlider reads this while the page is filled, so it has to be set before the switch. It is
    // true from the black-and-white tab on.
    m_shortSliderMenus = i >= kBlackWhiteTab;
    switch (i) {
      case kGrainTab: CreateGrainTab(page); break;
      case kToneTab: CreateToneTab(page); break;
      case kColorTab: CreateColorTab(page); break;
      case kBlackWhiteTab: CreateBlackWhiteTab(page); break;
      default: CreateToningTab(page); break;
    }
    // Pages stay hidden while the others are built; the first tab is selected at the end.
    page->ShowControl(false);
  }
  // Put back so that a slider added later gets the integer menu again.
  m_shortSliderMenus = false;
  // Top, left, bottom, right: the panel is 255 wide and 630 high.
  CDRect area = MakeCDRect(10, 10, 640, 265);
  group->SetRect(&area);
  m_settingsTabBar->SelectTab(0);
}

// The controls kept in members here stay unset or null when their value or group is missing, so
// code that uses them later has to test them.
void CZephyraFilter::CreateGrainTab(CFilterParamGroup* page) {
  CValueList* current = Current();
  AddSpacer(page);
  AddList<CGrainStyleSelectComboBox>(page, current, 'kxGs', UI_TEXT("Grain Style:"));
  AddSpacer(page);
  if (CFilterParamGroup* intensity = AddCaptioned(page, UI_TEXT("Grain Intensity"))) {
    AddSlider(intensity, 'stvK');
    m_controls.colorGrain = AddSlider(intensity, 'stvL');
    AddList<CFilmStyleSelectComboBox>(intensity, current, 'kxGd', UI_TEXT("Grain Density:"), 90);
  }
  AddSpacer(page);
  // The keys run shadows, midtones, highlights, the same order as the tonal grain amounts of the
  // grain record.
  if (CFilterParamGroup* tonal = AddCaptioned(page, UI_TEXT("Tonal Range")))
    for (long key : {'st4B', 'st4C', 'st4E'}) AddSlider(tonal, key);
  AddSpacer(page);
  if (CFilterParamGroup* balance = AddCaptioned(page, UI_TEXT("Grain Balance"))) {
    // The grain record keeps this balance as two opposite weights, 128 + D and 128 - D: a D of 32
    // gives 160 and 96. The track runs from black to white.
    TwoColours(AddSlider(balance, 'stvQ'), 0x000000, 0xFFFFFF);
    m_controls.blueYellowGrain = AddSlider(balance, 'st4L');
    TwoColours(m_controls.blueYellowGrain, 0x0000FF, 0xFFFF00);
    m_controls.greenRedGrain = AddSlider(balance, 'st4F');
    TwoColours(m_controls.greenRedGrain, 0x00FF00, 0xFF0000);
  }
  AddSpacer(page);
  if (CFilterParamGroup* size = AddCaptioned(page, UI_TEXT("Grain Size"))) {
    // The size pane (digital noise) and the resolution pane (film grain)
    // share one area; the grain style shows one of them.
    size->SetDirection(ALIGN_FREEFORM);
    AddSpacer(size);
    // Both panes are built whatever the grain style is, since the panel is built once and the
    // style can change afterwards.
    m_controls.sizePane = AddPane(size, 115);
    if (m_controls.sizePane)
      for (long key : {'stvM', 'stvN', 'stvO'}) AddSlider(m_controls.sizePane, key);
    AddSpacer(size);
    // The check box, the format list and two sliders under the caption, and
    // below them the room every group leaves under its last row.
    m_controls.resolutionPane = AddPane(size, 128);
    if (CFilterParamGroup* pane = m_controls.resolutionPane) {
      m_controls.autoResolution =
          AddCheckbox<CAutoResCheckBox>(pane, current, 'kxAr', UI_TEXT("Auto Resolution and Image Blur"));
      // A box exists only if the current values hold kxAr, so the lookup needs no test of its own.
      // Taking over the value's present state keeps a first notification of that same state from
      // being handled as a change.
      if (m_controls.autoResolution) m_controls.autoResolution->SetHandledState(current->GetByKey('kxAr')->GetInt() != 0 ? 1 : 0);
      AddSpacer(pane);
      m_controls.filmFormat = AddList<CFilmFormatSelectComboBox>(pane, current, 'kxFf', UI_TEXT("Film Format: "), 80);
      // The resolution and blur sliders need their own classes, which switch Auto off, so they are
      // created directly instead of through AddSlider.
      if (CValue* value = current->GetByKey('kxRs')) {
        m_resolutionSlider =
            static_cast<CFilterSlider*>(pane->AddElementSafe(new CResolutionSlider(pane, value->GetValueName(), value)));
        if (m_resolutionSlider) {
          // The numbers repeat kMinResolution and kMaxResolution and must be changed together with
          // them.
          m_resolutionSlider->SetToolTip(UI_TEXT("Resolution (1800...7200)"));
        }
      }
      if (CValue* value = current->GetByKey('kxBl'))
        m_blurSlider = static_cast<CFilterSlider*>(pane->AddElementSafe(new CBlurSlider(pane, value->GetValueName(), value)));
      // AddSlider would have set the menu; these two sliders bypassed it, so they get the integer
      // menu here.
      for (CFilterSlider* slider : {m_resolutionSlider, m_blurSlider})
        if (slider)
          slider->SetContextMenuProvider(static_cast<CContextMenuProvider*>(
              CContextMenuProvider::Get<C1239ContextMenuProvider>(kIntegerSliderMenuName)));
    }
  }
}

// Of the nine tone values a curve type stands for, seven have a slider on this tab: brightness and
// contrast of the three ranges, and kxGp. The dark point kxDp and the light point kxLp have none.
void CZephyraFilter::CreateToneTab(CFilterParamGroup* page) {
  CValueList* current = Current();
  AddSpacer(page);
  m_controls.curveType = AddList<CToneSelectComboBox>(page, current, 'kxTc', UI_TEXT("Curve Type:"));
  struct Range {
    const UIChar* caption;
    long brightness, contrast;
  };
  // Brightness comes first in each row, then contrast. For the midtones that means st4X before
  // st4W, so the keys must not be sorted by their letters.
  for (Range r : {Range{UI_TEXT("Shadows"), 'kxBs', 'kxCs'}, Range{UI_TEXT("Midtones"), 'st4X', 'st4W'},
                  Range{UI_TEXT("Highlights"), 'kxBh', 'kxCh'}}) {
    AddSpacer(page);
    if (CFilterParamGroup* group = AddCaptioned(page, r.caption)) {
      AddSlider(group, r.brightness);
      AddSlider(group, r.contrast);
    }
  }
  AddSpacer(page);
  if (CFilterParamGroup* curve = AddCaptioned(page, UI_TEXT("Tone Adjustment Curve"))) {
    AddSpacer(curve);
    AddSpacer(curve);
    // The curve box works on the same kxGp value as the mid-point slider below it.
    if (CValue* mid = current->GetByKey('kxGp')) {
      m_controls.curveBox = static_cast<CCurveBox*>(curve->AddElementSafe(new CCurveBox(curve, UI_TEXT(""), mid)));
      if (m_controls.curveBox) {
        m_controls.curveBox->SetHAlign(CONTROL_ALIGN_CENTER);
        m_controls.curveBox->SetToolTip(UI_TEXT("Tone curve over the image's lightness histogram"));
        m_controls.curveBox->SetHistogram(m_histogram.GetCounts());
      }
    }
    m_controls.midPoint = AddSlider(curve, 'kxGp');
    if (m_controls.midPoint) m_controls.midPoint->SetInstantUpdate(true);
    // The box is created before the slider, as it stands above it, so the two can be joined only
    // now. The other two arguments stay null because those points have no slider here.
    if (m_controls.curveBox) m_controls.curveBox->SetPointSliders(nullptr, m_controls.midPoint, nullptr);
  }
  AddSpacer(page);
  m_controls.toneBalance = AddCaptioned(page, UI_TEXT("Tone Adjustment Balance"));
  if (m_controls.toneBalance) {
    AddSpacer(m_controls.toneBalance);
    // On the engine's scale the record holds this balance plus 256: -256 becomes 0, 0 becomes 256
    // and 256 becomes 512.
    AddSlider(m_controls.toneBalance, 'kxLt');
  }
}

// Hue, saturation and brightness get six rows each: reds, yellows, greens, cyans, blues, magentas.
// The record's arrays also have places for oranges and yellow-greens, which have no slider on this
// tab.
void CZephyraFilter::CreateColorTab(CFilterParamGroup* page) {
  AddSpacer(page);
  m_controls.master = AddCaptioned(page, UI_TEXT("Master"));
  if (m_controls.master)
    for (long key : {'kxMs', 'kxMh'}) AddSlider(m_controls.master, key);
  struct Row {
    long key;
    uint32_t left, middle, right;
  };
  // A null group skips all its rows. A missing key drops just one row, because ThreeColours
  // accepts the null slider.
  auto addRows = [&](CFilterParamGroup* group, std::initializer_list<Row> rows) {
    if (!group) return;
    for (const Row& r : rows) ThreeColours(AddSlider(group, r.key), r.left, r.middle, r.right);
  };
  AddSpacer(page);
  m_controls.hue = AddCaptioned(page, UI_TEXT("Hue"));
  // The middle colour is the range itself and the ends show where a shift leads: reds go towards
  // purple at the left and orange at the right.
  addRows(m_controls.hue, {{'kxHr', 0xAF00C2, 0xED0215, 0xFEAE00},
                           {'kxHy', 0xFFBA01, 0xFFFF00, 0x99FF00},
                           {'kxHg', 0xBEFE2A, 0x00FF00, 0x00FFFF},
                           {'kxHc', 0x01D85F, 0x00FFFF, 0x006EFF},
                           {'kxHb', 0x02D0FF, 0x0000FF, 0xD600FF},
                           {'kxHm', 0x7E02FF, 0xFF00FF, 0xDA0084}});
  AddSpacer(page);
  m_controls.saturation = AddCaptioned(page, UI_TEXT("Saturation"));
  // From white through a half tint to the full colour. For reds, green and blue fall from 255 to
  // 128 to 0 while red stays at 255.
  addRows(m_controls.saturation, {{'kxMr', 0xFFFFFF, 0xFF8080, 0xFF0000},
                                  {'kxMy', 0xFFFFFF, 0xFFFF80, 0xFFFF00},
                                  {'kxMg', 0xFFFFFF, 0x80FF80, 0x00FF00},
                                  {'kxMc', 0xFFFFFF, 0x80FFFF, 0x00FFFF},
                                  {'kxMb', 0xFFFFFF, 0x8080FF, 0x0000FF},
                                  {'kxMm', 0xFFFFFF, 0xFF80FF, 0xFF00FF}});
  AddSpacer(page);
  m_controls.brightness = AddCaptioned(page, UI_TEXT("Brightness"));
  // From a dark shade through the full colour to white. The dark end has 0x40, or 64 of 255, in
  // the channels the colour uses.
  addRows(m_controls.brightness, {{'kxBr', 0x400000, 0xFF0000, 0xFFFFFF},
                                  {'kxBy', 0x404000, 0xFFFF00, 0xFFFFFF},
                                  {'kxBg', 0x004000, 0x00FF00, 0xFFFFFF},
                                  {'kxBc', 0x004040, 0x00FFFF, 0xFFFFFF},
                                  {'kxBb', 0x000040, 0x0000FF, 0xFFFFFF},
                                  {'kxBm', 0x400040, 0xFF00FF, 0xFFFFFF}});
}

// m_shortSliderMenus is already true when this runs, so every slider AddSlider makes here gets the
// short menu.
void CZephyraFilter::CreateBlackWhiteTab(CFilterParamGroup* page) {
  CValueList* current = Current();
  AddSpacer(page);
  m_controls.convert = AddCheckbox<CFilterCheckbox>(page, current, 'kxFs', UI_TEXT(" Convert to Black And White"));
  if (m_controls.convert) m_controls.convert->SetWidth(300);
  AddSpacer(page);
  m_controls.lensGroup = AddCaptioned(page, UI_TEXT("Filter"));
  if (CFilterParamGroup* lens = m_controls.lensGroup) {
    AddSpacer(lens);
    if (auto* add = AddCheckbox<CFilterCheckbox>(lens, current, 'kxFa', UI_TEXT("Add Color Lens Filter")))
      add->SetWidth(300);
    AddSpacer(lens);
    m_controls.lensFilter = AddList<CLensFilterSelectComboBox>(lens, current, 'kxFp', UI_TEXT("Filter: "), 80);
    m_controls.lensHue = AddSlider(lens, 'kxFc');
    // The density is shown as a percentage, while the hue above is an angle from 0 to 360 and is
    // not.
    m_controls.lensDensity = AddSlider(lens, 'kxFt', true);
    AddSpacer(lens);
    // The box works on the same kxFc value as the hue slider, which is created first so that it
    // can be handed to the box here.
    if (CValue* hue = current->GetByKey('kxFc')) {
      m_controls.lensBox = static_cast<CLensFilterBox*>(lens->AddElementSafe(new CLensFilterBox(lens, UI_TEXT(""), hue)));
      if (m_controls.lensBox) {
        m_controls.lensBox->SetHAlign(CONTROL_ALIGN_CENTER);
        m_controls.lensBox->SetSlider(m_controls.lensHue);
      }
    }
    AddSpacer(lens);
  }
  struct Row {
    long key;
    uint32_t left, middle, right;
  };
  AddSpacer(page);
  m_controls.colorBalance = AddCaptioned(page, UI_TEXT("Color Balance"));
  if (m_controls.colorBalance) {
    // The zeros are fillers: both ends of the track get the left colour, so the kxXr bar is plain
    // red along its whole length.
    const Row rows[6] = {{'kxXr', 0xFF0000, 0, 0}, {'kxXy', 0xFFFF00, 0, 0}, {'kxXg', 0x00FF00, 0, 0},
                         {'kxXc', 0x00FFFF, 0, 0}, {'kxXb', 0x0000FF, 0, 0}, {'kxXm', 0xFF00FF, 0, 0}};
    for (const Row& r : rows) TwoColours(AddSlider(m_controls.colorBalance, r.key), r.left, r.left);
  }
  AddSpacer(page);
  m_controls.colorResponse = AddCaptioned(page, UI_TEXT("Color Response"));
  if (m_controls.colorResponse) {
    // The track runs from the colour at half strength through the full colour to a pale tint:
    // 0x800000, 0xFF0000, 0xFFDFDF for the reds.
    const Row rows[6] = {{'kxRr', 0x800000, 0xFF0000, 0xFFDFDF}, {'kxRy', 0x808000, 0xFFFF00, 0xFFFFDF},
                         {'kxRg', 0x008000, 0x00FF00, 0xDFFFDF}, {'kxRc', 0x008080, 0x00FFFF, 0xDFFFFF},
                         {'kxRb', 0x000080, 0x0000FF, 0xDFDFFF}, {'kxRm', 0x800080, 0xFF00FF, 0xFFDFFF}};
    for (const Row& r : rows) ThreeColours(AddSlider(m_controls.colorResponse, r.key), r.left, r.middle, r.right);
  }
}

// Builds one toner for the shadows and two panes for the highlights: a toner of their own, and a
// second copy of the shadows toner. The split balance and the check box for a shared toner follow
// below.
void CZephyraFilter::CreateToningTab(CFilterParamGroup* page) {
  CValueList* current = Current();
  // One toner's list and sliders; `tracks` colours the two balance sliders.
  auto addToner = [&](CFilterParamGroup* group, long list, long blueYellow, long greenRed, long strength, bool shadows,
                      bool tracks) -> CFilterDropDown* {
    // The list class must match the keys passed in: CToningSelectComboBox writes kxTr and kxTb,
    // CToningHSelectComboBox khTr and khTb, whatever keys the sliders have. The cast gives both
    // branches one pointer type.
    CFilterDropDown* toner =
        shadows ? static_cast<CFilterDropDown*>(AddList<CToningSelectComboBox>(group, current, list, UI_TEXT("Toner: "), 80))
                : AddList<CToningHSelectComboBox>(group, current, list, UI_TEXT("Toner: "), 80);
    // Blue/yellow stands above green/red here, the reverse of the pair order in the toner table
    // and the remembered custom pairs.
    CFilterSlider* by = AddSlider(group, blueYellow);
    CFilterSlider* gr = AddSlider(group, greenRed);
    if (tracks) {
      TwoColours(by, 0x0000FF, 0xFFFF00);
      TwoColours(gr, 0x00FF00, 0xFF0000);
    }
    AddSlider(group, strength, true);
    return toner;
  };
  AddSpacer(page);
  m_controls.shadowsToning = AddCaptioned(page, UI_TEXT("Shadows"));
  if (m_controls.shadowsToning) {
    AddSpacer(m_controls.shadowsToning);
    m_controls.shadowsToner = addToner(m_controls.shadowsToning, 'kxCz', 'kxTb', 'kxTr', 'kxTi', true, true);
  }
  AddSpacer(page);
  m_controls.highlightsToning = AddCaptioned(page, UI_TEXT("Highlights"));
  if (CFilterParamGroup* highlights = m_controls.highlightsToning) {
    // Freeform lets the two panes lie over one another, as in the grain size group.
    highlights->SetDirection(ALIGN_FREEFORM);
    AddSpacer(highlights);
    // This pane and the shared one have the same height, so showing either takes the same room.
    m_controls.separateTonerPane = AddPane(highlights, 120);
    if (m_controls.separateTonerPane)
      addToner(m_controls.separateTonerPane, 'khCz', 'khTb', 'khTr', 'khTi', false, true);
    // The shadows toner once more, shown (disabled) while one toner serves both.
    m_controls.sameTonerPane = AddPane(highlights, 120);
    // Uses the shadows keys again, so this copy and the shadows group stand for the same values.
    // With tracks false its balance bars get no colours, and its list is not kept in a member.
    if (m_controls.sameTonerPane) addToner(m_controls.sameTonerPane, 'kxCz', 'kxTb', 'kxTr', 'kxTi', true, false);
  }
  AddSpacer(page);
  // AddGroup is called directly, so this group does not get the border padding of 10 that
  // AddCaptioned sets.
  m_controls.splitBalance = page->AddGroup(UI_TEXT("Split-Toning Balance"));
  if (CFilterParamGroup* split = m_controls.splitBalance) {
    split->SetPadding(0);
    AddSpacer(split);
    AddSpacer(split);
    if (CValue* balance = current->GetByKey('kxSm')) {
      m_controls.toningBox = static_cast<CToningBox*>(split->AddElementSafe(new CToningBox(split, UI_TEXT(""), balance)));
      if (m_controls.toningBox) {
        m_controls.toningBox->SetHAlign(CONTROL_ALIGN_CENTER);
        m_controls.toningBox->SetToolTip(UI_TEXT("Split toning from the shadows to the highlights"));
      }
    }
    AddSpacer(split);
    CFilterSlider* mid = AddSlider(split, 'kxSm');
    if (mid) mid->SetLabelWidth(69);
    // The slider stands below the box and is created after it, so the two are joined here, both
    // working on kxSm.
    if (m_controls.toningBox) m_controls.toningBox->SetSlider(mid);
    if (auto* same = AddCheckbox<CFilterCheckbox>(split, current, 'kxSt', UI_TEXT(" Same Toner for Shadows and Highlights")))
      same->SetFont(7);
  }
}

TARVELLO_NS_END
