// The platform-independent half of CGenericControl: the element tree,
// layout attributes, geometry, texts, state, focus, tracking and the pop-up
// menu. The view operations are in GenericControlPlatform.cpp.
#include "ui/GenericControl.h"

#include <unordered_set>

#include "ui/ContextMenu.h"
#include "ui/GenericDialog.h"
#include "ui/Keys.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// Holds the address of every control between its constructor and the end of its destructor. The
// local static is built on first use, so no initialization order between source files matters.
std::unordered_set<CGenericControl*>& LiveControls() {
  static std::unordered_set<CGenericControl*> controls;
  return controls;
}

}  // namespace

// Compares the address without following it, so a pointer to an already deleted control may be
// passed.
bool CGenericControl::IsAlive(CGenericControl* control) { return control && LiveControls().count(control) > 0; }

// Stores the parent but does not enter its element list; until AddElement or InsertElement links
// the control, the parent does not delete it. Controls start visible, enabled and stretched on
// both axes.
CGenericControl::CGenericControl(CGenericControl* parent, const UIChar* text)
    : m_platformExtra(nullptr),
      m_hAlign(CONTROL_ALIGN_STRETCH),
      m_vAlign(CONTROL_ALIGN_STRETCH),
      m_width(0),
      m_height(0),
      m_padding(0),
      m_leftPadding(0),
      m_topPadding(0),
      m_rightPadding(0),
      m_bottomPadding(0),
      m_drawRectOffset{0, 0},
      m_groupBegin(false),
      m_shadowedText(false),
      m_transparent(false),
      m_firstElement(nullptr),
      m_parent(parent),
      m_nextSibling(nullptr),
      m_platformControl(true),
      m_contextMenuProvider(nullptr),
      m_controlHandle(nullptr),
      m_cursorID(0),
      m_actionID(0),
      m_controlID(0),
      m_rect{0, 0, 0, 0},
      m_text(text ? text : UI_TEXT("")),
      m_textAlign(TEXT_ALIGN_LEFT),
      m_font(0),
      m_visible(true),
      m_enabled(true),
      m_canEnable(true),
      m_canShow(true),
      m_screenNumber(0),
      m_mouseOver(false),
      m_freeze(false),
      m_popupMenuResourceID(0),
      m_dialogUpdateStep(0),
      m_viewFrame{0, 0, 0, 0},
      m_viewEnabled(true) {
  LiveControls().insert(this);
}

// Children go first, then any siblings still linked behind this control, then the menu provider
// and the platform control. The live entry is removed last, so IsAlive stays true while the other
// steps run.
CGenericControl::~CGenericControl() {
  DeleteAllElements();
  // A control deleted while still linked takes the rest of its list along.
  CGenericControl* next = m_nextSibling;
  m_nextSibling = nullptr;
  delete next;
  if (m_contextMenuProvider) {
    m_contextMenuProvider->Release();
    m_contextMenuProvider = nullptr;
  }
  CGenericControl::DestroyControl();
  // No dialog may keep a pointer to a control that is gone (registry, hot,
  // focus, track and open drop-down).
  for (CGenericDialog* dialog : CGenericDialog::all_dialogs)
    if (dialog != this) dialog->ForgetControl(this);
  LiveControls().erase(this);
}

// Each element is unlinked before its deletion; otherwise its destructor would delete the rest of
// the list as well.
void CGenericControl::DeleteAllElements() {
  while (CGenericControl* element = m_firstElement) {
    m_firstElement = element->m_nextSibling;
    element->m_nextSibling = nullptr;
    delete element;
  }
}

// On success the parent owns the element and deletes it in its destructor; on false it still
// belongs to the caller. The element must not be in a list yet, because its sibling link is cut
// here.
bool CGenericControl::AddElement(CGenericControl* element) {
  if (!element) return false;
  if (GetElementsCount() >= GetMaxElementsCount()) return false;
  element->m_nextSibling = nullptr;
  if (!m_firstElement) {
    SetFirstElement(element);
    return true;
  }
  CGenericControl* last = m_firstElement;
  while (last->m_nextSibling) last = last->m_nextSibling;
  last->m_nextSibling = element;
  return true;
}

// For callers that pass a fresh object: a refused element is deleted, so the argument must not be
// used after a null result.
CGenericControl* CGenericControl::AddElementSafe(CGenericControl* element) {
  if (AddElement(element)) return element;
  delete element;
  return nullptr;
}

// A null `before` puts the element at the front. Ownership follows the same rule as in AddElement.
bool CGenericControl::InsertElement(CGenericControl* before, CGenericControl* element) {
  if (!element) return false;
  if (GetElementsCount() >= GetMaxElementsCount()) return false;
  if (!before || before == m_firstElement || !m_firstElement) {
    element->m_nextSibling = m_firstElement;
    SetFirstElement(element);
    return true;
  }
  CGenericControl* prev = m_firstElement;
  while (prev->m_nextSibling && prev->m_nextSibling != before) prev = prev->m_nextSibling;
  // `before` not in the list: the element is appended (prev is the last).
  element->m_nextSibling = prev->m_nextSibling;
  prev->m_nextSibling = element;
  return true;
}

CGenericControl* CGenericControl::InsertElementSafe(CGenericControl* before, CGenericControl* element) {
  if (InsertElement(before, element)) return element;
  delete element;
  return nullptr;
}

// Hands the element back to the caller, who then owns it. Its sibling link is cleared, so deleting
// it leaves the others alone; its parent pointer stays set.
CGenericControl* CGenericControl::RemoveElement(int index) {
  if (index < 0 || !m_firstElement) return nullptr;
  if (index == 0) {
    CGenericControl* element = m_firstElement;
    SetFirstElement(element->m_nextSibling);
    element->m_nextSibling = nullptr;
    return element;
  }
  CGenericControl* prev = m_firstElement;
  // Stops at the element before the wanted one: for index 3 it takes two steps, from element 0 to
  // element 2. An index equal to the count ends at the last element, which has no successor, and
  // gives null.
  for (int i = 1; i < index && prev; ++i) prev = prev->m_nextSibling;
  if (!prev || !prev->m_nextSibling) return nullptr;
  CGenericControl* element = prev->m_nextSibling;
  prev->m_nextSibling = element->m_nextSibling;
  element->m_nextSibling = nullptr;
  return element;
}

bool CGenericControl::DeleteElement(int index) {
  CGenericControl* element = RemoveElement(index);
  if (!element) return false;
  delete element;
  return true;
}

CGenericControl* CGenericControl::GetElement(int index) {
  if (index < 0) return nullptr;
  CGenericControl* element = m_firstElement;
  for (int i = 0; i < index && element; ++i) element = element->m_nextSibling;
  return element;
}

int CGenericControl::GetElementsCount() {
  int count = 0;
  for (CGenericControl* e = m_firstElement; e; e = e->m_nextSibling) ++count;
  return count;
}

// One frozen ancestor is enough, so freezing a container holds its whole subtree.
bool CGenericControl::IsFrozen() {
  for (CGenericControl* c = this; c; c = c->m_parent)
    if (c->m_freeze) return true;
  return false;
}

// Keeps the top left corner. Like Move, it goes through SetRect, so a derived class that arranges
// its parts there follows every change.
void CGenericControl::SetSize(int width, int height) {
  CDRect r = m_rect;
  r.right = static_cast<int16_t>(r.left + width);
  r.bottom = static_cast<int16_t>(r.top + height);
  SetRect(&r);
}

void CGenericControl::Move(int dx, int dy) {
  CDRect r = m_rect;
  r.top = static_cast<int16_t>(r.top + dy);
  r.bottom = static_cast<int16_t>(r.bottom + dy);
  r.left = static_cast<int16_t>(r.left + dx);
  r.right = static_cast<int16_t>(r.right + dx);
  SetRect(&r);
}

// Turns the target into a distance, which keeps the size: with the left edge at 10, x = 25 moves
// the control by 15.
void CGenericControl::SetPosition(int x, int y) { Move(x - m_rect.left, y - m_rect.top); }

// Null for an empty text, unlike GetToolTip, which returns an empty string; callers must test
// before reading.
const UIChar* CGenericControl::GetText() { return m_text.empty() ? nullptr : m_text.c_str(); }

const UIChar* CGenericControl::GetToolTip(CDPoint*) { return m_toolTip.c_str(); }

void CGenericControl::GetToolTipRect(CDPoint*, CDRect* rect) {
  if (rect) *rect = m_rect;
}

// An estimate of 6 per character whatever the font: a text of 10 characters gives 60.
int CGenericControl::GetTextWidth() { return 6 * static_cast<int>(m_text.size()); }

void* CGenericControl::GetDialogHandle() { return m_parent ? m_parent->GetDialogHandle() : nullptr; }

void* CGenericControl::GetWindowHandle() { return m_parent ? m_parent->GetWindowHandle() : nullptr; }

// Climbs the parent chain until a class that overrides this answers; a control without a parent
// gets null, which the callers here check.
CGenericDialog* CGenericControl::GetDialog() { return m_parent ? m_parent->GetDialog() : nullptr; }

CApplication* CGenericControl::GetApplication() {
  CGenericDialog* dialog = GetDialog();
  return dialog ? dialog->GetDialogApplication() : nullptr;
}

// Skips ancestors that have no created platform control, so the result can be a more distant
// ancestor than m_parent.
CGenericControl* CGenericControl::GetParent() {
  if (!m_parent) return GetDialog();
  return m_parent->IsControlCreated() ? m_parent : m_parent->GetParent();
}

// The bounds moved to the origin: 30 to 130 across and 20 to 45 down becomes 0 to 100 and 0 to 25.
void CGenericControl::GetLocalRect(CDRect* rect) {
  if (!rect) return;
  CDRect bounds;
  GetBoundsRect(&bounds);
  *rect = MakeCDRect(0, 0, RectHeight(bounds), RectWidth(bounds));
}

// A second call returns at once. The control is registered only after it has been created and
// updated, and the registry is asked first to avoid a double entry.
void CGenericControl::CreateControl(bool update) {
  if (IsControlCreated()) return;
  CreatePlatformControl();
  if (update) UpdateControl();
  CGenericDialog* dialog = GetDialog();
  if (dialog && !dialog->GetControlRegistry()->Contains(this)) dialog->RegisterControl(this);
}

void CGenericControl::UpdateParamControl() {
  if (IsParamControl()) UpdateControl();
}

void CGenericControl::ShowControlIfVisible() {
  if (m_visible) ShowControl(true);
}

// A single ancestor that may not be shown rules out everything below it.
bool CGenericControl::CanShow() { return m_canShow && (!m_parent || m_parent->CanShow()); }

// Compares with the focus control stored in the dialog, so a control outside a dialog never has
// the focus.
bool CGenericControl::HasFocus() {
  CGenericDialog* dialog = GetDialog();
  return dialog && dialog->GetStoredFocusControl() == this;
}

bool CGenericControl::HitTest(CDPoint* point) { return point && RectContainsInclusive(m_rect, *point); }

// The dialog holds one track control, so starting to track here ends the tracking of another
// control.
bool CGenericControl::IsTracking() {
  CGenericDialog* dialog = GetDialog();
  return dialog && dialog->GetTrackControl() == this;
}

void CGenericControl::StartTracking() {
  if (CGenericDialog* dialog = GetDialog()) dialog->SetTrackControl(this);
}

// Empties the dialog's slot without checking which control holds it, so it is for the control that
// is tracking.
void CGenericControl::StopTracking() {
  if (CGenericDialog* dialog = GetDialog()) dialog->SetTrackControl(nullptr);
}

// Takes over the caller's reference: the old provider is released here, the new one by the next
// change or by the destructor. Setting the same provider again releases nothing.
void CGenericControl::SetContextMenuProvider(CContextMenuProvider* provider) {
  if (m_contextMenuProvider && m_contextMenuProvider != provider) m_contextMenuProvider->Release();
  m_contextMenuProvider = provider;
}

CContextMenu* CGenericControl::GetContextMenu() {
  return m_contextMenuProvider ? m_contextMenuProvider->GetMenu() : nullptr;
}

void CGenericControl::ShowPopupMenu(CDPoint* point) {
  CContextMenu* menu = GetContextMenu();
  if (!menu) return;
  // The item states are asked for at each opening, so overrides can answer from the current state,
  // such as whether there is anything to undo. A null text leaves the item's caption as it is.
  for (int i = 0; i < menu->GetItemCount(); ++i) {
    int id = menu->GetItemID(i);
    menu->EnableItem(id, GetPopupMenuItemEnabled(id));
    menu->CheckItem(id, GetPopupMenuItemChecked(id));
    if (const UIChar* text = GetPopupMenuItemText(id)) menu->SetItemText(id, text);
  }
  int chosen = menu->ShowMenu(this, point);
  // Whatever ShowMenu returns is passed on, so handlers must ignore IDs they do not know.
  OnAction(this, point, chosen);
  // The command may have deleted this control (closed from its own menu).
  if (!IsAlive(this)) return;
  RedrawControl(true, false);
  SetFocus();
}

// Climbs to the topmost ancestor, so one override higher up colours all controls below it that do
// not choose their own.
CDColor CGenericControl::GetBackgroundColor(MacControlDC* dc) {
  if (m_parent) return m_parent->GetBackgroundColor(dc);
  return dc ? dc->GetBackgroundColor() : 0;
}

// Climbs towards the root until an override handles it; `source` stays the control that started
// the action.
void CGenericControl::OnAction(CGenericControl* source, CDPoint* point, int actionId) {
  if (m_parent) m_parent->OnAction(source, point, actionId);
}

bool CGenericControl::OnSetCursor(CDPoint*) {
  SetArrowCursor();
  return true;
}

bool CGenericControl::IsShiftPressed() { return IsKeyPressed(KEY_SHIFT); }
bool CGenericControl::IsAltPressed() { return IsKeyPressed(KEY_OPTION); }
// What callers know as Ctrl is the Command key here, just as Alt above is the Option key.
bool CGenericControl::IsCtrlPressed() { return IsKeyPressed(KEY_COMMAND); }
// The namespace qualifier is needed: without it the name would find this member again and the call
// would never end.
bool CGenericControl::IsKeyPressed(unsigned char keyCode) { return TARVELLO_NS::IsKeyPressed(keyCode); }

TARVELLO_NS_END
