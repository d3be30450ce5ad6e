// The platform-independent half of CGenericDialog: registry, focus and
// pointer queries, building, layout of the action buttons and the OK/Cancel
// protocol. The window is in GenericDialogPlatform.cpp.
#include "ui/GenericDialog.h"

#include <algorithm>
#include <chrono>

#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/MacControlDC.h"
#include "ui/Translator.h"

// Keeps the list of live dialogs and, for each dialog, a registry of its controls that answers
// focus and pointer queries and picks the cursor. Init runs the build: the derived class declares
// its controls in DeclareDialog, then CreateControl creates them. AddGroup and the button methods
// hang elements under the main group, or under the dialog itself while there is none. Closing runs
// through DoOK or DoCancel, which ask a hook first and then call CloseDialog with 1 or 2. A
// control that goes away must be passed to ForgetControl, since the dialog keeps plain pointers to
// it in several places.
TARVELLO_NS_BEGIN

std::vector<CGenericDialog*> CGenericDialog::all_dialogs;
CDRect CGenericDialog::m_lastScreenRect = {0, 0, 0, 0};
// Set by OK and Cancel alike. Size takes the stored rectangle only once this is true, so the
// initial zeros are not mistaken for a recorded screen.
bool CGenericDialog::m_hasLastScreenRect = false;

CDialogControlCollection::CDialogControlCollection() = default;
CDialogControlCollection::~CDialogControlCollection() = default;

// Duplicates are kept. The index holds only until an earlier entry is removed, because the later
// ones then move down.
int CDialogControlCollection::AddControl(CGenericControl* control) {
  m_controls.push_back(control);
  return static_cast<int>(m_controls.size()) - 1;
}

void CDialogControlCollection::RemoveControl(CGenericControl* control) {
  auto it = std::find(m_controls.begin(), m_controls.end(), control);
  if (it != m_controls.end()) m_controls.erase(it);
}

void CDialogControlCollection::RemoveAll(CGenericControl* control) { std::erase(m_controls, control); }

bool CDialogControlCollection::Contains(CGenericControl* control) const {
  return std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

CGenericControl* CDialogControlCollection::GetControl(int index) const {
  if (index < 0 || index >= static_cast<int>(m_controls.size())) return nullptr;
  return m_controls[static_cast<size_t>(index)];
}

CGenericDialog::CGenericDialog(CApplication* application)
    : CGenericContainer(nullptr, nullptr),
      m_mainGroup(nullptr),
      m_declared(false),
      m_application(application),
      m_busy(false),
      m_okButton(nullptr),
      m_cancelButton(nullptr),
      m_minWidth(0),
      m_minHeight(0),
      m_maxWidth(0),
      m_maxHeight(0),
      m_windowWidth(0),
      m_windowHeight(0),
      m_zoomed(false),
      m_ready(false),
      m_dialogResult(0),
      m_windowHandle(nullptr),
      m_modeless(false),
      m_resizable(false),
      m_openDropDown(nullptr),
      m_hotControl(nullptr),
      m_focusControl(nullptr),
      m_dropDownLock(false),
      m_keepDropDownOpen(false),
      m_previewSwitch(false),
      m_contentView(nullptr),
      m_modalLoop(nullptr),
      m_contentWidth(500),
      m_contentHeight(500),
      m_closedBeforeLoop(false),
      m_nextGroupPreferenceBit(0) {
  all_dialogs.push_back(this);
}

CGenericDialog::~CGenericDialog() {
  // Leaving the list first makes IsValidDialog answer false for this dialog during the rest of the
  // teardown.
  std::erase(all_dialogs, this);
  // The tree goes while the dialog is still whole; nothing may point into it
  // while it does.
  m_registry.Clear();
  m_hotControl = m_focusControl = m_trackControl = m_openDropDown = nullptr;
  m_actionButtons.clear();
  m_functionButtons.clear();
  m_okButton = m_cancelButton = nullptr;
  m_mainGroup = nullptr;
  DeleteAllElements();
  // Inside a destructor this call reaches this class's own version, which releases the window
  // after the elements are gone.
  DestroyControl();
}

// Only compares addresses, so it may be asked about a dialog already deleted. DoModal does this
// with its parent once the loop has ended.
bool CGenericDialog::IsValidDialog(CGenericDialog* dialog) {
  return dialog && std::find(all_dialogs.begin(), all_dialogs.end(), dialog) != all_dialogs.end();
}

void CGenericDialog::ForgetControl(CGenericControl* control) {
  if (!control) return;
  m_registry.RemoveAll(control);
  if (m_hotControl == control) m_hotControl = nullptr;
  if (m_focusControl == control) m_focusControl = nullptr;
  if (m_trackControl == control) m_trackControl = nullptr;
  if (m_openDropDown == control) m_openDropDown = nullptr;
  std::erase(m_actionButtons, control);
  std::erase(m_functionButtons, control);
  if (m_okButton == control) m_okButton = nullptr;
  if (m_cancelButton == control) m_cancelButton = nullptr;
  // From here on AddGroup attaches new groups to the dialog directly.
  if (m_mainGroup && static_cast<CGenericControl*>(m_mainGroup) == control) m_mainGroup = nullptr;
}

void CGenericDialog::RegisterControl(CGenericControl* control) {
  if (control) m_registry.AddControl(control);
}

void CGenericDialog::UnregisterControl(CGenericControl* control) { m_registry.RemoveControl(control); }

void CGenericDialog::CreateControl(bool update) { CGenericContainer::CreateControl(update); }

void CGenericDialog::EnableElements(bool enable) {
  CGenericContainer::EnableElements(enable);
  // Runs after the base class has enabled the elements, so a derived dialog can set states here
  // that depend on its settings. It is not called when disabling.
  if (enable) ProcessControls(true);
  RedrawControl(true, false);
}

CDColor CGenericDialog::GetBackgroundColor(MacControlDC*) { return 0; }

void CGenericDialog::OnSize(int, int) { ReAllign(); }

void CGenericDialog::Init() {
  // Without a main group the first AddGroup in DeclareDialog attaches to the dialog, not to a
  // group left from before.
  SetMainGroup(nullptr);
  DeclareDialog();
  CreateControl(true);
}

void CGenericDialog::OnActivate(bool) { StopResetMode(); }

bool CGenericDialog::OnBeforeOK() {
  // Waits at most 100 ms. The busy flag is cleared whether or not the lock was obtained, but only
  // an obtained lock may be released.
  bool entered = m_criticalRegion.try_lock_for(std::chrono::milliseconds(100));
  m_busy = false;
  if (entered) m_criticalRegion.unlock();
  // A dialog without a window stores an all-zero rectangle here; Size then skips clamping to the
  // screen and centring.
  GetMonitorWorkAreaRect(&m_lastScreenRect);
  m_hasLastScreenRect = true;
  return true;
}

// The same bookkeeping as OK's, never a derived dialog's OK check.
bool CGenericDialog::OnBeforeCancel(bool) { return CGenericDialog::OnBeforeOK(); }

void CGenericDialog::DoOK() {
  if (OnBeforeOK()) CloseDialog(1);
}

// CloseDialog(2) asks OnBeforeCancel again, with true. An override therefore runs twice for one
// Cancel, and a refusal either time keeps the dialog open.
void CGenericDialog::DoCancel() {
  if (OnBeforeCancel(false)) CloseDialog(2);
}

// Asks the controls themselves and does not consult m_focusControl, which may name a hidden or
// disabled one.
CGenericControl* CGenericDialog::GetFocusControl() {
  for (int i = 0; i < m_registry.GetControlCount(); ++i) {
    CGenericControl* c = m_registry.GetControl(i);
    if (c->HasFocus() && c->IsVisible() && c->IsEnabled()) return c;
  }
  return nullptr;
}

CGenericControl* CGenericDialog::GetControlUnderMouse(CDPoint* point) {
  if (!point) return nullptr;
  for (int i = 0; i < m_registry.GetControlCount(); ++i) {
    CGenericControl* c = m_registry.GetControl(i);
    if (!c->HasMouseEvents() || !c->IsVisible() || !c->IsEnabled()) continue;
    CDRect bounds;
    c->GetBoundsRect(&bounds);
    if (RectContainsInclusive(bounds, *point)) return c;
  }
  return nullptr;
}

bool CGenericDialog::OnSetCursor(CDPoint* point) {
  if (point) {
    for (int i = 0; i < m_registry.GetControlCount(); ++i) {
      CGenericControl* c = m_registry.GetControl(i);
      // The dialog must skip itself: if it were registered, the call below would re-enter this
      // method with the same point.
      if (c == this || !c->IsControlCreated() || !c->HasMouseEvents() || !c->IsEnabled()) continue;
      // The first match decides alone. Even if it returns false, no later control is asked and the
      // arrow is not set.
      if (RectContainsInclusive(*c->GetRect(), *point)) return c->OnSetCursor(point);
    }
  }
  SetArrowCursor();
  return false;
}

CFilterParamGroup* CGenericDialog::AddGroup(const UIChar* title) {
  CFilterParamGroup* group;
  if (m_mainGroup) {
    group = m_mainGroup->AddGroup(title);
  } else {
    group = static_cast<CFilterParamGroup*>(AddElementSafe(new CFilterParamGroup(this, title)));
  }
  if (!group) return nullptr;
  group->SetHAlign(CONTROL_ALIGN_START);
  group->SetVAlign(CONTROL_ALIGN_START);
  return group;
}

CFilterParamGroup* CGenericDialog::AddMainGroup() {
  // When a main group already exists, the new one is nested inside it and then takes its place.
  CFilterParamGroup* group = AddGroup(UI_TEXT(""));
  SetMainGroup(group);
  if (!group) return nullptr;
  group->SetDirection(ALIGN_FREEFORM);
  // Replaces the start alignment that AddGroup has just set.
  group->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
  group->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
  group->SetPadding(0);
  group->SetTopPadding(0);
  group->SetLeftPadding(0);
  group->SetRightPadding(0);
  group->SetBottomPadding(0);
  return group;
}

// Used both when buttons are added and when they are arranged, so an override should return the
// same group each time.
CGenericContainer* CGenericDialog::GetActionButtonGroup() { return GetMainGroup(); }

CGenericControl* CGenericDialog::AddOKButton() {
  COKButton* button = AddActionButton<COKButton>(UITableText(TRANSLATOR::_OK));
  if (button) button->SetDefault(true);
  m_okButton = button;
  return button;
}

CGenericControl* CGenericDialog::AddCancelButton() {
  m_cancelButton = AddActionButton<CCancelButton>(UITableText(TRANSLATOR::_Cancel));
  return m_cancelButton;
}

void CGenericDialog::ArrangeActionButtons(CDRect* rect, bool vertical) {
  CDRect area;
  if (rect) {
    area = *rect;
  } else {
    GetLocalRect(&area);
    // Without a rectangle the buttons get a strip 43 high at the bottom. For content of 500 x 500
    // that is top 457, bottom 500, and in a horizontal row left 20, right 480.
    area.top = static_cast<int16_t>(area.bottom - 43);
    if (!vertical) {
      area.left = static_cast<int16_t>(area.left + 20);
      area.right = static_cast<int16_t>(area.right - 20);
    }
  }
  CGenericContainer* group = GetActionButtonGroup();
  if (!group) group = this;
  if (vertical)
    group->AlignControls(&area, ALIGN_VERTICAL, 5, nullptr, &m_actionButtons, false);
  else
    group->AlignControls(&area, ALIGN_HORIZONTAL_RIGHT, 5, nullptr, &m_actionButtons, AreActionButtonsReverseOrder());
  // The function buttons share the rectangle of the action buttons, so it must have room for both
  // sets.
  group->AlignControls(&area, vertical ? ALIGN_VERTICAL_BOTTOM : ALIGN_HORIZONTAL, 5, nullptr, &m_functionButtons,
                       false);
}

void CGenericDialog::AlignDialogControls(AlignDirection direction, int spacing, CDRect* offsets, bool vertical) {
  // The general pass must not place the action buttons; ArrangeActionButtons does so afterwards,
  // once they are unfrozen.
  for (CGenericControl* b : m_actionButtons) b->SetFreeze(true);
  AlignControls(nullptr, direction, spacing, nullptr, nullptr, false);
  for (CGenericControl* b : m_actionButtons) b->UnFreeze();
  if (!offsets) {
    ArrangeActionButtons(nullptr, vertical);
    return;
  }
  // With no group the base stays zero, so the offsets themselves become the rectangle.
  CDRect area = MakeCDRect(0, 0, 0, 0);
  if (CGenericContainer* group = GetActionButtonGroup()) {
    area = *group->GetRect();
    if (auto* paramGroup = dynamic_cast<CFilterParamGroup*>(group))
      area.top = static_cast<int16_t>(area.top + paramGroup->GetCaptionHeight());
  }
  // Offsets are added to every edge, so a positive top but a negative bottom shrinks the area. A
  // group from 10 to 400 with a caption of 16 and offsets 5 and -5 gives 31 to 395.
  area.top = static_cast<int16_t>(area.top + offsets->top);
  area.left = static_cast<int16_t>(area.left + offsets->left);
  area.bottom = static_cast<int16_t>(area.bottom + offsets->bottom);
  area.right = static_cast<int16_t>(area.right + offsets->right);
  ArrangeActionButtons(&area, vertical);
}

TARVELLO_NS_END
