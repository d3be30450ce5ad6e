/*
 * Shows a mask by running the thumbnail's one tile through an image filter before display. OnDraw
 * creates missing tiles, registers the image with the filter, reloads and filters tile 0 with a
 * local value list, and hands the tile to the cacheable provider at the place GetThumbImageRect
 * works out. The registration lasts beyond the paint, so the destructor withdraws it.
 */
#include "ui/ImageLVMaskPreview.h"

#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/ImageFilter.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// The values the thumbnail forces: the white matte, no feathering, and the
// mask of the current entry alone.
constexpr long kMatteKey = 'lvSa';
constexpr long kFeatherKey = 'lvSx';
constexpr long kAllMasksKey = 'lvMg';
// 'Match Background with Mask Color'.
constexpr long kMatchBackgroundKey = 'prMm';

// Changes only an entry the list already has; a key that is missing stays missing.
void SetIfPresent(CValueDataList& list, long key, int value) {
  if (CValueData* v = list.GetByKey(key)) v->SetInt(value);
}

}  // namespace

CImageLVMaskPreview::CImageLVMaskPreview(CGenericControl* parent, const UIChar* text)
    : CImageThumbnail(parent, text), m_imageFilter(nullptr), m_refresh(false) {}

CImageLVMaskPreview::~CImageLVMaskPreview() {
  // Must run while m_image still has its tiles: the base class destructor deletes them afterwards.
  WithdrawFromFilter();
  m_values.GetValues().clear();
}

void CImageLVMaskPreview::WithdrawFromFilter() {
  // The filter is used here but not owned, so it has to outlive this control unless it is set to
  // null first.
  if (!m_imageFilter) return;
  for (int i = 0; i < m_image.GetTileCount(); ++i) m_imageFilter->RemoveOrWaitTile(m_image.GetTile(i));
  m_imageFilter->UnregisterImage(&m_image);
}

void CImageLVMaskPreview::SetValueDataList(CValueDataList list) {
  m_values.GetValues() = list.GetValues();
  m_values.SetId(list.GetId());
}

void CImageLVMaskPreview::GetThumbImageRect(CDRect* rect) {
  if (!rect) return;
  CDRect d;
  GetDrawRect(&d);
  CImageCacheableDataProvider* provider = CacheableProvider();
  const float W = provider ? static_cast<float>(provider->GetImageWidth()) : 0.0f;
  const float H = provider ? static_cast<float>(provider->GetImageHeight()) : 0.0f;
  const float s = m_image.GetScale();
  // A 1000 x 500 image at scale 0.2 in a 220 x 220 rectangle measures 200 x 100, so it starts 10
  // to the right and 60 down. Without a provider the size is 0 and the result is an empty
  // rectangle at the centre.
  const float left = d.left + (RectWidth(d) - W * s) * 0.5f;
  const float top = d.top + (RectHeight(d) - H * s) * 0.5f;
  *rect = MakeCDRect(static_cast<int>(top), static_cast<int>(left), static_cast<int>(top + H * s),
                     static_cast<int>(left + W * s));
}

void CImageLVMaskPreview::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  CImageCacheableDataProvider* provider = CacheableProvider();
  // The base class setters delete the tiles, so they may have to be made again at any paint.
  if (provider && m_image.GetTileCount() == 0) m_image.CreateTiles();
  if (m_imageFilter && m_image.GetTileCount() > 0) m_imageFilter->RegisterImage(&m_image);
  if (m_refresh) {
    m_refresh = false;
    if (provider)
      for (int i = 0; i < m_image.GetTileCount(); ++i) provider->UndisplayTile(dc, m_image.GetTile(i));
  }
  dc->BeginDraw();
  CDRect rect;
  GetDrawRect(&rect);
  CApplication* application = GetApplication();
  const bool matchMask = application && application->GetPreferenceValue(kMatchBackgroundKey, 0) == 1;
  dc->FillRect(&rect, matchMask ? dc->GetRealWhiteColor() : dc->GetThumbBgColor());
  if (provider && m_image.GetTileCount() > 0) {
    CImageTile* tile = m_image.GetTile(0);
    CDRect thumb;
    GetThumbImageRect(&thumb);
    m_image.SetForced8Bit(true);
    const bool filtered = !m_values.GetValues().empty() && m_imageFilter;
    if (filtered) {
      // Unloading first makes the filter start from freshly loaded pixels, not from the mask an
      // earlier paint left in the tile.
      tile->UnloadData();
      if (tile->LoadData()) {
        // The forced settings go into a list that lives for this one call.
        CValueDataList values = m_values;
        SetIfPresent(values, kMatteKey, 1);
        SetIfPresent(values, kAllMasksKey, 0);
        SetIfPresent(values, kFeatherKey, 0);
        m_imageFilter->DirectFilterTile(tile, &values, false);
      }
    }
    CDPointF position{static_cast<float>(thumb.left), static_cast<float>(thumb.top)};
    provider->DisplayTile(dc, tile, &position, 100.0, filtered, nullptr);
  }
  CGenericControl* parent = GetParent();
  CDColor frameColor = parent ? parent->GetBackgroundColor(dc) : dc->GetBackgroundColor();
  dc->Draw3DFrame(&rect, true, true, &frameColor);
  dc->EndDraw();
}

TARVELLO_NS_END
