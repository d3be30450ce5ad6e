/*
 * Fills the preferences dialog with two pages, Interface and Performance, under one tab bar. Each
 * slider, shade label and checkbox is bound to a preference through its key, and the controls are
 * added in display order, with spacers between them. Both pages are hidden once filled, and a
 * preview update is posted after everything has been created.
 */
#include "KestrixPreferencesDialog.h"

#include "core/Application.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/TabBar.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kBackgroundKey = 'prPb';
constexpr long kThumbnailBackgroundKey = 'prTb';
constexpr long kMatchMaskKey = 'prMm';
constexpr long kThumbnailCacheKey = 'prTi';
constexpr long kThumbnailSizeKey = 'prTs';

}  // namespace

CZPPreferencesDialog::CZPPreferencesDialog(CApplication* application)
    : CPreferencesDialog(application),
      m_colorNameLabel(nullptr),
      m_thumbnailColorNameLabel(nullptr) {}

CZPPreferencesDialog::~CZPPreferencesDialog() = default;

// Only the middle group is used. Without an application or its preferences the dialog stays
// without these controls.
void CZPPreferencesDialog::CreateChildren(CFilterParamGroup*, CFilterParamGroup* group, CGenericControl*) {
  CApplication* application = GetPreferencesApplication();
  CValueList* preferences = application ? application->GetPreferences() : nullptr;
  if (!preferences) return;

  // Comes first because both AddPage calls below take m_settingsTabBar.
  AddSettingsTabBar(group);

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Interface_)) {
    AddSpacers(page, 1);
    AddThemeGroup(page, preferences);
    AddSpacers(page, 2);
    if (CFilterParamGroup* background = page->AddGroup(TRANSLATOR::_ImageBackgroundColor)) {
      AddSpacers(background, 2);
      AddSlider(background, kBackgroundKey, true, preferences);
      // Stays null when the page or the group could not be added, so callers of GetColorNameLabel
      // must allow for null.
      m_colorNameLabel = AddShadeLabel(background, 110, kBackgroundKey);
      AddSpacers(background, 2);
      AddSlider(background, kThumbnailBackgroundKey, true, preferences);
      m_thumbnailColorNameLabel = AddShadeLabel(background, 110, kThumbnailBackgroundKey);
      AddSpacers(background, 1);
      // The checkbox needs the stored value itself, so it is left out when the key is not in the
      // preferences.
      if (CValue* match = preferences->GetByKey(kMatchMaskKey)) {
        auto* box = static_cast<CFilterCheckbox*>(background->AddElementSafe(
            new CFilterCheckbox(background, TRANSLATOR::_Match_Background_with_Mask_Color, match)));
        if (box) {
          box->SetLeftPadding(10);
          // Language 0 gets 240 for the label; the other languages get 30 more.
          box->SetWidth(TRANSLATOR::m_CurrentLang == 0 ? 240 : 270);
          box->SetHAlign(CONTROL_ALIGN_START);
        }
      }
      AddSpacers(background, 1);
    }
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Performance)) {
    AddThreadsGroup(page, preferences);
    AddSpacers(page, 2);
    if (CFilterParamGroup* thumbnails = page->AddGroup(TRANSLATOR::_Thumbnails)) {
      AddSpacers(thumbnails, 2);
      AddSlider(thumbnails, kThumbnailCacheKey, false, preferences);
      AddSpacers(thumbnails, 1);
      AddSlider(thumbnails, kThumbnailSizeKey, false, preferences);
      AddSpacers(thumbnails, 2);
    }
    AddSpacers(page, 2);
    AddPerformanceNote(page);
    AddSpacers(page, 1);
    page->ShowControl(false);
  }
  // Posted last, when the controls it may concern exist.
  PostUpdatePreview(0, true, true);
}

TARVELLO_NS_END
