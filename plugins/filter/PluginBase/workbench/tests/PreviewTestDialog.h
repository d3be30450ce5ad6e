// A dialog for the workbench's window tests, laid out like the filter
// dialog's centre and right columns: a titled Preview group holding the
// image view and its zoom bar, and a right column with the Navigator group
// and OK / Cancel.
// The right column and the layout of the columns are the filter dialog's
// (AddFilterDialogRightColumn, AlignFilterDialogColumns). It sets the view
// and the navigator up in the order the filter dialog does, and answers
// the view's questions as a dialog without a mask.
#pragma once

#include <functional>

#include "core/ImageDataProvider.h"
#include "core/ImageFilter.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericDialog.h"
#include "ui/Translator.h"
#include "workbench/FilterDialog.h"
#include "workbench/FilterDialogHooks.h"
#include "workbench/ImageNavigator.h"
#include "workbench/ImageView.h"
#include "workbench/ImageViewZoom.h"

namespace wbtest {

TARVELLO_USING_NS

class CPreviewTestDialog : public CGenericDialog, public CFilterDialogHooks {
 public:
  // Both pointers are kept as given and this class never deletes them, so the provider and filter
  // must stay valid while the dialog uses them.
  CPreviewTestDialog(CApplication* application, CImageCacheableDataProvider* provider, CImageFilter* filter,
                     int width = 1000, int height = 700)
      : CGenericDialog(application), m_provider(provider), m_filter(filter), m_width(width), m_height(height) {}

  void DeclareDialog() override {
    // A main group that already exists is kept; Init clears it first, so each Init builds on a
    // fresh one.
    if (!GetMainGroup()) AddMainGroup();
    m_previewGroup = AddGroup(TRANSLATOR::_Preview);
    m_previewGroup->SetBorderStyle(2);
    m_previewGroup->SetDirection(ALIGN_FREEFORM);
    m_previewGroup->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
    m_previewGroup->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
    m_previewGroup->SetLeftPadding(10);
    m_previewGroup->SetRightPadding(237);
    m_previewGroup->SetPadding(8);
    m_previewGroup->SetBottomPadding(0);

    view = static_cast<CImageView*>(m_previewGroup->AddElementSafe(new CImageView(m_previewGroup, nullptr)));
    view->SetImageInfo(m_provider->GetImageWidth(), m_provider->GetImageHeight(), 600, 92, m_provider);
    view->SetImageFilter(m_filter);
    // The link runs both ways: the view knows its filter, and the filter has the view among its
    // handlers.
    m_filter->AddFilterHandler(view);
    view->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
    view->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
    view->SetTopPadding(5);
    // The 35 pixels below the view leave the strip in which the zoom bar, aligned to the group's
    // end, stands.
    view->SetBottomPadding(35);
    view->SetLeftPadding(5);
    view->SetRightPadding(5);

    zoomBar = static_cast<CImageViewZoom*>(m_previewGroup->AddElementSafe(new CImageViewZoom(m_previewGroup, UI_TEXT(""))));
    zoomBar->SetHAlign(CONTROL_ALIGN_CENTER);
    zoomBar->SetVAlign(CONTROL_ALIGN_END);
    zoomBar->SetBottomPadding(7);
    zoomBar->SetImageView(view);
    view->SetViewZoom(zoomBar);

    m_rightColumn = AddFilterDialogRightColumn(this);
    CFilterParamGroup* navigatorGroup = m_rightColumn->AddGroup(TRANSLATOR::_Navigator);
    navigatorGroup->SetVAlign(CONTROL_ALIGN_END);
    navigatorGroup->SetHAlign(CONTROL_ALIGN_CENTER);
    navigatorGroup->AddElementSafe(new CBlankControl(navigatorGroup, 2, 2));
    navigatorGroup->SetPadding(0);
    navigator = static_cast<CImageNavigator*>(
        navigatorGroup->AddElementSafe(new CImageNavigator(navigatorGroup, nullptr)));
    navigator->SetImageDataProvider(m_provider);
    navigator->SetImageSize(m_provider->GetImageWidth(), m_provider->GetImageHeight());
    // The scale is thumbnail width over image width: a navigator 150 wide and an image 3000 wide
    // give 0.05. Without the cast, integer division would give 0 for an image wider than the
    // navigator. The image width must not be 0.
    navigator->SetImageScale(static_cast<double>(navigator->GetWidth()) / m_provider->GetImageWidth());
    navigator->SetImageTileSize(600, 32);
    navigator->SetImageView(view);
    view->SetNavigator(navigator);
    m_rightColumn->AddElementSafe(new CBlankControl(m_rightColumn, 3, 3));
    AddOKButton();
    AddCancelButton();
    SetDialogDeclared(true);
  }
  // Null until DeclareDialog has made the right column, which is why the column is created before
  // the OK and Cancel buttons are added.
  CGenericContainer* GetActionButtonGroup() override { return m_rightColumn; }
  void Init() override {
    SetMainGroup(nullptr);
    DeclareDialog();
    Size(m_width, m_height, true);
    CreateControl(true);
    view->SetSplitMode(splitMode);
    ReAllign();
    // Comes after ReAllign so that the centring works with the laid-out columns.
    navigator->CenterImageView();
    // With no values set beforehand, the view gets no parameter update here.
    if (!values.GetValues().empty()) view->OnFilterParamChanged(&values, fastPreview, false);
    view->SetFocus();
  }
  void ReAllign() override { AlignFilterDialogColumns(this); }
  void OnShowDialog() override {
    // The best-fit zoom is set before the view is marked available and redrawn, and onShow runs
    // last, so a callback finds the view already zoomed.
    view->ZoomTo(view->GetBestFitZoom(), nullptr);
    view->SetViewAvailable(true);
    view->RedrawImageControls();
    if (onShow) onShow();
  }
  // Values given to the view as the dialog's first preview update.
  void ChangeValues(const CValueDataList& list) {
    // The view is handed the address of the member, not of the argument, so the pointer stays good
    // after the caller's list is gone. Call this only after DeclareDialog, since view is null
    // before.
    values = list;
    view->OnFilterParamChanged(&values, fastPreview, false);
  }

  int GetShowMask() override { return 0; }
  // Enables every item and records each query in order, so a test can see what the menu asked for.
  bool GetPreviewPopupMenuItemEnabled(int action) override {
    menuQueries.push_back(action);
    return true;
  }
  // Actions 111, 112 and 113 stand for split modes 0, 1 and 2: in mode 1 only 112 is checked. Any
  // other action is unchecked.
  bool GetPreviewPopupMenuItemChecked(int action) override {
    return (action == 111 && view->GetSplitMode() == 0) || (action == 112 && view->GetSplitMode() == 1) ||
           (action == 113 && view->GetSplitMode() == 2);
  }
  void DoUndo() override {}
  void DoRedo() override {}
  void GoToHistory(int) override {}
  void OnAction(CGenericControl* source, CDPoint* point, int action) override {
    actions.push_back(action);
    (void)source;
    (void)point;
  }

  CImageView* view = nullptr;
  CImageNavigator* navigator = nullptr;
  CImageViewZoom* zoomBar = nullptr;
  // Applied once, in Init; later changes go through the view, whose own mode the menu checks read.
  int splitMode = 0;
  bool fastPreview = false;
  CValueDataList values;
  std::function<void()> onShow;
  std::vector<int> menuQueries;
  std::vector<int> actions;

 private:
  CImageCacheableDataProvider* m_provider;
  CImageFilter* m_filter;
  int m_width, m_height;
  CFilterParamGroup* m_previewGroup = nullptr;
  CFilterParamGroup* m_rightColumn = nullptr;
};

}  // namespace wbtest
