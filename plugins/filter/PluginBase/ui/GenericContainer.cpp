/*
 * Passes creation, update, visibility, enabling and redraw calls on to the child elements, and
 * works out where those children go. The forwarding methods walk the sibling list from
 * m_firstElement, some after running the base version for the container itself; a child that is a
 * container repeats this, so one call reaches the whole subtree. AlignControls takes the children
 * in list order or backwards, asks each for its size, and either sets its rectangle or only adds
 * it to the measured bounds. PlaceOnAxis does the arithmetic for an axis that follows the child's
 * own alignment.
 */
#include "ui/GenericContainer.h"

#include <algorithm>

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

namespace {

// Narrows with a plain cast and limits nothing, so coordinates must already lie between -32768 and
// 32767.
int16_t Clamp16(int v) { return static_cast<int16_t>(v); }

// Places [start, end) on one axis by the alignment; false for "not laid out".
void PlaceOnAxis(ControlAlign align, int start, int end, int size, int pad, int startPad, int endPad, int16_t& outStart,
                 int16_t& outEnd) {
  // With a span of 10 to 110, size 40, padding 5 and start padding 3, START gives 18 to 58, CENTER
  // 40 to 80 and STRETCH 15 to 105. CENTER ignores the paddings, and the stretching cases ignore
  // the size.
  switch (align) {
    case CONTROL_ALIGN_STRETCH:
      outStart = Clamp16(start + pad);
      outEnd = Clamp16(end - pad);
      break;
    case CONTROL_ALIGN_START:
      outStart = Clamp16(start + pad + startPad);
      outEnd = Clamp16(outStart + size);
      break;
    case CONTROL_ALIGN_END:
      outEnd = Clamp16(end - pad - endPad);
      outStart = Clamp16(outEnd - size);
      break;
    case CONTROL_ALIGN_CENTER:
      outStart = Clamp16(start + (end - size - start) / 2);
      outEnd = Clamp16(outStart + size);
      break;
    case CONTROL_ALIGN_STRETCH_PADDED:
      outStart = Clamp16(start + pad + startPad);
      outEnd = Clamp16(end - pad - endPad);
      break;
    default:
      outStart = Clamp16(start);
      outEnd = Clamp16(end);
      break;
  }
}

}  // namespace

CGenericContainer::CGenericContainer(CGenericControl* parent, const UIChar* text)
    : CGenericControl(parent, text), m_trackControl(nullptr) {}

CGenericContainer::~CGenericContainer() = default;

// Clears only flags in this subtree; while an ancestor is still frozen, IsFrozen keeps returning
// true for these controls.
void CGenericContainer::UnFreeze() {
  SetFreeze(false);
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->UnFreeze();
}

// The base version is not called, so no platform control is created here for the container itself.
// The update step is handed down after the children exist, and only when it is above 0.
void CGenericContainer::CreateControl(bool update) {
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->CreateControl(update);
  if (m_dialogUpdateStep > 0)
    for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->SetDialogUpdateStep(m_dialogUpdateStep);
  // The container stands in the registry after all its children.
  if (CGenericDialog* dialog = GetDialog()) {
    dialog->UnregisterControl(this);
    dialog->RegisterControl(this);
  }
}

void CGenericContainer::UpdateControl() {
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->UpdateControl();
}

// Forwards without testing the container itself; each plain child decides through IsParamControl
// whether it updates.
void CGenericContainer::UpdateParamControl() {
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->UpdateParamControl();
}

void CGenericContainer::ShowControl(bool show) {
  CGenericControl::ShowControl(show);
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->ShowControl(show);
}

// Calls the base ShowControl, not the container's own, which would show every child, including
// those hidden on their own. A hidden container leaves its whole subtree untouched.
void CGenericContainer::ShowControlIfVisible() {
  if (!m_visible) return;
  CGenericControl::ShowControl(true);
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->ShowControlIfVisible();
}

void CGenericContainer::EnableControl(bool enable) {
  CGenericControl::EnableControl(enable);
  EnableElements(enable);
}

void CGenericContainer::EnableElements(bool enable) {
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->EnableControl(enable);
}

void CGenericContainer::SetCanShow(bool canShow) {
  CGenericControl::SetCanShow(canShow);
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->SetCanShow(canShow);
}

void CGenericContainer::RedrawControl(bool all, bool now) {
  CGenericControl::RedrawControl(all, now);
  // Only the container's own redraw may be immediate; the children are always asked with now set
  // to false.
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->RedrawControl(all, false);
}

void CGenericContainer::OnMonitorChanged() {
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->OnMonitorChanged();
}

void CGenericContainer::SetChanging(bool changing) {
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) e->SetChanging(changing);
}

void CGenericContainer::AlignControls(CDRect* area, AlignDirection direction, int spacing, CDRect* bounds,
                                      std::vector<CGenericControl*>* only, bool reverse) {
  // Starts inside out, so the first child's rectangle replaces all four edges. If no child is laid
  // out, the bounds stay inverted, and callers must expect that.
  if (bounds) *bounds = MakeCDRect(32767, 32767, -32767, -32767);
  CDRect work;
  if (area)
    work = *area;
  else
    GetLocalRect(&work);

  std::vector<CGenericControl*> elements;
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling()) elements.push_back(e);
  bool fromEnd = direction == ALIGN_VERTICAL_BOTTOM || direction == ALIGN_HORIZONTAL_RIGHT;
  // Filling from the bottom or right starts with the last child, which keeps the list order on
  // screen: A, B from the bottom puts B lowest and A above it. With `reverse` also set, the two
  // reversals cancel out.
  if (fromEnd != reverse) std::reverse(elements.begin(), elements.end());

  bool horizontalByAlign = direction == ALIGN_VERTICAL || direction == ALIGN_FREEFORM ||
                           direction == ALIGN_VERTICAL_BOTTOM;
  bool verticalByAlign = direction == ALIGN_HORIZONTAL || direction == ALIGN_FREEFORM ||
                         direction == ALIGN_HORIZONTAL_RIGHT;
  // Distance used up so far along the stacking direction. Free-form layout leaves it at 0, so
  // children there may overlap.
  int offset = 0;
  for (CGenericControl* e : elements) {
    if (only && std::find(only->begin(), only->end(), e) == only->end()) continue;
    // Skipped children take no room and no spacing. A frozen container lays out nothing, since
    // IsFrozen also looks at the ancestors.
    if (e->IsFrozen()) continue;
    if (horizontalByAlign && e->GetHAlign() == CONTROL_ALIGN_NONE) continue;
    if (verticalByAlign && e->GetVAlign() == CONTROL_ALIGN_NONE) continue;
    int height = e->CalculateControlHeight();
    int width = e->CalculateControlWidth();
    CDRect r = work;
    if (horizontalByAlign)
      PlaceOnAxis(e->GetHAlign(), work.left, work.right, width, e->GetPadding(), e->GetLeftPadding(),
                  e->GetRightPadding(), r.left, r.right);
    // With the top at 10, spacing 5 and heights 20 and 30, the children get 10 to 30 and 35 to 65.
    if (direction == ALIGN_VERTICAL) {
      r.top = Clamp16(work.top + offset);
      r.bottom = Clamp16(r.top + height);
      offset += height + spacing;
    } else if (direction == ALIGN_VERTICAL_BOTTOM) {
      r.bottom = Clamp16(work.bottom - offset);
      r.top = Clamp16(r.bottom - height);
      offset += height + spacing;
    }
    if (verticalByAlign)
      PlaceOnAxis(e->GetVAlign(), work.top, work.bottom, height, e->GetPadding(), e->GetTopPadding(),
                  e->GetBottomPadding(), r.top, r.bottom);
    if (direction == ALIGN_HORIZONTAL) {
      r.left = Clamp16(work.left + offset);
      r.right = Clamp16(r.left + width);
      offset += width + spacing;
    } else if (direction == ALIGN_HORIZONTAL_RIGHT) {
      r.right = Clamp16(work.right - offset);
      r.left = Clamp16(r.right - width);
      offset += width + spacing;
    }
    if (bounds) {
      bounds->top = std::min(bounds->top, r.top);
      bounds->left = std::min(bounds->left, r.left);
      bounds->bottom = std::max(bounds->bottom, r.bottom);
      bounds->right = std::max(bounds->right, r.right);
    } else {
      e->SetRect(&r);
    }
  }
}

TARVELLO_NS_END
