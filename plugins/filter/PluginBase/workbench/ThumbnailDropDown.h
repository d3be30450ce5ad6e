// The thumbnails of the filter dialog's lists: the preview tabs, the undo
// history and the presets can show each entry with a small picture of the
// whole image filtered with the entry's values.
//
// CThumbnailDropDown is a part each of those drop-downs inherits besides its
// drop-down base: it adds the "Names Only" and "Thumbnails" switches and a
// "Thumbnail Size" slider above the list, and draws the list's items through
// CThumbnailDropDownItemDrawer, which is also the CMultiFilter that makes and
// caches the pictures. The drop-down says what each item stands for through
// CThumbnailDropDownDataProvider.
#pragma once

#include <vector>

#include "ui/FilterCheckbox.h"
#include "ui/GenericSlider.h"
#include "ui/TreeControl.h"
#include "workbench/MultiFilter.h"

TARVELLO_NS_BEGIN

class CApplication;
class CFilterParamGroup;
class CGenericDropDown;
class CThumbnailDropDown;

class CThumbnailDropDownDataProvider {
 public:
  virtual ~CThumbnailDropDownDataProvider() = default;
  // Whether the item has a picture, the values it is filtered with, the id
  // it is cached under (unique within the drop-down) and its name.
  virtual bool IsThumb(CTreeItem* item) = 0;
  virtual CValueDataList* GetThumbList(CTreeItem* item) = 0;
  virtual int GetThumbID(CTreeItem* item) = 0;
  virtual const wchar_t* GetThumbName(CTreeItem* item) = 0;
  // Where the pixels come from: the application's image data provider.
  virtual CImageDataProvider* GetThumbDataProvider(CTreeItem* item);
  virtual bool ShouldFilterThumb(CTreeItem*) { return true; }
  virtual CImageLoad* GetThumbLoader(CTreeItem*) { return nullptr; }

  // The application whose provider and preferences the pictures use.
  CApplication* GetProviderApplication() { return m_thumbApplication; }
  void SetProviderApplication(CApplication* application) { m_thumbApplication = application; }

 private:
  CApplication* m_thumbApplication = nullptr;
};

class CThumbnailDropDownItemDrawer : public CTreeItemDrawer, public CMultiFilter {
 public:
  explicit CThumbnailDropDownItemDrawer(CThumbnailDropDown* owner);
  ~CThumbnailDropDownItemDrawer() override;

  // A bold name line and a description wrapped below it; in thumbnail mode
  // a cell for the picture at the left. The film-grain product's lists show
  // the description in thumbnail mode only.
  void GetItemSize(CTreeControl* tree, CTreeItem* item, int availableWidth, int& width, int& height) override;
  void DrawItem(CTreeControl* tree, CTreeItem* item, MacControlDC* dc, CDRect& rect, CDColor textColor,
                CDColor shadowColor, CDColor descriptionColor) override;
  void PreDraw() override {}
  // Asks for the pictures of the items drawn without one, within the cache
  // limit, and trims the cache.
  void PostDraw() override;
  // A picture is ready: the list is drawn again.
  void OnImageReady() override;

  // Draws the item's picture (or "Processing...") in its cell and moves the
  // rectangle's left edge past it; nothing outside thumbnail mode.
  void DrawItemThumb(CTreeControl* tree, CTreeItem* item, MacControlDC* dc, CDRect& rect);
  // The picture cell's allowance applied to a size another drawer measured:
  // taken off the width (subtract) or added to it with the height raised.
  void AdjustItemSize(CTreeItem* item, int* width, int* height, bool subtract);
  // The cache limit after a paint that drew `drawn` pictures.
  int GetCacheLimit(int drawn);

  int GetMode() const { return m_mode; }
  int* GetModePtr() { return &m_mode; }
  void SetMode(int mode) { m_mode = mode; }
  int GetDrawnCount() const { return m_drawnCount; }
  const std::vector<CTreeItem*>& GetMissingItems() const { return m_missingItems; }

 private:
  bool HasThumb(CTreeItem* item);
  // Whether the item's description line is measured and drawn.
  bool ShowsDescription(CTreeItem* item) const;

  int m_mode;  // 0 names only, 1 thumbnails
  CThumbnailDropDown* m_owner;
  int m_drawnCount;
  std::vector<CTreeItem*> m_missingItems;
};

// "Names Only" and "Thumbnails": radio boxes bound to the drawer's mode.
class CThumbnailDropDownModeCheckbox : public CImageCheckbox {
 public:
  CThumbnailDropDownModeCheckbox(CGenericControl* parent, const UIChar* text, CThumbnailDropDown* owner);
  ~CThumbnailDropDownModeCheckbox() override;
  void OnValueChanged() override;

 private:
  CThumbnailDropDown* m_owner;
};

class CThumbnailDropDownSizeSlider : public CGenericSlider {
 public:
  CThumbnailDropDownSizeSlider(CGenericControl* parent, const UIChar* text, CThumbnailDropDown* owner);
  ~CThumbnailDropDownSizeSlider() override;
  // The pictures are drawn at the new size at once; the list is laid out
  // again when the slider is let go.
  void OnValueChanged(int value) override;
  void OnMouseUp(CDPoint* point) override;

 private:
  CThumbnailDropDown* m_owner;
};

class CThumbnailDropDown {
 public:
  // The drawer is attached to the application's image filter; its sizes
  // run from 120 to the preference 'prTs', and it starts at 120 in
  // names-only mode.
  CThumbnailDropDown(CGenericDropDown* dropDown, CThumbnailDropDownDataProvider* provider);
  ~CThumbnailDropDown();

  // The switches and the size slider above the list (with thumbnails).
  void CreateThumbUpperControls(CFilterParamGroup* group);
  // Room above the list for them.
  void CreateThumbLowerControls(CFilterParamGroup* group);
  // The drawer on every item, then the list is laid out again.
  void ThumbReload();
  // Opening applies the mode; closing (with drop) drops every picture.
  void ThumbShowDropDown(bool show, bool drop);
  // Shows the slider in thumbnail mode and, while the list is open, widens
  // or narrows it for the pictures; `reposition` places it anew.
  void ChangeMode(bool reposition);
  // The drawer becomes the drawer of the item and all its descendants.
  void InstallItemDrawer(CTreeItem* item);
  // Drops every picture and detaches from the image filter (before the
  // dialog closes).
  void Destroy();

  bool IsThumbEnabled() const { return m_enabled; }
  void SetThumbEnabled(bool enabled) { m_enabled = enabled; }
  CGenericDropDown* GetThumbDropDown() { return m_dropDown; }
  CThumbnailDropDownDataProvider* GetThumbProvider() { return m_provider; }
  CThumbnailDropDownItemDrawer* GetDrawer() { return &m_drawer; }
  CThumbnailDropDownModeCheckbox* GetNamesOnlyBox() { return m_namesOnlyBox; }
  CThumbnailDropDownModeCheckbox* GetThumbnailsBox() { return m_thumbnailsBox; }
  CThumbnailDropDownSizeSlider* GetSizeSlider() { return m_sizeSlider; }
  int GetBaseWidth() const { return m_baseWidth; }
  // The application the drop-down belongs to (the running one without).
  CApplication* GetThumbApplication();

 private:
  // ChangeMode without the open list's check (the list is being opened).
  void ApplyMode(bool reposition);

  CGenericDropDown* m_dropDown;
  CThumbnailDropDownDataProvider* m_provider;
  CThumbnailDropDownModeCheckbox* m_namesOnlyBox;
  CThumbnailDropDownModeCheckbox* m_thumbnailsBox;
  CThumbnailDropDownSizeSlider* m_sizeSlider;
  CThumbnailDropDownItemDrawer m_drawer;
  int m_baseWidth;
  bool m_enabled;
};

TARVELLO_NS_END
