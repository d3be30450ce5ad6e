/*
 * Lays out, measures, paints and folds a titled container of controls. SetRect places the children
 * below the caption height and then the caption row inside the title bar, and the two Calculate
 * methods measure with the same paddings. Painting runs from OnDraw through OnEraseBackground to
 * DrawTitle, which also records the expander rectangle that OnMouseUp tests. A click there starts
 * a timer whose OnTimer calls Expand; that switches the children's visibility, has the dialog lay
 * itself out again and saves the state. CreateControl ends by restoring the saved state.
 */
#include "ui/FilterParamGroup.h"

#include <algorithm>

#include "ui/ApplicationLink.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"
#include "ui/TabBar.h"

TARVELLO_NS_BEGIN

int CFilterParamGroup::m_nextExpandedPrefIndex = 0;

namespace {

// Sums of rectangle edges are computed as int; this narrows them to 16 bits without a range check,
// so results must stay within -32768 to 32767.
int16_t S16(int v) { return static_cast<int16_t>(v); }

}  // namespace

CFilterParamGroupCaption::~CFilterParamGroupCaption() = default;

// Style 0 takes the colour of the title bar, the other styles the group's own background. A parent
// that is not a parameter group leaves the choice to the container.
CDColor CFilterParamGroupCaption::GetBackgroundColor(MacControlDC* dc) {
  auto* group = dynamic_cast<CFilterParamGroup*>(m_parent);
  if (!group) return CGenericContainer::GetBackgroundColor(dc);
  return group->GetBorderStyle() != 0 ? group->GetBackgroundColor(dc) : group->GetTitleColor(dc);
}

void CFilterParamGroupTimer::OnTimer() {
  // Expand deletes this timer: nothing may touch it afterwards.
  CFilterParamGroup* group = m_group;
  group->Expand(!group->IsExpanded());
}

CFilterParamGroup::CFilterParamGroup(CGenericControl* parent, const UIChar* title)
    : CGenericContainer(parent, title),
      m_borderStyle(0),
      m_firstElementPos(0),
      m_elementPadding(2),
      m_borderPadding(5),
      m_direction(ALIGN_VERTICAL),
      m_alwaysDrawElements(false),
      m_captionGroup(nullptr),
      m_expandable(false),
      m_border(true),
      m_invisibleBorder(false),
      m_radioGroup(false),
      m_overlappingControls(false),
      m_expanded(true),
      m_preferenceBit(-1),
      m_expanderRect{0, 0, 0, 0},
      m_forceRealign(false),
      m_pendingTimer(nullptr) {
  SetPadding(10);
  SetFont(3);
  // Only a title given here creates the caption row. A group titled later has none unless
  // SetCaptionGroup supplies it, and AddButton and AddCaptionControl then return null. The row is
  // also an ordinary element of the group, so loops over the children meet it too.
  if (title && *title) {
    auto* caption = new CFilterParamGroupCaption(this, UI_TEXT(""));
    caption->SetHeight(0);
    m_captionGroup = static_cast<CGenericContainer*>(AddElementSafe(caption));
  }
}

CFilterParamGroup::~CFilterParamGroup() {
  // The timer keeps a plain pointer to this group, so a pending toggle must not outlive it.
  delete m_pendingTimer;
  m_pendingTimer = nullptr;
  if (m_preferenceBit >= 0 && !GetDialog()) m_nextExpandedPrefIndex = 0;
  // The caption row's buttons are in the caption row's list: they go with it.
  m_captionButtons.clear();
  m_captionGroup = nullptr;
}

bool CFilterParamGroup::IsMainGroupOfDialog() {
  CGenericDialog* dialog = GetDialog();
  return dialog && dialog->GetMainGroup() == this;
}

// SetRect moves the children down by this height and the measuring and drawing code use it as
// well, so a change here affects all three. In style 2 the first control in the caption row raises
// it from 26 to 32, which needs a new layout. Without a border or a title it is 0.
int CFilterParamGroup::GetCaptionHeight() {
  const UIChar* title = GetText();
  if (!m_border || !title || !*title) return 0;
  switch (m_borderStyle) {
    case 0: return 26;
    case 1: return 22;
    case 2: return m_captionGroup && m_captionGroup->GetElementsCount() > 0 ? 32 : 26;
    default: return 0;
  }
}

CFilterParamGroup* CFilterParamGroup::AddGroup(const UIChar* title) {
  return static_cast<CFilterParamGroup*>(AddElementSafe(new CFilterParamGroup(this, title)));
}

CTabBar* CFilterParamGroup::AddTabBar() { return static_cast<CTabBar*>(AddElementSafe(new CTabBar(this))); }

// Takes ownership even when it refuses: without a caption row the control is deleted, so the
// caller may go on only with the returned pointer.
CGenericControl* CFilterParamGroup::AddCaptionControl(CGenericControl* control) {
  if (!m_captionGroup) {
    delete control;
    return nullptr;
  }
  return m_captionGroup->AddElementSafe(control);
}

CImagePushButton* CFilterParamGroup::AddButton(int actionId, int imageId, int disabledImageId, const UIChar* toolTip) {
  // Refusal comes before the button is allocated, so nothing has to be released on this path.
  if (!m_captionGroup || m_captionButtons.size() >= 10) return nullptr;
  auto* button = new CImagePushButton(this, UI_TEXT(""));
  button->SetActionID(actionId);
  button->SetImageID(imageId);
  button->SetDisabledImageID(disabledImageId);
  button->SetToolTip(toolTip);
  button->SetWidth(17);
  button->SetHeight(17);
  button->SetVAlign(CONTROL_ALIGN_CENTER);
  // The button is recorded only after the caption row has accepted it; m_captionButtons therefore
  // holds no refused button. These are plain pointers, and the row's list owns the buttons.
  if (!m_captionGroup->AddElementSafe(button)) return nullptr;
  m_captionButtons.push_back(button);
  return button;
}

CDColor CFilterParamGroup::GetBGColor(MacControlDC* dc) {
  if (!dc) return 0;
  return IsMainGroupOfDialog() ? dc->GetDialogColor() : dc->Get3DFaceColor();
}

CDColor CFilterParamGroup::GetTitleColor(MacControlDC* dc) { return dc ? dc->Get3DDarkColor() : 0; }

// Styles 1 and 2 have fixed colours. Style 0 uses the group's own colour when it has a border or
// no parent, else the parent's, which may in turn ask its own parent. Style 3 takes the parent's
// colour unless the parent is the dialog or its main group: a bordered one directly in the main
// group keeps GetBGColor, one nested deeper blends with its surroundings.
CDColor CFilterParamGroup::GetBackgroundColor(MacControlDC* dc) {
  if (!dc) return 0;
  CDColor color = (m_border || !m_parent) ? GetBGColor(dc) : m_parent->GetBackgroundColor(dc);
  if (m_borderStyle == 0) return color;
  CGenericDialog* dialog = GetDialog();
  bool parentIsTop = m_parent && (m_parent == dialog || (dialog && m_parent == dialog->GetMainGroup()));
  if (m_parent && !parentIsTop) color = m_parent->GetBackgroundColor(dc);
  if (m_borderStyle == 1) return dc->Get3DLightFaceColor();
  if (m_borderStyle == 2) return dc->Get3DDarkFaceColor();
  return color;
}

void CFilterParamGroup::SetRect(CDRect* rect) {
  if (!rect) return;
  // An unchanged rectangle normally means there is nothing to do. The main group is exempt, and
  // m_forceRealign covers folding, where children have to move although this rectangle may stay
  // the same.
  if (!IsMainGroupOfDialog() && *rect == m_rect && !m_forceRealign) return;
  CGenericControl::SetRect(rect);
  // The first-element offset applies along the layout direction, the border padding across it.
  // With the default paddings, a vertical titled group of style 0 at 0,0 and 200 wide gives its
  // children left 5, right 195 and top 26.
  CDRect area = *rect;
  if (m_direction == ALIGN_VERTICAL) area.top = S16(area.top + m_firstElementPos);
  if (m_direction == ALIGN_HORIZONTAL) area.left = S16(area.left + m_firstElementPos);
  if (m_border || m_invisibleBorder) {
    if (m_direction == ALIGN_VERTICAL) {
      area.left = S16(area.left + m_borderPadding);
      area.right = S16(area.right - m_borderPadding);
    } else if (m_direction == ALIGN_HORIZONTAL) {
      area.top = S16(area.top + m_borderPadding);
      area.bottom = S16(area.bottom - m_borderPadding);
    }
  }
  int caption = GetCaptionHeight();
  area.top = S16(area.top + caption);
  // The caption row is an element too, but gets its place separately: it stays frozen while the
  // children are aligned and is released before its own rectangle is set.
  if (m_captionGroup) m_captionGroup->SetFreeze(true);
  AlignControls(&area, m_direction, m_elementPadding);
  if (m_captionGroup) {
    // The insets keep the row clear of the lines drawn around the title bar. For a group at top 0,
    // style 0 gives 1 to 25 out of 26, and style 2 with caption controls gives 3 to 28 out of 32.
    CDRect bar = *rect;
    bar.bottom = S16(bar.top + caption);
    if (m_borderStyle == 0) {
      bar.top = S16(bar.top + 1);
      bar.bottom = S16(bar.bottom - 1);
      bar.right = S16(bar.right - 2);
    } else if (m_borderStyle == 2) {
      bar.top = S16(bar.top + 3);
      bar.bottom = S16(bar.bottom - 4);
      bar.right = S16(bar.right - 1);
    }
    m_captionGroup->UnFreeze();
    m_captionGroup->SetRect(&bar);
    m_captionGroup->AlignControls(&bar, ALIGN_HORIZONTAL_RIGHT, m_elementPadding);
    m_captionGroup->RedrawControl(true, false);
  }
  RedrawControl(true, false);
}

int CFilterParamGroup::CalculateControlHeight() {
  int caption = GetCaptionHeight();
  // Collapsed comes before the fixed height, so a group with an explicit height still shrinks to
  // its caption.
  if (!m_expanded) return caption;
  if (GetHeight() != 0) return GetHeight();
  // Children side by side or on top of each other need the tallest one, not the sum; each counts
  // its padding on both sides, so a 20 high child with padding 10 needs 40.
  if (m_direction != ALIGN_VERTICAL || m_overlappingControls) {
    int height = caption;
    for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling())
      height = std::max(height, e->CalculateControlHeight() + 2 * e->GetPadding());
    if (m_direction == ALIGN_VERTICAL && m_overlappingControls) height += m_firstElementPos;
    return height;
  }
  // Stacked children are measured by their common bounds, and inverted bounds count as 0. Children
  // spanning 100 in a bordered group of style 0 with a title give 26 + 100 + 0 + 5 = 131 with the
  // default paddings.
  CDRect bounds;
  CDRect area = m_rect;
  AlignControls(&area, m_direction, m_elementPadding, &bounds);
  int extent = bounds.bottom >= bounds.top ? bounds.bottom - bounds.top : 0;
  int height = caption + extent + m_firstElementPos;
  if (m_border || m_invisibleBorder) height += m_borderPadding;
  return height;
}

// The collapsed state is not consulted: folding changes the height, while the width stays as it
// was.
int CFilterParamGroup::CalculateControlWidth() {
  if (GetWidth() != 0) return GetWidth();
  if (m_direction == ALIGN_VERTICAL || m_overlappingControls) {
    int width = 0;
    for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling())
      width = std::max(width, e->CalculateControlWidth() + 2 * e->GetPadding());
    if (m_border || m_invisibleBorder) width += m_elementPadding;
    if (m_direction != ALIGN_VERTICAL && m_overlappingControls) width += m_firstElementPos;
    return width;
  }
  CDRect bounds;
  CDRect area = m_rect;
  AlignControls(&area, m_direction, m_elementPadding, &bounds);
  int extent = bounds.right >= bounds.left ? bounds.right - bounds.left : 0;
  int width = extent + m_firstElementPos;
  if (m_border || m_invisibleBorder) width += m_borderPadding;
  return width;
}

// The saved state is restored last because it hides children again that the calls before it have
// created and shown. SetExpandable has to be called earlier, since RestoreExpandedState does
// nothing for a group that cannot fold.
void CFilterParamGroup::CreateControl(bool update) {
  if (m_border) {
    CGenericControl::CreateControl(false);
    for (CImagePushButton* b : m_captionButtons) b->CreateControl(update);
    if (m_captionGroup) m_captionGroup->CreateControl(update);
  }
  CGenericContainer::CreateControl(update);
  ShowControl(m_visible);
  RestoreExpandedState();
}

void CFilterParamGroup::UpdateControl() {
  CGenericContainer::UpdateControl();
  if (m_captionGroup) m_captionGroup->UpdateControl();
}

// While collapsed, only the group and its caption row follow the argument; the other children stay
// hidden even for true. Expand therefore sets m_expanded before it calls this.
void CFilterParamGroup::ShowControl(bool show) {
  if (m_expanded) {
    CGenericContainer::ShowControl(show);
    return;
  }
  CGenericControl::ShowControl(show);
  for (CGenericControl* e = m_firstElement; e; e = e->GetNextSibling())
    if (e != m_captionGroup) e->ShowControl(false);
  if (m_captionGroup) m_captionGroup->ShowControl(show);
}

// CanEnable can veto enabling but not disabling, and the caption row gets the same result as the
// group.
void CFilterParamGroup::EnableControl(bool enable) {
  bool effective = enable && CanEnable();
  CGenericContainer::EnableControl(effective);
  if (m_captionGroup) m_captionGroup->EnableControl(effective);
}

void CFilterParamGroup::RedrawControl(bool all, bool now) {
  CGenericControl::RedrawControl(all, now);
  CGenericContainer::RedrawControl(all, now);
  if (m_captionGroup) m_captionGroup->RedrawControl(true, now);
}

void CFilterParamGroup::OnMouseUp(CDPoint* point) {
  if (!m_expandable || !point) return;
  // The rectangle dates from the last title drawn. It starts out empty, and as right and bottom
  // are exclusive, no click matches before the first drawing.
  const CDRect& e = m_expanderRect;
  if (point->h < e.left || point->h >= e.right || point->v < e.top || point->v >= e.bottom) return;
  // A second click within the 200 ms cancels the toggle instead of starting another. The redraw
  // below is needed in both cases, as the expander shows the pending state.
  if (m_pendingTimer) {
    delete m_pendingTimer;
    m_pendingTimer = nullptr;
  } else {
    m_pendingTimer = new CFilterParamGroupTimer(this);
    m_pendingTimer->StartTimer(200);
  }
  RedrawControl(true, false);
}

void CFilterParamGroup::Expand(bool expand) {
  // A direct call also cancels a click that is still waiting, which would otherwise flip the new
  // state back.
  delete m_pendingTimer;
  m_pendingTimer = nullptr;
  m_expanded = expand;
  ShowControl(m_visible);
  // The flag is raised just for this layout pass; left on, it would defeat the shortcut for
  // unchanged rectangles in SetRect.
  SetForceRealign(true);
  CGenericDialog* dialog = GetDialog();
  if (dialog) dialog->ReAllign();
  SetForceRealign(false);
  // A set bit means collapsed, so the default of 0 opens every group. For bit 3, collapsing sets 8
  // and expanding clears 8. The value is read afresh and only one bit changed, which preserves the
  // state of the other groups.
  if (m_preferenceBit >= 0) {
    CApplication* app = GetApplication();
    int collapsed = UIReadPreference(app, 'prCg', 0);
    if (expand)
      collapsed &= ~(1 << m_preferenceBit);
    else
      collapsed |= 1 << m_preferenceBit;
    UIWritePreference(app, 'prCg', collapsed);
  }
  // The dialog is told last, when visibility, layout and the stored preference already agree.
  if (dialog) dialog->OnGroupExpanded(this);
}

void CFilterParamGroup::RestoreExpandedState() {
  if (!m_expandable) return;
  // The bit is assigned once and kept for later calls. Only expandable groups take one, in the
  // order they get here, so inserting or reordering such groups in a dialog shifts which saved
  // state each one receives.
  if (m_preferenceBit < 0) {
    CGenericDialog* dialog = GetDialog();
    int next = dialog ? dialog->PeekGroupPreferenceBit() : m_nextExpandedPrefIndex;
    // Bit 30 is the last that fits below the sign bit of an int. Peeking first avoids consuming a
    // number; a group without a bit still folds, but its state is not saved.
    if (next > 30) return;
    m_preferenceBit = dialog ? dialog->TakeGroupPreferenceBit() : m_nextExpandedPrefIndex++;
  }
  int collapsed = UIReadPreference(GetApplication(), 'prCg', 0);
  if (collapsed & (1 << m_preferenceBit)) {
    m_expanded = false;
    ShowControl(m_visible);
    // The dialog may have been laid out with the group open already: its
    // owners lay their children out again at every layout, also where their
    // own rectangles stay the same, until the group is opened or closed.
    SetForceRealign(true);
  }
}

// An enclosing group with an unchanged rectangle would return early from SetRect and never reach
// this one, so the owners are marked too. The walk stops at the first owner that is not a
// parameter group.
void CFilterParamGroup::SetForceRealign(bool force) {
  for (CGenericControl* c = this; c; c = c->GetOwner()) {
    auto* group = dynamic_cast<CFilterParamGroup*>(c);
    if (!group) break;
    group->m_forceRealign = force;
  }
}

void CFilterParamGroup::OnDraw(MacControlDC* dc) {
  if (IsVisible()) OnEraseBackground(dc);
}

void CFilterParamGroup::DrawTitle(MacControlDC* dc, const CDRect& bar, int expanderShift, int shift, bool shadow) {
  CDColor textColor = IsEnabled() ? dc->GetTextColor() : dc->GetInactiveTextColor();
  CDRect text = bar;
  if (m_expandable) {
    // The expander is a square as high as the bar, at its left end. Storing it here is what makes
    // it clickable, so the drawn and the tested area cannot differ.
    m_expanderRect =
        MakeCDRect(bar.top - expanderShift, bar.left, bar.bottom - expanderShift, bar.left + RectHeight(bar));
    CDRect expander = m_expanderRect;
    // A pending toggle inverts the state, so the triangle shows the coming state at once: expanded
    // with a timer running is drawn as collapsed.
    dc->DrawExpander(&expander, m_expanded != (m_pendingTimer != nullptr), textColor);
    text.left = m_expanderRect.right;
  } else {
    text.left = S16(bar.left + 10);
  }
  text.top = S16(text.top - shift);
  text.bottom = S16(text.bottom - shift);
  text.left = S16(text.left - shift);
  CDFont font = m_borderStyle == 2 ? 4 : GetFont();
  dc->DrawTextAlign(GetText(), font, &text, textColor, TEXT_ALIGN_LEFT, shadow && IsEnabled(),
                    dc->GetTextShadowColor(), false, 0);
}

void CFilterParamGroup::OnEraseBackground(MacControlDC* dc) {
  if (!dc) return;
  CDRect r;
  GetDrawRect(&r);
  // No path returns between here and EndDraw, which keeps the two calls paired; an early exit
  // added below would break that.
  dc->BeginDraw();
  CDColor bg = GetBackgroundColor(dc);
  const UIChar* title = GetText();
  bool titled = title && *title;
  int caption = GetCaptionHeight();
  if (m_borderStyle == 0 || m_borderStyle == 3) {
    if (titled) {
      CDColor bar = GetTitleColor(dc);
      dc->DrawRect(&r, dc->Darken3DColor(bar));
      // The fill stops one pixel short at the right and bottom, so the darker frame drawn before
      // it remains along those edges.
      CDRect inner = r;
      inner.right = S16(inner.right - 1);
      inner.bottom = S16(inner.bottom - 1);
      dc->FillRect(&inner, bg);
      CDRect topRow = MakeCDRect(inner.top, inner.left, inner.top + 1, inner.right);
      dc->FillRect(&topRow, dc->Combine3DColors(bar, dc->Lighten3DColor(bar), 0.5f));
      // When collapsed, the bar ends one pixel earlier to spare the bottom frame line: at top 0 it
      // covers 1 to 25 instead of 1 to 26.
      CDRect titleBar = MakeCDRect(inner.top + 1, inner.left, inner.top + caption - (m_expanded ? 0 : 1), inner.right);
      dc->FillRect(&titleBar, bar);
      DrawTitle(dc, titleBar, 0, 0, false);
    } else {
      dc->FillRect(&r, bg);
      if (m_borderStyle == 3) dc->DrawRect(&r, dc->GetBlackColor());
    }
  } else if (m_borderStyle == 1) {
    dc->FillRect(&r, bg);
    if (titled) {
      // The title strip takes the parent's colour, so the title seems to stand above the panel.
      // The 3D frame surrounds only the part below it, which does not exist when collapsed.
      CDRect titleBar = MakeCDRect(r.top, r.left, r.top + caption, r.right);
      CDColor parentBg = m_parent ? m_parent->GetBackgroundColor(dc) : GetBGColor(dc);
      dc->FillRect(&titleBar, parentBg);
      DrawTitle(dc, titleBar, 1, 1, true);
      if (m_expanded) {
        CDRect below = MakeCDRect(r.top + caption, r.left, r.bottom, r.right);
        CDColor face = GetBGColor(dc);
        dc->Draw3DFrame(&below, true, true, &face);
      }
    }
  } else if (m_borderStyle == 2) {
    dc->FillRect(&r, bg);
    if (titled) {
      CDRect titleBar = MakeCDRect(r.top + 1, r.left + 10, r.top + caption, r.right);
      // The expander stays in the title bar; only the text moves up and left.
      DrawTitle(dc, titleBar, 0, 1, true);
      CDRect header = MakeCDRect(r.top, r.left, titleBar.bottom - 1, r.right);
      if (m_expanded) dc->DrawRect(&header, dc->Darken3DColor(bg));
      // The light outline is one pixel taller and covers the dark one except for its bottom edge;
      // a dark line above a light one remains, which looks engraved.
      CDRect taller = header;
      taller.bottom = S16(taller.bottom + 1);
      dc->DrawRect(&taller, dc->Lighten3DColor(bg));
    }
    if (m_border) dc->DrawRect(&r, dc->Darken3DColor(dc->Darken3DColor(dc->Get3DLightColor())));
  }
  CGenericDialog* dialog = GetDialog();
  if (IsMainGroupOfDialog() && dialog && !dialog->IsResizable()) {
    // Raising the top by one pixel puts that edge outside the drawing rectangle, leaving lines at
    // the left, right and bottom.
    CDRect frame = r;
    frame.top = S16(frame.top - 1);
    dc->DrawRect(&frame, dc->Get3DDarkColor());
  }
  dc->EndDraw();
}

TARVELLO_NS_END
