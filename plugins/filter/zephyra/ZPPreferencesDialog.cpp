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

}  // namespace

CZPPreferencesDialog::CZPPreferencesDialog(CApplication* application)
    : CPreferencesDialog(application), m_brightnessSlider(nullptr), m_colorNameLabel(nullptr) {}

CZPPreferencesDialog::~CZPPreferencesDialog() = default;

void CZPPreferencesDialog::CreateChildren(CFilterParamGroup*, CFilterParamGroup* group, CGenericControl*) {
  CApplication* application = GetPreferencesApplication();
  CValueList* preferences = application ? application->GetPreferences() : nullptr;
  if (!preferences) return;

  AddSettingsTabBar(group);

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Interface_)) {
    AddSpacers(page, 2);
    if (CFilterParamGroup* theme = page->AddGroup(TRANSLATOR::_ColorTheme)) {
      AddSpacers(theme, 2);
      AddChoice(theme, TRANSLATOR::_SelectTheme, preferences->GetByKey(kThemeKey), 100);
      AddSpacers(theme, 1);
      m_brightnessSlider = AddSlider(theme, kBrightnessKey, true, preferences);
      AddSpacers(theme, 1);
    }
    AddSpacers(page, 2);
    if (CFilterParamGroup* background = page->AddGroup(TRANSLATOR::_ImageBackgroundColor)) {
      AddSpacers(background, 2);
      AddSlider(background, kBackgroundKey, true, preferences);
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
  if (m_colorNameLabel) m_colorNameLabel->SetText(ShadeName(preferences->GetPrefParam(kBackgroundKey)));
  RedrawWindows();
}

TARVELLO_NS_END
