// The modal dialog: the top of every control tree.
//
// A dialog owns a window, registers every created control of its tree (in
// creation order; every search over the registry takes the first match, so a
// child wins over the group holding it), keeps the focus, hot and track
// controls, builds its content in DeclareDialog, lays itself out, arranges its
// action buttons and runs the OK/Cancel protocol. The window, its nested
// modal loop and the screen geometry are the platform half
// (GenericDialogPlatform.cpp).
#pragma once

#include <mutex>
#include <set>
#include <vector>

#include "ui/GenericContainer.h"

TARVELLO_NS_BEGIN

class CFilterParamGroup;
class CTabStrip;

// Every created control of one dialog, in registration order. Grows as
// needed (no fixed capacity).
class CDialogControlCollection {
 public:
  CDialogControlCollection();
  virtual ~CDialogControlCollection();
  // Appends and returns the index used.
  int AddControl(CGenericControl* control);
  // Removes the first entry equal to the control; nothing when absent.
  void RemoveControl(CGenericControl* control);
  // Removes every entry of the control.
  void RemoveAll(CGenericControl* control);
  bool Contains(CGenericControl* control) const;
  int GetControlCount() const { return static_cast<int>(m_controls.size()); }
  // Null outside 0 .. count - 1.
  CGenericControl* GetControl(int index) const;
  void Clear() { m_controls.clear(); }

 private:
  std::vector<CGenericControl*> m_controls;
};

class CGenericDialog : public CGenericContainer {
 public:
  explicit CGenericDialog(CApplication* application);
  ~CGenericDialog() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_CUSTOM; }
  void SetRect(CDRect* rect) override;
  void Move(int x, int y) override;
  void* GetDialogHandle() override { return nullptr; }
  void* GetWindowHandle() override { return m_windowHandle; }
  CGenericDialog* GetDialog() override { return this; }
  void GetLocalRect(CDRect* rect) override;
  void GetBoundsRect(CDRect* rect) override;
  void CreateControl(bool update) override;
  void DestroyControl() override;
  void ShowControl(bool show) override;
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  bool OnSetCursor(CDPoint* point) override;
  void OnDraw(MacControlDC*) override {}
  void OnEraseBackground(MacControlDC*) override {}
  void EnableElements(bool enable) override;

  virtual CFilterParamGroup* GetMainGroup() { return m_mainGroup; }
  virtual void SetMainGroup(CFilterParamGroup* group) { m_mainGroup = group; }
  virtual bool IsDialogDeclared() { return m_declared; }
  virtual void SetDialogDeclared(bool declared) { m_declared = declared; }
  virtual CApplication* GetDialogApplication() { return m_application; }
  virtual void SetDialogApplication(CApplication* application) { m_application = application; }
  virtual void RegisterControl(CGenericControl* control);
  virtual void UnregisterControl(CGenericControl* control);
  virtual void DeclareDialog() = 0;
  virtual void ProcessControls(bool) {}
  virtual void OnSize(int width, int height);
  virtual bool IsDialogZoomed();
  virtual void ZoomDialog();
  virtual void ReAllign() {}
  // A group of the dialog was opened or closed (the dialog is laid out
  // again already).
  virtual void OnGroupExpanded(CFilterParamGroup*) {}
  // Window width and content height; clamped to the work area and the
  // minimum size; centred in the work area when asked.
  virtual void Size(int width, int height, bool centre);
  virtual void SetMinMaxInfo(int minWidth, int minHeight, int maxWidth, int maxHeight);
  // 1 closes with OK; 2 closes with Cancel when OnBeforeCancel(true) agrees.
  virtual void CloseDialog(int result);
  virtual void Init();
  virtual bool IsReady() { return m_ready; }
  // Runs the dialog in a nested modal loop; true when it ended with OK.
  virtual bool DoModal(CGenericDialog* parent, const UIChar* title, bool resizable);
  // A borderless pop-up window without a loop (the lists of drop-downs).
  virtual bool DoModeless(CGenericDialog* parent, const UIChar* title, bool resizable, bool unused);
  virtual void Activate();
  virtual void BringToForeground();
  virtual void PostUpdatePreview(int, bool, bool) {}
  virtual void UpdatePreview(bool) {}
  virtual void OnOK() {}
  virtual void OnCancel() {}
  virtual bool IsMainDialog() { return false; }
  virtual bool IsModalDialog() { return false; }
  virtual void OnShowDialog() {}
  virtual bool OnBeforeOK();
  virtual bool OnBeforeCancel(bool closing);
  virtual void OnAbout() {}
  virtual void OnHelp() {}
  virtual void OnPreferences() {}
  virtual void OnResetDefault() {}
  virtual void OnModeChange() {}
  virtual void OpenURL(const char* url);
  // Opens a file beside the plug-in bundle; false when it cannot.
  virtual bool OpenFile(const char* name);
  virtual void OnBusy() {}
  virtual void OnActivate(bool active);
  virtual void GetPreferencies() {}
  virtual void SetPreviewFocus() {}
  virtual bool CanUndo() { return true; }
  virtual bool CanRedo() { return true; }
  virtual bool ProcessKeyDown(bool, bool, bool, int) { return false; }
  virtual void AddToUndo(bool, CTabStrip*) {}
  // The first registered control that has the focus, is visible and enabled.
  virtual CGenericControl* GetFocusControl();
  // The first registered control with mouse events, visible and enabled,
  // whose view bounds hold the point.
  virtual CGenericControl* GetControlUnderMouse(CDPoint* point);
  virtual CFilterParamGroup* AddMainGroup();
  virtual void StartResetMode() {}
  virtual void StopResetMode() {}
  virtual CGenericContainer* GetActionButtonGroup();
  virtual void ArrangeActionButtons(CDRect* rect, bool vertical);
  virtual CGenericControl* AddOKButton();
  virtual CGenericControl* AddCancelButton();
  virtual void AlignDialogControls(AlignDirection direction, int spacing, CDRect* offsets, bool vertical);
  virtual bool AreActionButtonsReverseOrder() { return true; }
  virtual bool HasBackground() { return true; }
  virtual void OnNotify(int) {}

  static bool IsValidDialog(CGenericDialog* dialog);
  // The dialog whose modal loop runs innermost, or null.
  static CGenericDialog* GetTopModalDialog();
  void DoOK();
  void DoCancel();
  CFilterParamGroup* AddGroup(const UIChar* title);

  // An action button of class T under the action-button group (or the
  // dialog): 90 x 23, centred in its cell. Null when refused.
  template <class T>
  T* AddActionButton(const UIChar* text) {
    T* button = AddButtonOfClass<T>(text);
    if (button) m_actionButtons.push_back(button);
    return button;
  }
  // The same for the other side of the button row.
  template <class T>
  T* AddFunctionButton(const UIChar* text) {
    T* button = AddButtonOfClass<T>(text);
    if (button) m_functionButtons.push_back(button);
    return button;
  }

  // The visible area of the screen that holds the window, top-down.
  void GetMonitorWorkAreaRect(CDRect* rect);

  // Every live dialog, in construction order.
  static std::vector<CGenericDialog*> all_dialogs;
  // The work area of the screen the last dialog was confirmed or cancelled on.
  static CDRect m_lastScreenRect;
  static bool m_hasLastScreenRect;

  // Dialog state read and written by the UI proxy and the controls.
  bool IsModeless() const { return m_modeless; }
  bool IsResizable() const { return m_resizable; }
  int GetDialogResult() const { return m_dialogResult; }
  bool IsMaximized() const { return m_zoomed; }
  void SetMaximized(bool maximized) { m_zoomed = maximized; }
  int GetWindowWidth() const { return m_windowWidth; }
  int GetWindowHeight() const { return m_windowHeight; }
  void SetWindowSize(int width, int height) {
    m_windowWidth = width;
    m_windowHeight = height;
  }
  CGenericControl* GetOpenDropDown() { return m_openDropDown; }
  void SetOpenDropDown(CGenericControl* dropDown) { m_openDropDown = dropDown; }
  CGenericControl* GetHotControl() { return m_hotControl; }
  void SetHotControl(CGenericControl* control) { m_hotControl = control; }
  // The focus control as stored, visible or not (GetFocusControl filters).
  CGenericControl* GetStoredFocusControl() { return m_focusControl; }
  void SetStoredFocusControl(CGenericControl* control) { m_focusControl = control; }
  CDialogControlCollection* GetControlRegistry() { return &m_registry; }
  CGenericControl* GetOKButton() { return m_okButton; }
  CGenericControl* GetCancelButton() { return m_cancelButton; }
  std::vector<CGenericControl*>& GetActionButtons() { return m_actionButtons; }
  std::vector<CGenericControl*>& GetFunctionButtons() { return m_functionButtons; }
  int GetMinWidth() const { return m_minWidth; }
  int GetMinHeight() const { return m_minHeight; }
  int GetMaxWidth() const { return m_maxWidth; }
  int GetMaxHeight() const { return m_maxHeight; }
  bool IsBusy() const { return m_busy; }
  // The three state flags of the drop-down, tree and preview-tab Parts.
  bool IsDropDownLocked() const { return m_dropDownLock; }
  void SetDropDownLocked(bool locked) { m_dropDownLock = locked; }
  bool IsKeepDropDownOpen() const { return m_keepDropDownOpen; }
  void SetKeepDropDownOpen(bool keep) { m_keepDropDownOpen = keep; }
  bool IsPreviewSwitching() const { return m_previewSwitch; }
  void SetPreviewSwitching(bool switching) { m_previewSwitch = switching; }

  // A control is going away: drop it from the registry and every pointer
  // the dialog keeps to it.
  void ForgetControl(CGenericControl* control);

  // Keys whose key-down a control consumed; their key-up is not acted on a
  // second time (a Return that closed a list must not also confirm).
  void NoteConsumedKeyDown(int key) { m_consumedKeyDowns.insert(key); }
  bool TakeConsumedKeyDown(int key) { return m_consumedKeyDowns.erase(key) > 0; }
  void ClearConsumedKeyDown(int key) { m_consumedKeyDowns.erase(key); }

  // The next bit of 'prCg' for the dialog's expandable groups (creation
  // order, from 0 for every dialog).
  int TakeGroupPreferenceBit() { return m_nextGroupPreferenceBit++; }
  int PeekGroupPreferenceBit() const { return m_nextGroupPreferenceBit; }

  // The content view of the window (a GtkLayout), or null.
  void* GetContentView() { return m_contentView; }
  // Reads the window's content size again (the window was resized).
  void NoteWindowResized();
  // Height of the title bar: window frame height less content height.
  int GetTitleBarHeight();

 protected:
  template <class T>
  T* AddButtonOfClass(const UIChar* text) {
    CGenericContainer* group = GetActionButtonGroup();
    CGenericControl* parent = group ? static_cast<CGenericControl*>(group) : this;
    T* button = static_cast<T*>(parent->AddElementSafe(new T(parent, text)));
    if (!button) return nullptr;
    button->SetWidth(90);
    button->SetHeight(23);
    button->SetVAlign(CONTROL_ALIGN_CENTER);
    button->SetHAlign(CONTROL_ALIGN_CENTER);
    return button;
  }
  // Builds the window of DoModal or DoModeless (platform half).
  void CreateDialogWindow(CGenericDialog* parent, const UIChar* title, bool modeless);
  // Releases the window (platform half).
  void ReleaseDialogWindow();
  // The window's size limits: the minimum and maximum of a resizable
  // dialog, the current size of a fixed one.
  void ApplySizeLimits();

  CFilterParamGroup* m_mainGroup;
  bool m_declared;
  CApplication* m_application;
  std::timed_mutex m_criticalRegion;
  bool m_busy;
  CDialogControlCollection m_registry;
  std::vector<CGenericControl*> m_actionButtons;
  CGenericControl* m_okButton;
  std::vector<CGenericControl*> m_functionButtons;
  CGenericControl* m_cancelButton;
  int m_minWidth;
  int m_minHeight;
  int m_maxWidth;
  int m_maxHeight;
  int m_windowWidth;
  int m_windowHeight;
  bool m_zoomed;
  bool m_ready;
  int m_dialogResult;
  void* m_windowHandle;
  bool m_modeless;
  bool m_resizable;
  CGenericControl* m_openDropDown;
  CGenericControl* m_hotControl;
  CGenericControl* m_focusControl;
  bool m_dropDownLock;
  bool m_keepDropDownOpen;
  bool m_previewSwitch;

  // Platform state of the window.
  void* m_contentView;
  void* m_modalLoop;
  int m_contentWidth;
  int m_contentHeight;
  bool m_closedBeforeLoop;
  int m_nextGroupPreferenceBit;
  std::set<int> m_consumedKeyDowns;
};

// Replaces how OpenURL and OpenFile hand a URI to the desktop (null: the
// default handler). Tests record the URIs instead of opening them.
void SetDialogURILauncher(bool (*launcher)(const char* uri));

TARVELLO_NS_END
