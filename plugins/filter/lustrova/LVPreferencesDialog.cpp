/*
 * Builds the pages of Lustrova's preferences and brings the default mask up to date when the
 * dialog is confirmed. CreateChildren fetches the application's preference list once and gives
 * that list, or single values from it, to the controls of three pages. The two shade labels it
 * stores are what the class's getters hand out. OnBeforeOK runs the base class's step first and
 * then has the Lustrova function calculate its mask from the settings.
 */
#include "LVPreferencesDialog.h"

#include "LVApplication.h"
#include "core/Application.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kPreviewBackgroundKey = 'prPb';
constexpr long kThumbnailBackgroundKey = 'prTb';

// A check box of a preference, 240 wide.
void AddCheck(CFilterParamGroup* group, const UIChar* caption, CValue* value, int height = 0, bool shadowed = false) {
  // A key missing from the preferences arrives here as a null value and simply gets no box, so
  // CreateChildren can pass the result of GetByKey unchecked.
  if (!group || !value) return;
  auto* box = static_cast<CFilterCheckbox*>(group->AddElementSafe(new CFilterCheckbox(group, caption, value)));
  if (!box) return;
  box->SetLeftPadding(10);
  box->SetWidth(240);
  // Height 0 leaves the height the control already has.
  if (height) box->SetHeight(height);
  box->SetShadowedText(shadowed);
  box->SetHAlign(CONTROL_ALIGN_START);
}

}  // namespace

CLVPreferencesDialog::CLVPreferencesDialog(CApplication* application)
    : CPreferencesDialog(application),
      m_previewShadeLabel(nullptr),
      m_thumbnailShadeLabel(nullptr) {}

CLVPreferencesDialog::~CLVPreferencesDialog() = default;

// A preference added to a page under a new key must be listed here as well if Reset is to cover
// it.
std::vector<long> CLVPreferencesDialog::GetResetKeys() {
  return {'prTm', 'prBl', 'prPb', 'prTb', 'prTc', 'prMm', 'prMl', 'prSe',
          'prCw', 'prTx', 'prTi', 'prTs', 'prBo', 'prBf', 'prBb', 'prLn'};
}

void CLVPreferencesDialog::CreateChildren(CFilterParamGroup*, CFilterParamGroup* group, CGenericControl*) {
  CApplication* application = GetPreferencesApplication();
  CValueList* preferences = application ? application->GetPreferences() : nullptr;
  // Without preferences no page is built and both shade labels stay null, so users of the getters
  // must expect null.
  if (!preferences) return;

  AddSettingsTabBar(group);

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Skin_Tones_Mask)) {
    AddSpacers(page, 2);
    if (CFilterParamGroup* defaults = page->AddGroup(TRANSLATOR::_MaskDefaults)) {
      AddSpacers(defaults, 2);
      AddSlider(defaults, 'prMl', false, preferences);
      AddSpacers(defaults, 2);
      AddCheck(defaults, TRANSLATOR::_Auto_switch_to, preferences->GetByKey('prSe'));
      AddSpacers(defaults, 2);
      AddCheck(defaults, TRANSLATOR::_CenterWeighted, preferences->GetByKey('prCw'));
      AddSpacers(defaults, 1);
    }
    // The page is hidden once filled, as are the other two; this method shows none of them.
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Interface_)) {
    AddSpacers(page, 2);
    AddThemeGroup(page, preferences);
    AddSpacers(page, 2);
    if (CFilterParamGroup* background = page->AddGroup(TRANSLATOR::_ImageBackgroundColor)) {
      AddSpacers(background, 2);
      AddSlider(background, kPreviewBackgroundKey, true, preferences);
      m_previewShadeLabel = AddShadeLabel(background, 120, kPreviewBackgroundKey);
      AddSpacers(background, 2);
      AddSlider(background, kThumbnailBackgroundKey, true, preferences);
      m_thumbnailShadeLabel = AddShadeLabel(background, 110, kThumbnailBackgroundKey);
      AddSpacers(background, 2);
      AddCheck(background, TRANSLATOR::_Match_Background_with_Mask_Color, preferences->GetByKey('prMm'), 16, true);
      AddSpacers(background, 1);
    }
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Performance)) {
    AddThreadsGroup(page, preferences);
    if (CFilterParamGroup* thumbnails = page->AddGroup(TRANSLATOR::_Thumbnails)) {
      AddSpacers(thumbnails, 2);
      AddSlider(thumbnails, 'prTi', false, preferences);
      AddSpacers(thumbnails, 2);
      AddSlider(thumbnails, 'prTs', false, preferences);
      AddSpacers(thumbnails, 1);
    }
    AddSpacers(page, 2);
    AddPerformanceNote(page);
    AddSpacers(page, 1);
    page->ShowControl(false);
  }
  PostUpdatePreview(0, true, true);
}

bool CLVPreferencesDialog::OnBeforeOK() {
  bool result = CPreferencesDialog::OnBeforeOK();
  CApplication* application = GetPreferencesApplication();
  // The cast yields null for a missing function or one of another type, and the mask step is then
  // skipped. It does not depend on the base result, which is returned unchanged.
  if (auto* product = dynamic_cast<CLVApplication*>(application ? application->GetFunction() : nullptr))
    product->CalcDefaultMask();
  return result;
}

TARVELLO_NS_END
