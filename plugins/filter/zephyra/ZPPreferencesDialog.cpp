#include "ZPPreferencesDialog.h"

#include "core/Application.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/TabBar.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kThemeKey = 'prTm';
constexpr long kBrightnessKey = 'prBl';
constexpr long kBackgroundKey = 'prPb';
constexpr long kThreadCountKey = 'prTc';

void AddSpacers(CGenericControl* group, int count) {
  for (int i = 0; i < count; ++i) group->AddElementSafe(new CBlankControl(group, 3, 3));
}

// A tab with a page, or null.
CFilterParamGroup* AddPage(CTabBar* bar, const UIChar* caption) {
  CTabStrip* tab = bar ? bar->AddTab(caption, caption, caption, true) : nullptr;
  return tab ? static_cast<CFilterParamGroup*>(tab->GetPage()) : nullptr;
}

// A drop-down of a preference's own texts.
CFilterDropDown* AddChoice(CFilterParamGroup* group, const UIChar* caption, CValue* value, int labelWidth) {
  if (!value) return nullptr;
  auto* choice = static_cast<CFilterDropDown*>(group->AddElementSafe(new CFilterDropDown(group, caption, value)));
  if (choice) {
    choice->SetLeftPadding(10);
    choice->SetLabelWidth(labelWidth);
    choice->SetWidth(230);
    choice->SetHAlign(CONTROL_ALIGN_START);
  }
  return choice;
}

CFilterSlider* AddPercentSlider(CFilterParamGroup* group, long key, CValueList* preferences) {
  auto* slider = group->AddParam<CFilterSlider>(nullptr, key, true, preferences);
  if (slider) {
    slider->SetLabelWidth(100);
    slider->SetLeftPadding(10);
    slider->SetWidth(300);
    slider->SetHAlign(CONTROL_ALIGN_START);
  }
  return slider;
}

}  // namespace

CZPPreferencesDialog::CZPPreferencesDialog(CApplication* application)
    : CPreferencesDialog(application), m_brightnessSlider(nullptr), m_colorNameLabel(nullptr) {}

CZPPreferencesDialog::~CZPPreferencesDialog() = default;

const UIChar* CZPPreferencesDialog::BackgroundColorName(int value) {
  if (value < 6) return TRANSLATOR::_Black;
  if (value < 21) return TRANSLATOR::_VeryDarkGray;
  if (value < 41) return TRANSLATOR::_DarkGray;
  if (value < 61) return TRANSLATOR::_MediumGray;
  if (value < 81) return TRANSLATOR::_LightGray;
  if (value < 96) return TRANSLATOR::_VeryLightGray;
  return TRANSLATOR::_White;
}

void CZPPreferencesDialog::CreateChildren(CFilterParamGroup*, CFilterParamGroup* group, CGenericControl*) {
  CApplication* application = GetPreferencesApplication();
  CValueList* preferences = application ? application->GetPreferences() : nullptr;
  if (!preferences) return;

  m_settingsTabBar = group->AddTabBar();
  if (m_settingsTabBar) {
    if (CFilterParamGroup* pages = m_settingsTabBar->CreateTabGroup()) {
      pages->SetPadding(0);
      pages->SetTopPadding(0);
      pages->SetLeftPadding(0);
    }
    m_settingsTabBar->SetTabGroupHeight(280);
  }

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Interface_)) {
    AddSpacers(page, 2);
    if (CFilterParamGroup* theme = page->AddGroup(TRANSLATOR::_ColorTheme)) {
      AddSpacers(theme, 2);
      AddChoice(theme, TRANSLATOR::_SelectTheme, preferences->GetByKey(kThemeKey), 100);
      AddSpacers(theme, 1);
      m_brightnessSlider = AddPercentSlider(theme, kBrightnessKey, preferences);
      AddSpacers(theme, 1);
    }
    AddSpacers(page, 2);
    if (CFilterParamGroup* background = page->AddGroup(TRANSLATOR::_ImageBackgroundColor)) {
      AddSpacers(background, 2);
      AddPercentSlider(background, kBackgroundKey, preferences);
      m_colorNameLabel =
          static_cast<CFilterLabel*>(background->AddElementSafe(new CFilterLabel(background, UI_TEXT(""))));
      if (m_colorNameLabel) {
        m_colorNameLabel->SetLeftPadding(110);
        m_colorNameLabel->SetHeight(15);
        m_colorNameLabel->SetWidth(100);
        m_colorNameLabel->SetHAlign(CONTROL_ALIGN_START);
        m_colorNameLabel->SetFont(7);
      }
      AddSpacers(background, 1);
    }
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Performance)) {
    AddSpacers(page, 2);
    if (CFilterParamGroup* threads = page->AddGroup(TRANSLATOR::_MultiprocessorSupport)) {
      AddSpacers(threads, 2);
      AddChoice(threads, TRANSLATOR::_NumberofThreads, preferences->GetByKey(kThreadCountKey), 120);
      AddSpacers(threads, 2);
    }
    AddSpacers(page, 2);
    if (auto* note = static_cast<CFilterLabel*>(
            page->AddElementSafe(new CFilterLabel(page, TRANSLATOR::_Changes_to_Performance_parameters)))) {
      note->SetFont(7);
      note->SetLeftPadding(10);
      note->SetHeight(30);
      note->SetWidth(300);
      note->SetHAlign(CONTROL_ALIGN_START);
    }
    AddSpacers(page, 1);
    page->ShowControl(false);
  }
  PostUpdatePreview(0, true, true);
}

void CZPPreferencesDialog::PostUpdatePreview(int, bool, bool) {
  CApplication* application = GetPreferencesApplication();
  if (!application) return;
  CPreferences* preferences = application->GetPreferences();
  if (m_brightnessSlider) m_brightnessSlider->EnableControl(preferences->GetPrefParam(kThemeKey) == 0);
  if (m_colorNameLabel) m_colorNameLabel->SetText(BackgroundColorName(preferences->GetPrefParam(kBackgroundKey)));
  RedrawWindows();
}

TARVELLO_NS_END
