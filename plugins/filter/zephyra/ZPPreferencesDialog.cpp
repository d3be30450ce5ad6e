/*
 * Lays out the preferences dialog as two tab pages, using the building helpers of
 * CPreferencesDialog. The controls are given the application's own preference list, so nothing is
 * built when there is no application. Once both pages exist, a preview update is posted.
 */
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

constexpr long kBackgroundKey = 'prPb';

}  // namespace

CZPPreferencesDialog::CZPPreferencesDialog(CApplication* application)
    : CPreferencesDialog(application), m_colorNameLabel(nullptr) {}

CZPPreferencesDialog::~CZPPreferencesDialog() = default;

void CZPPreferencesDialog::CreateChildren(CFilterParamGroup*, CFilterParamGroup* group, CGenericControl*) {
  CApplication* application = GetPreferencesApplication();
  CValueList* preferences = application ? application->GetPreferences() : nullptr;
  if (!preferences) return;

  // Comes before the pages, since both are attached to m_settingsTabBar.
  AddSettingsTabBar(group);

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Interface_)) {
    AddSpacers(page, 2);
    AddThemeGroup(page, preferences);
    AddSpacers(page, 2);
    if (CFilterParamGroup* background = page->AddGroup(TRANSLATOR::_ImageBackgroundColor)) {
      AddSpacers(background, 2);
      AddSlider(background, kBackgroundKey, true, preferences);
      // Shares its key with the slider above, so both refer to the same shade. The member stays
      // null if the group could not be created.
      m_colorNameLabel = AddShadeLabel(background, 110, kBackgroundKey);
      AddSpacers(background, 1);
    }
    // Pages are left hidden once filled.
    page->ShowControl(false);
  }

  if (CFilterParamGroup* page = AddPage(m_settingsTabBar, TRANSLATOR::_Performance)) {
    AddThreadsGroup(page, preferences);
    AddSpacers(page, 2);
    AddPerformanceNote(page);
    AddSpacers(page, 1);
    page->ShowControl(false);
  }
  PostUpdatePreview(0, true, true);
}

TARVELLO_NS_END
