// The filter dialog's structure: its members, the controls of the three
// columns, the window's size and the dialog-level preferences, and what
// happens when it opens and closes.
#include "workbench/FilterDialog.h"

#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/ImageFilter.h"
#include "core/ProductIdentity.h"
#include "core/Session.h"
#include "ui/ContextMenu.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/SpinDropDown.h"
#include "ui/StaticBox.h"
#include "ui/Translator.h"
#include "workbench/FilterActions.h"
#include "workbench/FilterContextMenus.h"
#include "workbench/FilterDialogSteps.h"
#include "workbench/ImageNavigator.h"
#include "workbench/ImageView.h"
#include "workbench/ImageViewZoom.h"
#include "workbench/PresetDropDown.h"
#include "workbench/PresetManagerDialog.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/UndoRedoDropDown.h"

TARVELLO_NS_BEGIN

namespace {

// Not a preference, unlike the keys below: it is handed to the preset list together with the
// session's current values.
constexpr long kPresetIdKey = 'stvS';
constexpr long kZoomedKey = 'prWz';
// The preference values under these two keys also supply the window's limits: Init reads their
// minimum, maximum and default.
constexpr long kWidthKey = 'prWw';
constexpr long kHeightKey = 'prWh';
constexpr long kPreviewModeKey = 'prPm';
constexpr long kSplitModeKey = 'prPs';
// These two go to the image view only. The navigator is given its own numbers, 600 and 32, so a
// change here does not reach it.
constexpr int kTileSize = 600;
constexpr int kTilePadding = 92;
constexpr int kLogoImage = 11003;
constexpr int kCaptionFont = 7;

// A caption-row button of the given size with the tool-button look.
template <class T>
T* AddToolButton(CGenericContainer* row, const UIChar* caption, int width, int action, const UIChar* toolTip) {
  // A missing row or a refused control gives null, so callers can pass a caption group without
  // testing it.
  if (!row) return nullptr;
  T* button = static_cast<T*>(row->AddElementSafe(new T(row, caption)));
  if (!button) return nullptr;
  button->SetWidth(width);
  button->SetHeight(23);
  button->SetFont(kCaptionFont);
  button->SetStyle(1);
  // An action of 0 leaves the button without an action number, as the Presets button is made.
  if (action) button->SetActionID(action);
  if (toolTip) button->SetToolTip(toolTip);
  return button;
}

// The preview group's caption and the tab bar's tool tip: the film-grain
// product's are "Preview " with a blank.
const UIChar* PreviewCaption() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN
  return TRANSLATOR::_Preview_;
#else
  return TRANSLATOR::_Preview;
#endif
}

void AddBlank(CGenericContainer* group, int size) {
  if (group) group->AddElementSafe(new CBlankControl(group, size, size));
}

}  // namespace

// The control pointers start as null and are filled when Init calls DeclareDialog, which is why
// the methods below test them. The modes set here, 1 for the fast preview and 0 for the full
// window, hold until LoadPreferences replaces them.
CGenericFilterDlg::CGenericFilterDlg(CApplication* application)
    : CGenericDialog(application),
      m_presetDropDown(nullptr),
      m_undoRedoDropDown(nullptr),
      m_previewMode(1),
      m_imageNavigator(nullptr),
      m_imageView(nullptr),
      m_previewTabBar(nullptr),
      m_settingsGroup(nullptr),
      m_rightColumn(nullptr),
      m_replacePreviews(0),
      m_zoomControl(nullptr),
      m_tempPanMode(false),
      m_tempZoomInMode(false),
      m_tempZoomOutMode(false),
      m_navigatorGroup(nullptr),
      m_previewGroup(nullptr),
      m_settingsTabBar(nullptr),
      m_addPreviewButton(nullptr),
      m_fullWindowBox(nullptr),
      m_splitHorizontalBox(nullptr),
      m_splitVerticalBox(nullptr),
      m_previewSplitMode(0),
      m_resetMode(false),
      m_listThumbnails(true),
      m_openingZoom(0) {}

// The timer is stopped before the members go, so that no tick reaches a dialog that is being torn
// down.
CGenericFilterDlg::~CGenericFilterDlg() {
  if (m_refreshTimer) m_refreshTimer->StopTimer();
}

// Null without an application. The session itself is not tested, so an application must have one
// by the time this is called.
CValueList* CGenericFilterDlg::Current() {
  CApplication* application = GetDialogApplication();
  return application ? application->GetSession()->GetCurrent() : nullptr;
}

// Null until CreatePreviewPart has made the right column.
CGenericContainer* CGenericFilterDlg::GetActionButtonGroup() { return m_rightColumn; }

// The modes are the checked values CreatePreviewPart gives the three toggles, and the numbers kept
// under kSplitModeKey. Any other number gives null, and so does a toggle that was refused.
CImageCheckbox* CGenericFilterDlg::GetSplitToggle(int mode) {
  switch (mode) {
    case 0:
      return m_fullWindowBox;
    case 1:
      return m_splitHorizontalBox;
    case 2:
      return m_splitVerticalBox;
    default:
      return nullptr;
  }
}

// ------------------------------------------------------------ preferences

void CGenericFilterDlg::LoadPreferences() {
  CApplication* application = GetDialogApplication();
  if (!application) return;
  CPreferences* preferences = application->GetPreferences();
  // Only a stored 1 opens the window maximised; any other number counts as not maximised.
  SetMaximized(preferences->GetPrefParam(kZoomedKey) == 1);
  SetWindowSize(preferences->GetPrefParam(kWidthKey), preferences->GetPrefParam(kHeightKey));
  m_previewMode = preferences->GetPrefParam(kPreviewModeKey);
  m_previewSplitMode = preferences->GetPrefParam(kSplitModeKey);
  // This choice belongs to the Parameter Bracketing dialog: it is read here, but SavePreferences
  // does not write it back.
  m_replacePreviews = preferences->GetPrefParam(kBracketingReplaceKey);
}

// OnBeforeOK calls this and OnCancel does not, so the window's size and the modes are kept only
// when the dialog is confirmed.
void CGenericFilterDlg::SavePreferences() {
  CApplication* application = GetDialogApplication();
  if (!application) return;
  CPreferences* preferences = application->GetPreferences();
  const bool zoomed = IsDialogZoomed();
  preferences->SetPrefParam(kZoomedKey, zoomed ? 1 : 0);
  // A maximised window keeps the size it had before.
  if (!zoomed) {
    CDRect local;
    GetLocalRect(&local);
    preferences->SetPrefParam(kWidthKey, RectWidth(local));
    preferences->SetPrefParam(kHeightKey, RectHeight(local));
  }
  preferences->SetPrefParam(kPreviewModeKey, m_previewMode);
  preferences->SetPrefParam(kSplitModeKey, m_previewSplitMode);
}

// ------------------------------------------------------------- start-up

void CGenericFilterDlg::Init() {
  // The order of the steps matters. The limits and the size come from the preferences first, then
  // the controls are declared, the window is sized and the controls are created. Alignment, the
  // first update and the focus come after that, because they work on controls that must already
  // exist.
  CApplication* application = GetDialogApplication();
  CPreferences* preferences = application ? application->GetPreferences() : nullptr;
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  if (preferences) {
    // The default size goes in first so that LoadPreferences can put the stored size over it.
    // Where a key has no value, its limits stay 0.
    if (CValue* width = preferences->GetByKey(kWidthKey)) {
      minWidth = width->GetMinValue();
      maxWidth = width->GetMaxValue();
      m_windowWidth = width->GetDefaultValue();
    }
    if (CValue* height = preferences->GetByKey(kHeightKey)) {
      minHeight = height->GetMinValue();
      maxHeight = height->GetMaxValue();
      m_windowHeight = height->GetDefaultValue();
    }
  }
  LoadPreferences();
  // Without a main group DeclareDialog makes a new one, so nothing is added to a group left from
  // an earlier run.
  SetMainGroup(nullptr);
  DeclareDialog();
  Size(m_windowWidth, m_windowHeight, !m_zoomed);
  SetMinMaxInfo(minWidth, minHeight, maxWidth, maxHeight);
  CreateControl(true);
  // The mode was loaded before the view existed, so it is handed over now.
  if (m_imageView) m_imageView->SetSplitMode(m_previewSplitMode);
  ReAllign();
  // Centring needs the view's final rectangle, which the alignment has just set.
  if (m_imageNavigator) m_imageNavigator->CenterImageView();
  PostUpdatePreview(GetDialogUpdateStep(), false, true);
  if (m_imageView) m_imageView->SetFocus();
  // Undoing every step returns to the values the dialog opened with.
  if (application && Current()) {
    // Both copies are taken after the first update, so that anything it settles in the current
    // values belongs to the starting point. The history's base and m_lastValues therefore begin
    // equal.
    CHistory* history = application->GetSession()->GetHistory();
    history->GetBaseValues()->FillFrom(Current());
    m_lastValues.FillFrom(Current());
  }
}

// Builds the settings group, then the preview group and the right column, then the two buttons.
// Without a main group nothing is built and the dialog is not marked as declared.
void CGenericFilterDlg::DeclareDialog() {
  CFilterParamGroup* main = GetMainGroup() ? GetMainGroup() : AddMainGroup();
  // CreateControl selects the first tab whenever this is not null, so no pointer from an earlier
  // declaration may remain.
  m_settingsTabBar = nullptr;
  if (!main) return;

  m_settingsGroup = AddGroup(TRANSLATOR::_Settings);
  if (m_settingsGroup) {
    m_settingsGroup->SetBorderStyle(2);
    m_settingsGroup->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
    m_settingsGroup->SetHAlign(CONTROL_ALIGN_START);
    m_settingsGroup->SetPadding(8);
    CGenericContainer* caption = m_settingsGroup->GetCaptionGroup();
    AddToolButton<CPushButton>(caption, TRANSLATOR::_Save, 50, ACTION_SAVE_SETTINGS, TRANSLATOR::_SaveSettings);
    AddToolButton<CManagePresetsButton>(caption, TRANSLATOR::_Presets, 50, 0, TRANSLATOR::_ManagePresets);
    if (caption) {
      m_undoRedoDropDown = static_cast<CUndoRedoDropDown*>(
          caption->AddElementSafe(new CUndoRedoDropDown(caption, UI_TEXT(""), nullptr)));
      if (m_undoRedoDropDown) {
        m_undoRedoDropDown->SetWidth(80);
        m_undoRedoDropDown->SetHeight(23);
        m_undoRedoDropDown->SetStyle(1);
      }
      caption->AddElementSafe(new CBlankControl(caption, 0, 0));
    }

    m_presetDropDown = m_settingsGroup->AddParam<CFilterPresetDropDown>(TRANSLATOR::_Preset, kPresetIdKey, Current());
    if (m_presetDropDown) {
      m_presetDropDown->SetLabelWidth(40);
      m_presetDropDown->SetWidth(290);
      m_presetDropDown->SetHeight(23);
      m_presetDropDown->SetPadding(0);
    }
    AddBlank(m_settingsGroup, 3);
    // The same group serves as both arguments, so the panel's controls follow the preset list in
    // it.
    _CreateSettingsPanel(m_settingsGroup, m_settingsGroup);
    CDRect area = MakeCDRect(10, 10, 640, 265);
    m_settingsGroup->SetRect(&area);
  }
  CreatePreviewPart(278, 95);
  CreateNavigatorPart(713, 0);
  AddOKButton();
  AddCancelButton();
  // The setting is handed on only here, once the lists and the tab bar have been created; a later
  // change of m_listThumbnails does not reach them by itself.
  if (m_undoRedoDropDown) m_undoRedoDropDown->SetThumbEnabled(m_listThumbnails);
  if (m_presetDropDown) m_presetDropDown->SetThumbEnabled(m_listThumbnails);
  if (m_previewTabBar) m_previewTabBar->SetHaveThumbnails(m_listThumbnails);
  SetDialogDeclared(true);
}

// Only creates the view. CreatePreviewPart gives it the image, the filter, the navigator and its
// place afterwards.
CImageView* CGenericFilterDlg::_CreateImageView(CFilterParamGroup* group) {
  if (!group) return nullptr;
  return static_cast<CImageView*>(group->AddElementSafe(new CImageView(group, nullptr)));
}

// Both arguments are ignored: the place of the preview group comes from its paddings and the
// alignment. The right column with the navigator is made here too, because the view and the
// navigator have to be joined to each other.
void CGenericFilterDlg::CreatePreviewPart(int, int) {
  CApplication* application = GetDialogApplication();
  // A data provider of another class counts as none: the image size is then 0 by 0 and the view
  // and the navigator get a null provider.
  auto* provider = application ? dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()) : nullptr;
  const int imageWidth = provider ? provider->GetImageWidth() : 0;
  const int imageHeight = provider ? provider->GetImageHeight() : 0;

  m_previewGroup = AddGroup(PreviewCaption());
  if (m_previewGroup) {
    m_previewGroup->SetBorderStyle(2);
    // The children place themselves instead of following one another: the tab bar at the top, the
    // view stretched over the middle and the zoom control at the bottom.
    m_previewGroup->SetDirection(ALIGN_FREEFORM);
    m_previewGroup->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
    m_previewGroup->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
    // The side paddings keep the stretched group clear of its neighbours. The right column is 232
    // wide, so 237 leaves a gap of 5; a change of that width needs a change here as well.
    m_previewGroup->SetLeftPadding(297);
    m_previewGroup->SetRightPadding(237);
    m_previewGroup->SetPadding(8);
    m_previewGroup->SetBottomPadding(0);

    m_previewTabBar = static_cast<CPreviewTabBar*>(m_previewGroup->AddElementSafe(new CPreviewTabBar(m_previewGroup)));
    if (m_previewTabBar) {
      m_previewTabBar->SetCloseButton(true);
      m_previewTabBar->AddNew();
      m_previewTabBar->SetToolTip(PreviewCaption());
      m_previewTabBar->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
      m_previewTabBar->SetVAlign(CONTROL_ALIGN_START);
      m_previewTabBar->SetTopPadding(0);
      m_previewTabBar->SetRightPadding(0);
      m_previewTabBar->SetContextMenuProvider(static_cast<CContextMenuProvider*>(
          CContextMenuProvider::Get<C1255ContextMenuProvider>(kPreviewTabsMenuName)));
    }

    CGenericContainer* caption = m_previewGroup->GetCaptionGroup();
    // The first field points to the member that receives the control, so that one loop can create
    // all three toggles.
    struct Toggle {
      CImageCheckbox** box;
      int mode, image, disabledImage, action;
      const UIChar* toolTip;
    };
    const Toggle toggles[] = {
        {&m_fullWindowBox, 0, 2004, 2014, ACTION_FULL_WINDOW, TRANSLATOR::_FullWindowPreview},
        {&m_splitHorizontalBox, 1, 2005, 2015, ACTION_SPLIT_HORIZONTALLY, TRANSLATOR::_SplitPreviewWindowHorizontally},
        {&m_splitVerticalBox, 2, 2006, 2016, ACTION_SPLIT_VERTICALLY, TRANSLATOR::_SplitPreviewWindowVertically}};
    for (const Toggle& t : toggles) {
      if (!caption) break;
      auto* box = static_cast<CImageCheckbox*>(
          caption->AddElementSafe(new CImageCheckbox(caption, UI_TEXT(""), &m_previewSplitMode)));
      *t.box = box;
      // The member has been written by now, so a refused toggle leaves it null and the loop goes
      // on with the next one.
      if (!box) continue;
      // The three toggles share m_previewSplitMode, and each stands for one number of it: with a
      // mode of 2 the vertical toggle is the checked one.
      box->SetRadioMode(true);
      box->SetCheckedValue(t.mode);
      box->SetWidth(26);
      box->SetHeight(25);
      box->SetStyle(1);
      box->SetImageID(t.image);
      box->SetDisabledImageID(t.disabledImage);
      box->SetActionID(t.action);
      box->SetToolTip(t.toolTip);
    }
    m_addPreviewButton = AddToolButton<CPushButton>(caption, TRANSLATOR::_AddPreview, 80, ACTION_ADD_PREVIEW,
                                                    TRANSLATOR::_AddNewPreview);
    AddToolButton<CPushButton>(caption, TRANSLATOR::_Bracketing, 80, ACTION_BRACKETING, nullptr);
    AddBlank(caption, 5);
    struct Quality {
      const UIChar* text;
      int checked, width, action;
    };
    // Both radio buttons are bound to m_previewMode, 1 for fast and 0 for accurate, which is also
    // the number SavePreferences keeps.
    const Quality qualities[] = {{TRANSLATOR::_FastPreview, 1, 90, ACTION_FAST_PREVIEW},
                                 {TRANSLATOR::_Accurate, 0, 70, ACTION_ACCURATE}};
    for (const Quality& q : qualities) {
      if (!caption) break;
      auto* radio =
          static_cast<CFilterRadioButton*>(caption->AddElementSafe(new CFilterRadioButton(caption, q.text, &m_previewMode)));
      if (!radio) continue;
      radio->SetCheckedValue(q.checked);
      radio->SetWidth(q.width);
      radio->SetFont(kCaptionFont);
      radio->SetActionID(q.action);
      // The fast preview button is created first, so it opens the radio group and the accurate one
      // joins it.
      if (q.checked == 1) radio->SetGroupBegin(true);
    }
    AddBlank(caption, 1);

    m_imageView = _CreateImageView(m_previewGroup);
    if (m_imageView) {
      m_imageView->SetImageInfo(imageWidth, imageHeight, kTileSize, kTilePadding, provider);
      CImageFilter* filter = application ? application->GetImageFilter() : nullptr;
      // The view is given the filter even when it is null; only the registration below needs a
      // real one.
      m_imageView->SetImageFilter(filter);
      if (filter) filter->AddFilterHandler(m_imageView);
      // On a first run the navigator does not exist yet, since it is created further down, and the
      // two are joined there instead. This branch serves a navigator that is already present.
      if (m_imageNavigator) {
        m_imageNavigator->SetImageView(m_imageView);
        m_imageView->SetNavigator(m_imageNavigator);
      }
      m_imageView->SetContextMenuProvider(static_cast<CContextMenuProvider*>(
          CContextMenuProvider::Get<C1259ContextMenuProvider>(kImageViewMenuName)));
      m_imageView->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
      m_imageView->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
      // The tab bar lies over the same group, so the view starts 5 pixels below it: a bar 24 high
      // gives a top padding of 29, and no bar gives 5.
      m_imageView->SetTopPadding((m_previewTabBar ? m_previewTabBar->CalculateControlHeight() : 0) + 5);
      // Leaves a strip below the view for the zoom control, which sits 7 pixels above the group's
      // edge.
      m_imageView->SetBottomPadding(35);
      m_imageView->SetLeftPadding(5);
      m_imageView->SetRightPadding(5);
    }

    m_zoomControl =
        static_cast<CImageViewZoom*>(m_previewGroup->AddElementSafe(new CImageViewZoom(m_previewGroup, UI_TEXT(""))));
    if (m_zoomControl) {
      m_zoomControl->SetImageView(m_imageView);
      m_zoomControl->SetHAlign(CONTROL_ALIGN_CENTER);
      m_zoomControl->SetVAlign(CONTROL_ALIGN_END);
      m_zoomControl->SetBottomPadding(7);
      if (m_imageView) m_imageView->SetViewZoom(m_zoomControl);
    }
  }

  // The column belongs to the dialog and not to the preview group, so it is made even when that
  // group was refused.
  m_rightColumn = AddFilterDialogRightColumn(this);
  if (!m_rightColumn) return;

  if (CGenericContainer* caption = m_rightColumn->GetCaptionGroup()) {
    if (auto* logo = static_cast<CStaticBox*>(caption->AddElementSafe(new CStaticBox(caption, UI_TEXT(""))))) {
      logo->SetWidth(130);
      logo->SetImageID(kLogoImage);
      // The name is tested first because a string cannot be built from a null pointer.
      UIString tip = ZephyraName ? ZephyraName : L"";
      tip += L" Plug-in";
      logo->SetToolTip(tip.c_str());
    }
    AddToolButton<CPushButton>(caption, TRANSLATOR::_About, 42, ACTION_ABOUT, nullptr);
    AddToolButton<CPushButton>(caption, TRANSLATOR::_Help, 42, ACTION_HELP, nullptr);
    caption->AddElementSafe(new CBlankControl(caption, 0, 0));
  }
  // The output controls come first, then the section above the navigator and then the navigator
  // itself, all as children of the one column.
  _CreateImageOutput(m_rightColumn, m_rightColumn);
  AddBlank(m_rightColumn, 3);
  _CreateAboveNavigatorSection(m_rightColumn, m_rightColumn);

  m_navigatorGroup = m_rightColumn->AddGroup(TRANSLATOR::_Navigator);
  if (m_navigatorGroup) {
    m_navigatorGroup->SetVAlign(CONTROL_ALIGN_END);
    m_navigatorGroup->SetHAlign(CONTROL_ALIGN_CENTER);
    AddBlank(m_navigatorGroup, 2);
    m_navigatorGroup->SetPadding(0);
    m_imageNavigator =
        static_cast<CImageNavigator*>(m_navigatorGroup->AddElementSafe(new CImageNavigator(m_navigatorGroup, nullptr)));
    if (m_imageNavigator) {
      m_imageNavigator->SetImageDataProvider(provider);
      m_imageNavigator->SetImageSize(imageWidth, imageHeight);
      // The scale divides by the image's width, so it is set only for a real image. A navigator
      // 200 wide showing an image 4000 wide gets 0.05.
      if (imageWidth > 0)
        m_imageNavigator->SetImageScale(static_cast<double>(m_imageNavigator->GetWidth()) / imageWidth);
      m_imageNavigator->SetImageTileSize(600, 32);
      // Each of the two keeps a pointer to the other, so both calls are needed.
      if (m_imageView) {
        m_imageNavigator->SetImageView(m_imageView);
        m_imageView->SetNavigator(m_imageNavigator);
      }
    }
  }
  AddBlank(m_rightColumn, 3);
  if (m_navigatorGroup) m_navigatorGroup->ShowControl(true);
}

// Works on any generic dialog, not only the filter dialog. The caller gets null when the group is
// refused and must then leave out the column's content.
CFilterParamGroup* AddFilterDialogRightColumn(CGenericDialog* dialog) {
  CFilterParamGroup* column = dialog->AddGroup(UI_TEXT(" "));
  if (!column) return nullptr;
  column->SetBorder(true);
  column->SetBorderStyle(2);
  column->SetFirstElementPos(0);
  column->SetHAlign(CONTROL_ALIGN_END);
  column->SetVAlign(CONTROL_ALIGN_STRETCH);
  column->SetRightPadding(0);
  column->SetBottomPadding(0);
  column->SetTopPadding(0);
  column->SetWidth(232);
  column->SetPadding(8);
  column->SetDirection(ALIGN_VERTICAL_BOTTOM);
  return column;
}

void CGenericFilterDlg::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  // The first tab is chosen after the base class has created the controls, so that there is
  // something to switch.
  if (m_settingsTabBar) m_settingsTabBar->SelectTab(0);
}

void CGenericFilterDlg::ReAllign() { AlignFilterDialogColumns(this); }

// Fits the main group to the dialog's present local area and then aligns the controls in it.
// Without a main group it does nothing, so it can be called before the dialog is declared.
void AlignFilterDialogColumns(CGenericDialog* dialog) {
  CFilterParamGroup* main = dialog->GetMainGroup();
  if (!main) return;
  CDRect local;
  dialog->GetLocalRect(&local);
  main->SetRect(&local);
  // The group is kept from showing while its controls move, so that intermediate positions are not
  // drawn. It must be allowed again before the single redraw at the end.
  main->SetCanShow(false);
  CDRect margins = MakeCDRect(10, 20, 0, -20);
  dialog->AlignDialogControls(ALIGN_FREEFORM, 0, &margins, true);
  main->SetCanShow(true);
  dialog->RedrawControl(true, false);
}

void CGenericFilterDlg::OnShowDialog() {
  if (!m_imageView) return;
  // An opening zoom above 0 is used as it is; 0, the constructor's value, asks for the best fit,
  // which depends on the size the view has by now.
  m_imageView->ZoomTo(m_openingZoom > 0 ? static_cast<float>(m_openingZoom) : m_imageView->GetBestFitZoom(), nullptr);
  // The view becomes available only after its zoom is set, so that the first redraw already uses
  // the right zoom.
  m_imageView->SetViewAvailable(true);
  m_imageView->RedrawImageControls();
}

void CGenericFilterDlg::RedrawPreviewBox() {
  if (m_imageView) m_imageView->RedrawControl(true, false);
}

void CGenericFilterDlg::RedrawNavigatorBox() {
  if (m_imageNavigator) m_imageNavigator->RedrawControl(true, false);
}

void CGenericFilterDlg::OnAbout() {
  if (CApplication* application = GetDialogApplication()) application->ShowAbout();
  // The focus goes back to the image view, even when there is no application to show anything.
  SetPreviewFocus();
}

void CGenericFilterDlg::OnHelp() {
  if (CApplication* application = GetDialogApplication()) application->ShowHelp();
  SetPreviewFocus();
}

void CGenericFilterDlg::SetPreviewFocus() {
  if (m_imageView) m_imageView->SetFocus();
}

// ---------------------------------------------------------------- closing

void CGenericFilterDlg::CloseDropDowns() {
  // OnBeforeOK and OnCancel both come through here, so the lists are taken down whichever way the
  // dialog closes.
  if (m_presetDropDown) m_presetDropDown->Destroy();
  if (m_undoRedoDropDown) m_undoRedoDropDown->Destroy();
  if (m_previewTabBar)
    if (CPreviewTabDropDown* list = m_previewTabBar->GetPreviewTabDropDown()) list->Destroy();
}

bool CGenericFilterDlg::OnBeforeOK() {
  // The change of tab comes first, so that any effect it has on the current values is settled
  // before the apply is prepared.
  if (m_previewTabBar) m_previewTabBar->SelectTab(-1);
  InitProfile();
  // The size and the maximised state are read from the live window, so they are saved before the
  // closing goes on.
  SavePreferences();
  if (CApplication* application = GetDialogApplication()) application->PrepareForApply();
  CGenericDialog::OnBeforeOK();
  CloseDropDowns();
  // The base class's answer is not passed on; this step always agrees to close.
  return true;
}

void CGenericFilterDlg::OnCancel() {
  // The close box ends the dialog without OnBeforeCancel.
  CloseDropDowns();
}

// The preset list is reloaded in any case, since presets can change while the current values stay
// the same. The controls and the preview are refreshed only when a current value differs from its
// counterpart in `before`.
void CGenericFilterDlg::OnPresetsManaged(const CValueDataList& before) {
  if (m_presetDropDown) m_presetDropDown->Reload();
  CValueList* current = Current();
  if (!current) return;
  bool changed = false;
  for (CValue& value : current->GetValues()) {
    // The cast is there only for the lookup, and the list is not altered. A value whose key is not
    // in `before` is passed over and does not count as a change.
    CValueData* old = const_cast<CValueDataList&>(before).GetByKey(value.GetValueKey());
    if (old && !old->EqualsTo(&value)) changed = true;
  }
  if (!changed) return;
  // The controls are processed before the preview is updated, so that the update starts from the
  // settled values.
  ProcessControls(true);
  PostUpdatePreview(GetDialogUpdateStep(), true, true);
}

TARVELLO_NS_END
