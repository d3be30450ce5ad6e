/*
 * Adds optional preview pictures to a drop-down list. One drawer, owned by CThumbnailDropDown,
 * measures and paints the items and also keeps the picture cache. A paint counts the items that
 * have pictures and notes those still missing; PostDraw then requests the missing ones and trims
 * the cache, and each finished picture triggers another paint. The switches and the slider change
 * the drawer's mode and size, and ChangeMode lays out the open list again. Items use the drawer
 * only after ThumbReload has installed it on them.
 */
#include "workbench/ThumbnailDropDown.h"

#include <algorithm>

#include "core/Application.h"
#include "core/PluginMain.h"
#include "core/Preferences.h"
#include "ui/ControlVariants.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/GenericDropDown.h"
#include "ui/MacControlDC.h"
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

namespace {

// Four-letter preference keys, each packed into one integer by the compiler. The fallbacks stand
// where the keys are used: 480 for the largest size, 5 for the extra cached pictures and 40 for
// the cap.
constexpr long kMaxThumbSizePreference = 'prTs';
constexpr long kThumbCachePreference = 'prTi';
constexpr long kMaxCachedPreference = 'prTx';
// This is both the lower end of the slider and the size the constructor starts with.
constexpr int kMinThumbSize = 120;
constexpr int kNameFont = 3;         // 12-point bold
constexpr int kDescriptionFont = 7;  // 11-point
constexpr int kNameLineHeight = 20;
// Room a picture takes beside an item's text: the cell, 4 pixels before it
// and 8 after it.
constexpr int kThumbMargin = 12;

// The fallback serves two cases: no application at all, and as the default handed to GetPrefParam.
int Preference(CApplication* application, long key, int fallback) {
  return application ? application->GetPreferences()->GetPrefParam(key, fallback) : fallback;
}

}  // namespace

// Uses the application stored in the provider, which GetThumbApplication fills in, and otherwise
// the running one. The result is null when there is neither.
CImageDataProvider* CThumbnailDropDownDataProvider::GetThumbDataProvider(CTreeItem*) {
  CApplication* application = m_thumbApplication ? m_thumbApplication : gApplication;
  return application ? application->GetImageDataProvider() : nullptr;
}

// ---------------------------------------------------------------------------
// The item drawer

CThumbnailDropDownItemDrawer::CThumbnailDropDownItemDrawer(CThumbnailDropDown* owner)
    : m_mode(0), m_owner(owner), m_drawnCount(0) {}

CThumbnailDropDownItemDrawer::~CThumbnailDropDownItemDrawer() = default;

bool CThumbnailDropDownItemDrawer::HasThumb(CTreeItem* item) {
  CThumbnailDropDownDataProvider* provider = m_owner ? m_owner->GetThumbProvider() : nullptr;
  return provider && provider->IsThumb(item);
}

// Measuring and drawing both ask this method, so the height reserved for an item and the text
// painted in it agree.
bool CThumbnailDropDownItemDrawer::ShowsDescription(CTreeItem* item) const {
  if (item->description.empty()) return false;
  return !ControlVariants::kDescriptionsOnlyWithThumbnails || m_mode == 1;
}

// The text is measured first, then the picture cell is added. With a 120-pixel picture and 300
// pixels available, the description wraps at 300 - 132 = 168. If it comes out 28 high, the text
// needs 20 + 28 + 4 = 52, but the picture needs 120 + 8 = 128, so the item is 128 high.
void CThumbnailDropDownItemDrawer::GetItemSize(CTreeControl* tree, CTreeItem* item, int availableWidth, int& width,
                                               int& height) {
  int w = 0, h = 0;
  MacControlDC::GetTextSize(tree, item->name.c_str(), kNameFont, w, h, false);
  width = w;
  height = kNameLineHeight;
  const bool thumb = m_mode == 1 && HasThumb(item);
  if (ShowsDescription(item)) {
    int wrap = availableWidth;
    if (wrap >= 0 && thumb) wrap -= GetThumbSize() + kThumbMargin;
    int dw = wrap > 0 ? wrap : 0, dh = 0;
    // An available width of -1 means no limit: the description is then measured without wrapping.
    MacControlDC::GetTextSize(tree, item->description.c_str(), kDescriptionFont, dw, dh, availableWidth != -1);
    height += dh + 4;
    width = std::max(width, dw);
  }
  if (thumb) {
    width += GetThumbSize() + kThumbMargin;
    height = std::max(height, GetThumbSize() + 8);
  }
}

void CThumbnailDropDownItemDrawer::AdjustItemSize(CTreeItem* item, int* width, int* height, bool subtract) {
  // Both pointers must be given, even for subtracting, which changes only the width.
  if (m_mode != 1 || !HasThumb(item) || !width || !height) return;
  if (subtract) {
    *width -= GetThumbSize() + kThumbMargin;
    return;
  }
  *width += GetThumbSize() + kThumbMargin;
  *height = std::max(*height, GetThumbSize() + 8);
}

void CThumbnailDropDownItemDrawer::DrawItemThumb(CTreeControl*, CTreeItem* item, MacControlDC* dc, CDRect& rect) {
  if (m_mode != 1 || !HasThumb(item)) return;
  CThumbnailDropDownDataProvider* provider = m_owner->GetThumbProvider();
  // Items are counted whether or not their picture exists yet, so the cache limit worked out in
  // PostDraw covers everything this paint showed.
  ++m_drawnCount;
  CMultiFilterImage* picture = FindImage(provider->GetThumbID(item), true);
  // A picture that needs filtering is only noted here, because the cache limit depends on the
  // final count of drawn items. One that needs no filtering is requested at once, without a value
  // list.
  if (!picture) {
    if (provider->ShouldFilterThumb(item))
      m_missingItems.push_back(item);
    else
      picture = AddImage(provider->GetThumbDataProvider(item), nullptr, provider->GetThumbName(item),
                         provider->GetThumbID(item), 0, provider->GetThumbLoader(item), false);
  }
  const int size = GetThumbSize();
  // The cell is centred vertically: in a row 128 high, a 120-pixel cell starts 4 pixels down. The
  // frame reaches 2 pixels beyond the cell and so still fits within those 4.
  const int x = rect.left + 4, y = rect.top + (RectHeight(rect) - size) / 2;
  CDRect cell = MakeCDRect(y, x, y + size, x + size);
  CDRect backdrop = MakeCDRect(cell.top - 1, cell.left - 1, cell.bottom + 1, cell.right + 1);
  CDRect frame = MakeCDRect(cell.top - 2, cell.left - 2, cell.bottom + 2, cell.right + 2);
  dc->FillRect(&backdrop, dc->GetThumbBgColor());
  dc->DrawRect(&frame, dc->GetBlackColor());
  // A picture may be in the cache before it can be shown. Until it is both loaded and ready, the
  // cell shows the processing text.
  if (picture && picture->IsLoaded() && picture->IsReady()) {
    dc->BeginDraw();
    // Clipping keeps a picture larger than the cell from painting over the frame and the text.
    dc->SetClipRect(&cell);
    DisplayImage(dc, picture, cell.left, cell.top);
    dc->EndDraw();
  } else {
    dc->DrawTextAlign(TRANSLATOR::_Processing, kDescriptionFont, &cell, dc->GetRealWhiteColor(), TEXT_ALIGN_CENTER,
                      true, dc->GetBlackColor(), false, 0);
  }
  // Moves past the 4 pixels before the cell, the cell itself and the 8 after it. The caller's
  // rectangle is changed, which is how DrawItem learns where the text begins.
  rect.left = static_cast<int16_t>(rect.left + size + kThumbMargin);
}

void CThumbnailDropDownItemDrawer::DrawItem(CTreeControl* tree, CTreeItem* item, MacControlDC* dc, CDRect& rect,
                                            CDColor textColor, CDColor shadowColor, CDColor descriptionColor) {
  // Works on a copy, since DrawItemThumb moves the left edge and the caller's rectangle should
  // stay as it was.
  CDRect text = rect;
  DrawItemThumb(tree, item, dc, text);
  int descHeight = 0;
  if (ShowsDescription(item)) {
    // The wrapping width is kept at 1 or more, as a large picture can use up the whole row.
    int w = std::max(1, RectWidth(text)), h = 0;
    dc->GetTextSize(item->description.c_str(), kDescriptionFont, w, h, true);
    descHeight = h + 4;
  }
  // Name and description are centred as one block. In a row 128 high with a 28-pixel description,
  // the block is 20 + 32 high, so the name starts at (128 - 52) / 2 = 38 and the description at
  // 58.
  const int top = text.top + (RectHeight(text) - kNameLineHeight - descHeight) / 2;
  CDRect name = MakeCDRect(top, text.left, top + kNameLineHeight, text.right);
  dc->DrawTextAlign(item->name.c_str(), kNameFont, &name, textColor, TEXT_ALIGN_LEFT, tree->IsEnabled() && item->header,
                    shadowColor, false, 0);
  if (descHeight > 0) {
    CDRect desc = MakeCDRect(name.bottom, text.left, name.bottom + descHeight, text.right);
    dc->DrawTextAlign(item->description.c_str(), kDescriptionFont, &desc, descriptionColor, TEXT_ALIGN_LEFT, false, 0,
                      true, 0);
  }
}

int CThumbnailDropDownItemDrawer::GetCacheLimit(int drawn) {
  CApplication* application = m_owner ? m_owner->GetThumbApplication() : nullptr;
  const int cached = Preference(application, kThumbCachePreference, 5);
  const int most = Preference(application, kMaxCachedPreference, 40);
  // With the fallbacks, 8 drawn pictures give 5 + 8 = 13, while 50 give 55, cut to 40. A cap
  // preference of 0 means no cap.
  int limit = cached + drawn;
  if (most != 0) limit = std::min(limit, most);
  return limit;
}

void CThumbnailDropDownItemDrawer::PostDraw() {
  // A paint without pictures, as in names-only mode, leaves the cache alone, so switching back can
  // reuse what is still there.
  if (m_drawnCount == 0) {
    m_missingItems.clear();
    return;
  }
  const int limit = GetCacheLimit(m_drawnCount);
  CThumbnailDropDownDataProvider* provider = m_owner->GetThumbProvider();
  // No more pictures are requested than the cache may hold. Items beyond the limit are noted again
  // by the next paint if still missing.
  for (size_t i = 0; i < m_missingItems.size() && static_cast<int>(i) < limit; ++i) {
    CTreeItem* item = m_missingItems[i];
    AddImage(provider->GetThumbDataProvider(item), provider->GetThumbList(item), provider->GetThumbName(item),
             provider->GetThumbID(item), limit, provider->GetThumbLoader(item), provider->ShouldFilterThumb(item));
  }
  RemoveImages(limit);
  // Count and list describe a single paint. Clearing the list also avoids keeping item pointers
  // that a later reload of the tree could make stale.
  m_drawnCount = 0;
  m_missingItems.clear();
}

void CThumbnailDropDownItemDrawer::OnImageReady() {
  CGenericDropDown* dropDown = m_owner ? m_owner->GetThumbDropDown() : nullptr;
  // A closed list has nothing to repaint; opening it draws the items anyway.
  if (!dropDown || dropDown->IsClosed()) return;
  if (CTreeControl* tree = dropDown->GetTree()) tree->RedrawControl(true, false);
}

// ---------------------------------------------------------------------------
// The switches and the size slider

CThumbnailDropDownModeCheckbox::CThumbnailDropDownModeCheckbox(CGenericControl* parent, const UIChar* text,
                                                               CThumbnailDropDown* owner)
    : CImageCheckbox(parent, text, owner->GetDrawer()->GetModePtr()), m_owner(owner) {}

CThumbnailDropDownModeCheckbox::~CThumbnailDropDownModeCheckbox() = default;

void CThumbnailDropDownModeCheckbox::OnValueChanged() {
  // The mode is the list's own: the dialog is not told.
  m_owner->ChangeMode(true);
  // Both switches are bound to the same mode value, so changing one also changes how the other
  // must look. Redrawing all the siblings covers both.
  if (CGenericControl* parent = GetOwner())
    for (CGenericControl* e = parent->GetFirstElement(); e; e = e->GetNextSibling()) e->RedrawControl(true, false);
}

CThumbnailDropDownSizeSlider::CThumbnailDropDownSizeSlider(CGenericControl* parent, const UIChar* text,
                                                           CThumbnailDropDown* owner)
    : CGenericSlider(parent, text, 0, false), m_owner(owner) {}

CThumbnailDropDownSizeSlider::~CThumbnailDropDownSizeSlider() = default;

void CThumbnailDropDownSizeSlider::OnValueChanged(int value) {
  // The size has to be set first, because ChangeMode works out the list width from it.
  m_owner->GetDrawer()->SetThumbSize(value);
  m_owner->ChangeMode(false);
}

void CThumbnailDropDownSizeSlider::OnMouseUp(CDPoint* point) {
  // The base class finishes the drag first, so the final layout uses the last slider value. Only
  // this step repositions the list; during the drag it is just resized.
  CGenericSlider::OnMouseUp(point);
  m_owner->ChangeMode(true);
}

// ---------------------------------------------------------------------------
// CThumbnailDropDown

CThumbnailDropDown::CThumbnailDropDown(CGenericDropDown* dropDown, CThumbnailDropDownDataProvider* provider)
    : m_dropDown(dropDown),
      m_provider(provider),
      m_namesOnlyBox(nullptr),
      m_thumbnailsBox(nullptr),
      m_sizeSlider(nullptr),
      m_drawer(this),
      m_baseWidth(-1),
      m_enabled(true) {
  // The provider (usually the derived drop-down itself) is not made yet:
  // only the drop-down is asked for the application.
  CApplication* application = m_dropDown ? m_dropDown->GetApplication() : nullptr;
  if (!application) application = gApplication;
  m_drawer.SetApplication(application);
  m_drawer.SetImageFilter(application ? application->GetImageFilter() : nullptr);
  m_drawer.SetThumbSizeLimits(kMinThumbSize, Preference(application, kMaxThumbSizePreference, 480));
  m_drawer.SetThumbSize(kMinThumbSize);
  m_drawer.SetMode(0);
}

// Does the same as Destroy, so the drawer is detached from the filter even when Destroy was not
// called.
CThumbnailDropDown::~CThumbnailDropDown() { m_drawer.SetImageFilter(nullptr); }

CApplication* CThumbnailDropDown::GetThumbApplication() {
  // The provider's own application wins, then the drop-down's, then the running one. Whatever is
  // found is stored in the provider, so later calls end at this first test.
  if (m_provider && m_provider->GetProviderApplication()) return m_provider->GetProviderApplication();
  CApplication* application = m_dropDown ? m_dropDown->GetApplication() : nullptr;
  if (!application) application = gApplication;
  // The provider draws the pictures from the same application's image.
  if (m_provider && application) m_provider->SetProviderApplication(application);
  return application;
}

void CThumbnailDropDown::Destroy() { m_drawer.SetImageFilter(nullptr); }

void CThumbnailDropDown::CreateThumbUpperControls(CFilterParamGroup* group) {
  if (!m_enabled || !group) return;
  CFilterParamGroup* row = group->AddGroup(UI_TEXT(""));
  if (!row) return;
  row->SetDirection(ALIGN_HORIZONTAL);
  row->SetBorder(false);
  row->SetVAlign(CONTROL_ALIGN_START);
  row->SetFirstElementPos(0);
  row->SetPadding(8);
  row->SetLeftPadding(0);
  row->SetBorderPadding(0);
  // Each row ties a member pointer to its texts and to the mode its box stands for, so a further
  // mode would mean a further row here.
  struct Switch {
    CThumbnailDropDownModeCheckbox** box;
    const wchar_t* caption;
    const wchar_t* toolTip;
    int checked;
  } switches[] = {{&m_namesOnlyBox, TRANSLATOR::_NamesOnly, TRANSLATOR::_DisplayNamesOnly, 0},
                  {&m_thumbnailsBox, TRANSLATOR::_Thumbnails, TRANSLATOR::_DisplayThumbnailPreviews, 1}};
  for (Switch& s : switches) {
    auto* box = static_cast<CThumbnailDropDownModeCheckbox*>(
        row->AddElementSafe(new CThumbnailDropDownModeCheckbox(row, s.caption, this)));
    *s.box = box;
    if (!box) continue;
    // Selecting a box puts this number into the drawer's mode, to which the constructor bound it:
    // 0 for names only, 1 for thumbnails.
    box->SetCheckedValue(s.checked);
    box->SetRadioMode(true);
    box->SetUpdateDialog(false);
    box->SetWidth(75);
    box->SetHeight(24);
    box->SetFont(7);
    box->SetTextAlign(TEXT_ALIGN_CENTER);
    box->SetStyle(2);
    box->SetToolTip(s.toolTip);
  }
  row->AddElementSafe(new CBlankControl(row, 6, 6));
  m_sizeSlider = static_cast<CThumbnailDropDownSizeSlider*>(
      row->AddElementSafe(new CThumbnailDropDownSizeSlider(row, TRANSLATOR::_ThumbnailSize, this)));
  if (m_sizeSlider) {
    // Limits and position are taken from the drawer, so the slider agrees with the size the
    // pictures are really drawn at.
    m_sizeSlider->SetLimits(m_drawer.GetMinThumbSize(), m_drawer.GetMaxThumbSize());
    m_sizeSlider->SetValue(m_drawer.GetThumbSize());
    m_sizeSlider->SetToolTip(TRANSLATOR::_ThumbnailSize);
    m_sizeSlider->SetWidth(190);
    m_sizeSlider->SetHeight(24);
    m_sizeSlider->SetFont(7);
  }
}

void CThumbnailDropDown::CreateThumbLowerControls(CFilterParamGroup*) {
  if (!m_enabled || !m_dropDown) return;
  // The padding belongs to the tree, so the tree must exist by the time this is called; without
  // one nothing happens.
  if (CTreeControl* tree = m_dropDown->GetTree()) tree->SetTopPadding(41);
}

void CThumbnailDropDown::InstallItemDrawer(CTreeItem* item) {
  if (!item) return;
  // The item keeps a pointer to a member of this object, so the object has to outlive any drawing
  // of the tree.
  item->drawer = &m_drawer;
  for (int i = 0; i < item->GetSize(); ++i) InstallItemDrawer(item->GetItem(i));
}

void CThumbnailDropDown::ThumbReload() {
  CTreeControl* tree = m_dropDown ? m_dropDown->GetTree() : nullptr;
  if (!tree) return;
  // Items added since the last call do not have this drawer yet, so call this after refilling the
  // tree. The drawers go in before ItemsChanged, so that the new layout can measure with them.
  InstallItemDrawer(tree->GetRoot());
  tree->ItemsChanged();
}

void CThumbnailDropDown::ThumbShowDropDown(bool show, bool drop) {
  // ChangeMode would stop here because the list still counts as closed, so the mode is applied
  // directly. Hiding without drop keeps the cached pictures.
  if (show)
    ApplyMode(true);  // the list is about to open
  else if (drop)
    m_drawer.RemoveImages(0);
}

void CThumbnailDropDown::ChangeMode(bool reposition) {
  if (!m_enabled || !m_dropDown) return;
  // The slider is shown or hidden even while the list is closed. The rest can wait, since opening
  // the list applies the mode.
  if (m_sizeSlider) m_sizeSlider->ShowControl(m_drawer.GetMode() == 1);
  if (m_dropDown->IsClosed()) return;
  ApplyMode(reposition);
}

void CThumbnailDropDown::ApplyMode(bool reposition) {
  if (!m_enabled || !m_dropDown) return;
  if (m_sizeSlider) m_sizeSlider->ShowControl(m_drawer.GetMode() == 1);
  // The plain width is measured once, before the first widening, with -1 meaning not yet known.
  // Measuring again later would take the widened list as the base: from 300, a 120-pixel picture
  // gives 432, and a change to 200 must give 512 rather than 432 + 212 = 644.
  if (m_baseWidth < 0)
    m_baseWidth = m_dropDown->GetDropWidth() != 0 ? m_dropDown->GetDropWidth() : RectWidth(*m_dropDown->GetRect());
  const int width = m_drawer.GetMode() == 1 ? m_baseWidth + m_drawer.GetThumbSize() + kThumbMargin : m_baseWidth;
  m_dropDown->SetDropWidth(width);
  CTreeControl* tree = m_dropDown->GetTree();
  if (!tree) return;
  // The items are laid out for the new width and mode before the drop-down is adjusted around
  // them, and the repaint comes last.
  tree->ItemsChanged();
  tree->SetHoriz(false);
  m_dropDown->AdjustDropDown(reposition, false);
  tree->RedrawControl(true, false);
}

TARVELLO_NS_END
