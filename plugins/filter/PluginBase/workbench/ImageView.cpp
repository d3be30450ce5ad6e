/*
 * Shows the image before and after filtering, in one area or split in two, and feeds visible tiles
 * to the filter scheduler. Both sides exist at three scales, with a small mask image besides, and
 * zoom and preview mode choose the level in use. A parameter change marks the filtered images as
 * changed and queues tiles; OnTileFiltered follows the progress and asks for repaints. Painting
 * queues tiles that have come into view, picks the result, the quick mask or the unfiltered image,
 * and clears the marks of what it has shown. Panning, wheel and zoom change the origin and zoom
 * kept in m_geometry.
 */
#include "workbench/ImageView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwchar>

#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/Preferences.h"
#include "ui/MacControlDC.h"
#include "ui/Translator.h"
#include "workbench/FilterDialogHooks.h"
#include "workbench/ImageNavigator.h"
#include "workbench/ImageViewZoom.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kMaskMattePreference = 'prMm';
// The captions stay at full strength for the hold time, then lose at least 2 of the counter's 10
// steps per fade tick: 10, 8, 6, 4, 2, 0.
constexpr int kCaptionHoldMs = 1000;
constexpr int kCaptionFadeMs = 20;
constexpr int kCaptionCounterStart = 10;
// How long one scheduler tick may spend rendering finished tiles ahead.
constexpr int kRenderAheadMs = 12;

// The drawn bounds before anything was drawn.
CDRect EmptyBounds() { return MakeCDRect(30000, 30000, -30000, -30000); }

// EmptyBounds is inverted, so the first rectangle replaces it entirely: min(30000, 10) gives 10
// and max(-30000, 90) gives 90.
void AddToBounds(CDRect* bounds, const CDRect& r) {
  bounds->top = std::min(bounds->top, r.top);
  bounds->left = std::min(bounds->left, r.left);
  bounds->bottom = std::max(bounds->bottom, r.bottom);
  bounds->right = std::max(bounds->right, r.right);
}

CDRect Grown(const CDRect& r, int by) { return MakeCDRect(r.top - by, r.left - by, r.bottom + by, r.right + by); }

// Rectangles that do not meet give an inverted result, with an end before its start, rather than
// an empty one.
CDRect Intersection(const CDRect& a, const CDRect& b) {
  return MakeCDRect(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                    std::min(a.right, b.right));
}

}  // namespace

CImageView::CImageView(CGenericControl* parent, const UIChar* text)
    : CGenericButton(parent, text),
      m_panning(false),
      m_panInBefore(false),
      m_panStart{0, 0},
      m_waitingShown(false),
      m_lastPerc(0),
      m_forcedFast(false),
      m_afterShown(false),
      m_monitorChanged(false),
      m_titleCounter(0),
      m_navigator(nullptr),
      m_viewZoom(nullptr),
      m_imageFilter(nullptr),
      m_viewAvailable(false) {
  for (int i = 0; i < 7; ++i) AllImages(i)->SetForced8Bit(true);
  SetHeight(420);
}

CImageView::~CImageView() {
  StopTimer();
  if (m_imageFilter) {
    // No task may go on writing into a tile that is deleted below, and the
    // scheduler must not keep images or a listener that are gone.
    for (int i = 0; i < 7; ++i) {
      CImage* image = AllImages(i);
      for (int t = 0; t < image->GetTileCount(); ++t) m_imageFilter->RemoveOrWaitTile(image->GetTile(t));
      m_imageFilter->UnregisterImage(image);
    }
    m_imageFilter->RemoveFilterHandler(this);
  }
  ClearAllImages();
}

// The index must be 0 to 6 and is not checked. The mask comes last, so a loop to 6 covers just the
// before and after levels, and a loop to 7 takes in the mask too.
CImage* CImageView::AllImages(int index) {
  CImage* images[] = {&m_before100, &m_after100, &m_before50, &m_after50, &m_before25, &m_after25, &m_mask};
  return images[index];
}

// Takes over the control's current draw rectangle on each call, so a resize needs no handling of
// its own. Code that reads m_geometry directly gets the rectangle of the latest call.
CImageViewGeometry& CImageView::Geometry() {
  CDRect r;
  GetDrawRect(&r);
  m_geometry.SetDrawRect(r);
  return m_geometry;
}

// Null when the image has no provider or its provider does not cache tiles; the callers then skip
// their drawing.
CImageCacheableDataProvider* CImageView::Provider(CImage* image) {
  return image ? dynamic_cast<CImageCacheableDataProvider*>(image->GetDataProvider()) : nullptr;
}

int CImageView::GetShowMask() {
  CFilterDialogHooks* hooks = FilterDialogHooksOf(this);
  return hooks ? hooks->GetShowMask() : 0;
}

int CImageView::GetMaskMattePreference() {
  CApplication* app = GetApplication();
  return app ? app->GetPreferences()->GetPrefParam(kMaskMattePreference, 0) : 0;
}

bool CImageView::GetPopupMenuItemEnabled(int action) {
  CFilterDialogHooks* hooks = FilterDialogHooksOf(this);
  return hooks ? hooks->GetPreviewPopupMenuItemEnabled(action) : true;
}

bool CImageView::GetPopupMenuItemChecked(int action) {
  CFilterDialogHooks* hooks = FilterDialogHooksOf(this);
  return hooks ? hooks->GetPreviewPopupMenuItemChecked(action) : false;
}

CDColor CImageView::GetBackgroundColor(MacControlDC* dc) { return dc ? dc->GetShadowColor() : 0; }

// ---------------------------------------------------------------------------
// Images and levels

void CImageView::ClearAllImages() {
  for (int i = 0; i < 7; ++i) AllImages(i)->DeleteTiles();
}

void CImageView::SetImageInfo(int width, int height, int tileSize, int tilePadding, CImageDataProvider* provider) {
  // The scheduler has to let go of the old tiles before ClearAllImages deletes them, or a running
  // task would write into freed memory.
  if (m_imageFilter) {
    for (int i = 0; i < 7; ++i) {
      CImage* image = AllImages(i);
      for (int t = 0; t < image->GetTileCount(); ++t) m_imageFilter->RemoveOrWaitTile(image->GetTile(t));
    }
  }
  ClearAllImages();
  struct Level {
    CImage* image;
    float scale;
    int divisor;
  };
  const Level levels[] = {{&m_before100, 1.0f, 1}, {&m_after100, 1.0f, 1}, {&m_before50, 0.5f, 2},
                          {&m_after50, 0.5f, 2},   {&m_before25, 0.25f, 4}, {&m_after25, 0.25f, 4},
                          {&m_mask, 0.125f, 2}};
  for (const Level& level : levels) {
    level.image->SetSize(width, height);
    level.image->SetDataProvider(provider);
    level.image->SetScale(level.scale);
    // Integer division: a tile size of 512 with padding 6 becomes 256 and 3 at divisor 2, and 128
    // and 1 at divisor 4. The mask uses divisor 2 although its scale is 0.125.
    level.image->SetTileSize(tileSize / level.divisor, tilePadding / level.divisor);
    level.image->CreateTiles();
  }
  m_geometry.SetImageSize(width, height);
  CImageCacheableDataProvider* cache = dynamic_cast<CImageCacheableDataProvider*>(provider);
  // If the full-size result cannot be cached, IsFastPreviewMode stays true from here on while that
  // level is unavailable, and GetAfter follows the zoom to the reduced levels.
  if (!cache || !cache->CacheImage(&m_after100, false)) SetImage100Available(false);
  if (cache) {
    cache->CacheImage(&m_after50, false);
    cache->CacheImage(&m_after25, false);
    cache->CacheImage(&m_mask, false);
  }
}

CImage* CImageView::GetLevel(int percent, bool after) {
  switch (percent) {
    case 25: return after ? &m_after25 : &m_before25;
    case 50: return after ? &m_after50 : &m_before50;
    default: return after ? &m_after100 : &m_before100;
  }
}

CImage* CImageView::GetAfter() { return GetLevel(GetFilterScalePerc(true), true); }

CImage* CImageView::GetBefore() { return GetLevel(GetFilterScalePerc(true), false); }

// Any one of three reasons is enough: the caller asked for it, the full-size level is unavailable,
// or a mask is shown.
bool CImageView::IsFastPreviewMode() { return m_forcedFast || !IsImage100Available() || GetShowMask() != 0; }

// An accurate request outside fast mode gets the full-size level whatever the zoom. Otherwise the
// smallest level that need not be enlarged is taken, down to 25: zoom 60 uses 100, zoom 50 uses
// 50, and zoom 25 or less uses 25.
int CImageView::GetFilterScalePerc(bool accurate) {
  if (accurate && !IsFastPreviewMode()) return 100;
  const float zoom = GetZoom();
  if (zoom > 50.0f) return 100;
  if (zoom > 25.0f) return 50;
  return 25;
}

// The zoom still to be applied to the chosen level: zoom 40 drawn from the 50 percent level gives
// 80.
float CImageView::GetFilterScaleZoom(bool accurate) { return GetZoom() * 100.0f / GetFilterScalePerc(accurate); }

// ---------------------------------------------------------------------------
// Geometry

void CImageView::GetImageAreaRect(CDRect* rect) {
  if (rect) *rect = Geometry().GetImageAreaRect();
}

void CImageView::GetBeforeImageAreaRect(CDRect* rect) {
  if (rect) *rect = Geometry().GetBeforeImageAreaRect();
}

void CImageView::GetAfterImageAreaRect(CDRect* rect) {
  if (rect) *rect = Geometry().GetAfterImageAreaRect();
}

CDLongPoint CImageView::ViewToImagePoint(CDPoint* point, bool afterSide) {
  return point ? Geometry().ViewToImagePoint(*point, afterSide) : CDLongPoint{0, 0};
}

CDLongPoint CImageView::ImageToViewPoint(CDLongPoint* point, bool afterSide) {
  return point ? Geometry().ImageToViewPoint(*point, afterSide) : CDLongPoint{0, 0};
}

CDLongPoint CImageView::ViewToImageSize(CDLongPoint* size) {
  return size ? Geometry().ViewToImageSize(*size) : CDLongPoint{0, 0};
}

CDLongPoint CImageView::ImageToViewSize(CDLongPoint* size) {
  return size ? Geometry().ImageToViewSize(*size) : CDLongPoint{0, 0};
}

void CImageView::NormalizeOrigin() { Geometry().NormalizeOrigin(); }

// View pixels per pixel of the tile's own level.
static float TileScale(CImageView* view, CImageTile* tile, bool accurate, bool withMask) {
  float f = view->GetFilterScaleZoom(accurate) * 0.01f;
  CImage* image = tile->GetImage();
  // The mask has its own scale, so the level's share is exchanged for the mask's. At zoom 40 on
  // the 50 percent level f is 0.8; a mask scale of 0.125 multiplies it by 50 / 12.5 = 4, giving
  // 3.2, which is 0.4 / 0.125.
  if (withMask && image == view->GetMask())
    f *= static_cast<float>(view->GetFilterScalePerc(accurate)) / (image->GetScale() * 100.0f);
  return f;
}

CDPointF CImageView::GetAfterTilePosition(CImageTile* tile, bool accurate) {
  return Geometry().GetTilePosition(tile->GetOuterRect(), TileScale(this, tile, accurate, true), true);
}

CDPointF CImageView::GetBeforeTilePosition(CImageTile* tile, bool accurate) {
  return Geometry().GetTilePosition(tile->GetOuterRect(), TileScale(this, tile, accurate, false), false);
}

bool CImageView::IsTileVisible(CImageTile* tile, bool accurate) {
  return tile && Geometry().IsTileVisible(tile->GetOuterRect(), TileScale(this, tile, accurate, true));
}

// ---------------------------------------------------------------------------
// Zoom

void CImageView::ZoomTo(float zoom, CDPoint* point) {
  Geometry().ZoomTo(zoom, point);
  RedrawImageControls();
}

void CImageView::ZoomIn(CDPoint* point) { ZoomTo(CImageViewGeometry::NextZoomStep(GetZoom()), point); }

void CImageView::ZoomOut(CDPoint* point) { ZoomTo(CImageViewGeometry::PreviousZoomStep(GetZoom()), point); }

float CImageView::GetBestFitZoom() { return Geometry().GetBestFitZoom(); }

void CImageView::RedrawImageControls() {
  RedrawControl(true, false);
  // The navigator's red frame is computed from this view's origin and zoom, so it would be out of
  // date without its own repaint.
  if (m_navigator) m_navigator->RedrawControl(true, false);
  if (m_viewZoom) m_viewZoom->RedrawControl(true, false);
}

// ---------------------------------------------------------------------------
// Filtering

void CImageView::OnFilterParamChanged(CValueDataList* values, bool fastPreview, bool force) {
  if (!values) return;
  CValueDataList diff;
  // The comparison and wasEmpty both need the stored list, so they come before it is replaced.
  diff.Difference(&m_filterParams, values);
  m_forcedFast = fastPreview;
  const bool wasEmpty = m_filterParams.GetValues().empty();
  // The list may be the view's own (a forced restart); copy before storing.
  CValueDataList given = *values;
  // A forced call filters with the given list but does not store it, so the next call is still
  // compared with the earlier values.
  if (!force) m_filterParams = given;
  // Filtering restarts when a value differs, when a forced call finds stored values, or when an
  // unforced call finds none, even if the new list is empty too. An unforced call with the same
  // values ends here.
  const bool restart = !diff.GetValues().empty() || (force && !wasEmpty) || (!force && wasEmpty);
  if (!restart) return;

  // The levels not on screen are marked as well, because a later zoom can switch to one of them
  // and its old result would no longer fit the values.
  m_after100.SetFilterChanged(true);
  m_after50.SetFilterChanged(true);
  m_after25.SetFilterChanged(true);
  m_mask.SetFilterChanged(true);
  if (!m_imageFilter) return;
  CImage* after = GetAfter();
  // Tasks running with the old values must be off these tiles before SetFilterParam hands over the
  // new ones.
  for (int i = 0; i < after->GetTileCount(); ++i) m_imageFilter->RemoveOrWaitTile(after->GetTile(i));
  m_imageFilter->SetFilterParam(&given);
  m_imageFilter->SetPreviewMode(IsFastPreviewMode(), GetZoom());
  // With a mask shown the queueing is left to the repaint: ShowAfter adds the changed tiles itself
  // and can put up the quick mask meanwhile.
  if (GetShowMask() != 0) {
    RedrawControl(true, false);
  } else {
    for (int i = 0; i < after->GetTileCount(); ++i) {
      CImageTile* tile = after->GetTile(i);
      if (IsTileVisible(tile, true) && tile->IsFilterChanged()) m_imageFilter->AddTile(tile, false, nullptr);
    }
  }
  m_imageFilter->HaltFilter();
  m_imageFilter->StartFilter(false, nullptr);
}

// The share of visible tiles that are neither running nor waiting: with 8 visible and 3 pending,
// 300 / 8 is 37 in integers and the result is 63. With no visible tile it is -1, which callers
// must tell apart from 0.
int CImageView::GetFilteredPerc() {
  CImage* after = GetAfter();
  int visible = 0, pending = 0;
  for (int i = 0; i < after->GetTileCount(); ++i) {
    CImageTile* tile = after->GetTile(i);
    if (!IsTileVisible(tile, true)) continue;
    ++visible;
    if (m_imageFilter && (m_imageFilter->IsTileProcessing(tile) || m_imageFilter->IsTileWaiting(tile))) ++pending;
  }
  if (visible == 0) return -1;
  return std::min(100, 100 - pending * 100 / visible);
}

void CImageView::OnTileFiltered() {
  if (!m_imageFilter) return;
  CImage* after = GetAfter();
  CImageCacheableDataProvider* provider = Provider(after);
  bool finished = false;
  MacControlDC dc(this);
  // Finished tiles are rendered as they arrive, a few milliseconds' worth
  // at each tick, and shown with the others once every visible tile is
  // done: the last tile's paint then mostly swaps the images in.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRenderAheadMs);
  for (int i = 0; i < after->GetTileCount(); ++i) {
    CImageTile* tile = after->GetTile(i);
    if (!m_imageFilter->IsTileFiltered(tile)) continue;
    finished = true;
    // Hidden or unchanged tiles need no preparing. Past the deadline the loop only goes on looking
    // for finished tiles, and the rest are rendered at a later tick or in the paint itself.
    if (provider && tile->IsFilterChanged() && IsTileVisible(tile, true) &&
        std::chrono::steady_clock::now() < deadline) {
      CDPointF position = GetAfterTilePosition(tile, true);
      provider->PrepareDisplayTile(&dc, tile, &position, GetFilterScaleZoom(true));
    }
  }
  if (!finished) return;
  // While mask tiles are still in work, no repaint is asked for.
  if (m_imageFilter->HasWaitingTiles(&m_mask) || m_imageFilter->IsProcessingTiles(&m_mask)) return;
  const int p = GetFilteredPerc();
  // DrawWaitingBox stores the percentage it last showed, so repaints come in steps of at least 20:
  // after 20 the next is at 40 or above. Reaching 100 repaints regardless.
  if (p - m_lastPerc > 19 || p == 100) RedrawControl(true, true);
}

// ---------------------------------------------------------------------------
// Painting

void CImageView::OnDraw(MacControlDC* dc) {
  if (m_imageFilter) {
    // This runs at each paint, so RegisterImage has to accept an image it already holds. The after
    // levels are not registered; their tiles go in through AddTile.
    m_imageFilter->RegisterImage(&m_before100);
    m_imageFilter->RegisterImage(&m_before50);
    m_imageFilter->RegisterImage(&m_before25);
    m_imageFilter->RegisterImage(&m_mask);
  }
  if (m_monitorChanged) {
    // Bitmaps belong to one display.
    m_monitorChanged = false;
    // The restart comes after the flag is cleared because it may itself ask for a repaint. It
    // passes the view's own list, which is why OnFilterParamChanged takes a copy.
    OnFilterParamChanged(&m_filterParams, m_forcedFast, true);
    UndisplayAllTiles(dc);
  }
  dc->BeginDraw();
  const CDColor bg = dc->GetPreviewBgColor();
  CDRect rect;
  GetDrawRect(&rect);
  dc->FillRect(&rect, bg);
  CGenericControl* parent = GetParent();
  CDColor frameColor = parent ? parent->GetBackgroundColor(dc) : dc->GetBackgroundColor();
  CDRect frame = rect;
  dc->Draw3DFrame(&frame, true, true, &frameColor);
  CImageViewGeometry& geometry = Geometry();
  CDRect area = geometry.GetImageAreaRect();
  dc->SetClipRect(&area);

  // A drag begun outside the before area shows the unfiltered image there until the button is
  // released; one begun in the before area keeps the filtered result in view.
  const bool filtered = (!m_panning || m_panInBefore) && m_imageFilter && m_imageFilter->HasFilterParam();
  if (m_viewAvailable) {
    // The origin is brought into range before any tile position is computed from it; geometry
    // refers to the same object, so it sees the corrected value.
    NormalizeOrigin();
    const CDLongPoint origin = geometry.GetOrigin();
    if (origin.h > 0 || origin.v > 0) dc->FillRect(&area, bg);
    ShowAfter(dc, !filtered);
    if (geometry.GetSplitMode() != SPLIT_FULL_WINDOW) {
      ShowBefore(dc);
      const CDRect b = geometry.GetBeforeImageAreaRect();
      const CDColor dark = dc->Darken3DColor(bg), light = dc->Lighten3DColor(bg);
      if (geometry.GetSplitMode() == SPLIT_HORIZONTAL) {
        // A dark and a light line form a groove just past the before area: with b.bottom at 200
        // they lie on rows 201 and 202.
        for (int i = 0; i < 2; ++i) {
          CDPoint from = MakeCDPoint(b.bottom + 1 + i, b.left), to = MakeCDPoint(b.bottom + 1 + i, b.right - 1);
          dc->DrawLine(&from, &to, i == 0 ? dark : light);
        }
      } else {
        for (int i = 0; i < 2; ++i) {
          CDPoint from = MakeCDPoint(b.top, b.right + 1 + i), to = MakeCDPoint(b.bottom - 1, b.right + 1 + i);
          dc->DrawLine(&from, &to, i == 0 ? dark : light);
        }
      }
    }
    DrawWaitingBox(dc);
    DrawAreaTitle(dc);
    // Cleared after ShowAfter, which reads this mark to drop the bitmaps of hidden tiles. The
    // other levels keep their marks until one of them is the level shown.
    GetAfter()->SetFilterChanged(false);
  }
  dc->EndDraw();
}

void CImageView::DrawTiles(MacControlDC* dc, CImage* image, bool afterArea, float zoom, CDRect* bounds, bool result,
                           bool idle) {
  CImageCacheableDataProvider* provider = Provider(image);
  if (!provider) return;
  for (int i = 0; i < image->GetTileCount(); ++i) {
    CImageTile* tile = image->GetTile(i);
    if (!IsTileVisible(tile, true)) continue;
    CDPointF position = afterArea ? GetAfterTilePosition(tile, true) : GetBeforeTilePosition(tile, true);
    // A tile counts as finally shown only when results are being drawn and the scheduler is idle.
    // Only then is it taken off the scheduler and its mark cleared; otherwise the mark stays for a
    // later paint.
    const bool done = result && idle;
    if (done && m_imageFilter) m_imageFilter->RemoveTile(tile);
    CDRect out = MakeCDRect(0, 0, 0, 0);
    // The mark is read here and cleared below; the other order would hide from DisplayTile that
    // the tile has new data.
    provider->DisplayTile(dc, tile, &position, zoom, done && tile->IsFilterChanged(), &out);
    // Without the full-size level only the reduced levels keep bitmaps.
    if (!IsImage100Available() && image != &m_mask) provider->UndisplayTile(dc, tile);
    AddToBounds(bounds, out);
    if (done) tile->SetFilterChanged(false);
  }
}

// Frames what was drawn: the bounds grown by one pixel and kept within the
// area grown by one, drawn inside the image area.
void CImageView::FrameBounds(MacControlDC* dc, CDRect* bounds, const CDRect& area, bool draw) {
  // Inverted bounds mean that no tile was drawn, so there is nothing to frame.
  if (bounds->top > bounds->bottom || bounds->left > bounds->right) return;
  // For bounds 10 to 50 and an area 0 to 40 the line runs from 9 to 41: an image that reaches past
  // the area gets its edge one pixel outside it.
  CDRect frame = Intersection(Grown(*bounds, 1), Grown(area, 1));
  if (!draw) return;
  dc->BeginDraw();
  CDRect imageArea = Geometry().GetImageAreaRect();
  dc->SetClipRect(&imageArea);
  dc->DrawRect(&frame, dc->GetBlackColor());
  dc->EndDraw();
}

void CImageView::ShowAfter(MacControlDC* dc, bool unfiltered) {
  const CDRect afterArea = Geometry().GetAfterImageAreaRect();
  CDRect bounds = EmptyBounds();
  const int mask = GetShowMask();
  const int matte = GetMaskMattePreference();
  dc->BeginDraw();
  CDRect clip = afterArea;
  dc->SetClipRect(&clip);
  if (mask != 0 && matte == 1) {
    CDRect a = afterArea;
    dc->FillRect(&a, mask == 2 ? dc->GetBlackColor() : mask == 1 ? dc->GetRealWhiteColor() : dc->GetThemeColor(0));
  }
  // From here on the area gets one of three contents: the quick mask, the filtered result, or the
  // unfiltered image when neither can be shown.
  bool drawUnfiltered = unfiltered;
  if (!unfiltered && m_imageFilter) {
    m_imageFilter->SetPreviewMode(IsFastPreviewMode(), GetZoom());
    CImage* after = GetAfter();
    const bool maskChanged = IsMaskChanged();
    bool queued = false;
    for (int i = 0; i < after->GetTileCount(); ++i) {
      CImageTile* tile = after->GetTile(i);
      // OnFilterParamChanged queues just the tiles visible at that moment; those scrolled into
      // view later are added here. A tile stays marked until its result is shown, so AddTile may
      // get the same tile at several paints.
      if (!IsTileVisible(tile, true) || !tile->IsFilterChanged()) continue;
      m_imageFilter->AddTile(tile, false, nullptr);
      queued = true;
      if (maskChanged) m_afterShown = false;
    }
    // Asked after the queueing, so that tiles added just now already count as waiting.
    const bool idle = !m_imageFilter->IsProcessingTiles(after) && !m_imageFilter->HasWaitingTiles(after);
    CImageCacheableDataProvider* provider = Provider(after);
    // Ready means that each visible tile has something to display, which may still be the previous
    // result; with no visible tile it stays true.
    bool ready = true;
    for (int i = 0; i < after->GetTileCount() && ready; ++i) {
      CImageTile* tile = after->GetTile(i);
      if (IsTileVisible(tile, true)) ready = provider && provider->CanDisplayTile(tile);
    }
    bool maskShown = false;
    bool decided = false;
    if (mask != 0 && !idle) {
      // A changed mask is filtered on the spot and shown while the real result is in work. An
      // unchanged one is shown again only until the result has appeared once, so the picture does
      // not fall back from result to quick mask.
      if (maskChanged) {
        FilterFastMaskImage(dc);
        DisplayFastMaskImage(dc, &bounds);
        maskShown = decided = true;
      } else {
        bool maskReady = true;
        CImageCacheableDataProvider* maskProvider = Provider(&m_mask);
        for (int i = 0; i < m_mask.GetTileCount() && maskReady; ++i) {
          CImageTile* tile = m_mask.GetTile(i);
          if (IsTileVisible(tile, true)) maskReady = maskProvider && maskProvider->CanDisplayTile(tile);
        }
        if (maskReady && !m_afterShown) {
          DisplayFastMaskImage(dc, &bounds);
          maskShown = decided = true;
        }
      }
    }
    if (!decided) {
      // An idle scheduler is reason enough to draw the result, since waiting longer would bring no
      // further tiles.
      if (ready || idle) {
        DisplayAfterImage(dc, &bounds, idle);
        m_afterShown = true;
      } else {
        drawUnfiltered = true;
      }
    }
    UndisplayNotVisibleTiles(dc, queued);
    if (maskShown) m_imageFilter->HaltFilter();
    m_imageFilter->StartFilter(false, nullptr);
  }
  if (drawUnfiltered) DisplayBeforeImage(dc, &bounds);
  dc->EndDraw();
  FrameBounds(dc, &bounds, afterArea, !(mask != 0 && matte != 0));
}

void CImageView::ShowBefore(MacControlDC* dc) {
  const CDRect beforeArea = Geometry().GetBeforeImageAreaRect();
  CDRect bounds = EmptyBounds();
  dc->BeginDraw();
  CDRect clip = beforeArea;
  dc->SetClipRect(&clip);
  // Both flags are false, so the scheduler's queue and the tiles' change marks are left alone.
  DrawTiles(dc, GetBefore(), false, GetFilterScaleZoom(true), &bounds, false, false);
  dc->EndDraw();
  FrameBounds(dc, &bounds, beforeArea, true);
}

void CImageView::DisplayAfterImage(MacControlDC* dc, CDRect* bounds, bool idle) {
  DrawTiles(dc, GetAfter(), true, GetFilterScaleZoom(true), bounds, true, idle);
}

void CImageView::DisplayBeforeImage(MacControlDC* dc, CDRect* bounds) {
  DrawTiles(dc, GetBefore(), true, GetFilterScaleZoom(true), bounds, false, false);
}

void CImageView::UndisplayNotVisibleTiles(MacControlDC* dc, bool queued) {
  CImage* after = GetAfter();
  CImageCacheableDataProvider* provider = Provider(after);
  if (!provider) return;
  const bool changed = after->IsFilterChanged();
  // Hidden tiles with outdated bitmaps give them up. Visible ones keep theirs, so the previous
  // result can stay on screen until the new one is complete.
  if (changed || queued) {
    for (int i = 0; i < after->GetTileCount(); ++i) {
      CImageTile* tile = after->GetTile(i);
      if (IsTileVisible(tile, true)) continue;
      if (changed || tile->IsFilterChanged()) provider->UndisplayTile(dc, tile);
    }
  }
  for (CImage* level : {&m_after100, &m_after50, &m_after25}) {
    if (level == after || !level->IsFilterChanged()) continue;
    for (int i = 0; i < level->GetTileCount(); ++i) provider->UndisplayTile(dc, level->GetTile(i));
  }
}

void CImageView::UndisplayAllTiles(MacControlDC* dc) {
  // The loop stops before the mask, whose bitmaps are dropped by FilterFastMaskImage when it
  // filters them anew.
  for (int i = 0; i < 6; ++i) {
    CImage* image = AllImages(i);
    CImageCacheableDataProvider* provider = Provider(image);
    if (!provider) continue;
    for (int t = 0; t < image->GetTileCount(); ++t) provider->UndisplayTile(dc, image->GetTile(t));
  }
}

void CImageView::FilterFastMaskImage(MacControlDC* dc) {
  CImageCacheableDataProvider* provider = Provider(&m_mask);
  if (!provider || !m_imageFilter) return;
  for (int i = 0; i < m_mask.GetTileCount(); ++i) {
    CImageTile* tile = m_mask.GetTile(i);
    // A hidden tile just loses its old bitmap and keeps its mark, so it is filtered once it is
    // visible.
    if (!IsTileVisible(tile, true)) {
      if (m_mask.IsFilterChanged()) provider->UndisplayTile(dc, tile);
      continue;
    }
    if (!tile->IsFilterChanged()) continue;
    provider->UndisplayTile(dc, tile);
    tile->UnloadData();
    // A tile that fails to load keeps its mark too, and the next call tries it again.
    if (!tile->LoadData()) continue;
    m_imageFilter->DirectFilterTile(tile, nullptr, false);
    tile->SetFilterChanged(false);
  }
}

void CImageView::DisplayFastMaskImage(MacControlDC* dc, CDRect* bounds) {
  // The level's percentage cancels out and leaves the zoom divided by the mask's scale: zoom 100
  // at scale 0.125 gives 800.
  const float zoom = GetFilterScaleZoom(true) * GetFilterScalePerc(true) / (m_mask.GetScale() * 100.0f);
  DrawTiles(dc, &m_mask, true, zoom, bounds, false, false);
}

void CImageView::DrawWaitingBox(MacControlDC* dc) {
  CImage* after = GetAfter();
  if (!m_imageFilter || (!m_imageFilter->IsProcessingTiles(after) && !m_imageFilter->HasWaitingTiles(after))) {
    m_waitingShown = false;
    // With -1 stored, the next run's first repaint comes at 19 percent or more.
    m_lastPerc = -1;
    return;
  }
  CDRect area = Geometry().GetImageAreaRect();
  dc->BeginDraw();
  dc->SetClipRect(&area);
  const int p = GetFilteredPerc();
  // The box is not opened for work that is practically done, but once open it stays until the
  // scheduler has finished with this level.
  if (!m_waitingShown && p > 99) {
    m_waitingShown = false;
    m_lastPerc = -1;
    dc->EndDraw();
    return;
  }
  m_lastPerc = p;
  const int left = area.left + (area.right - area.left - 100) / 2;
  CDRect box = MakeCDRect(area.bottom - 150, left, area.bottom - 100, left + 100);
  dc->FillRect(&box, dc->GetBlackColor(), 128);
  // With no visible tile p is -1 and the box is drawn without a number.
  if (p >= 0) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", p);
    dc->DrawTextAlign(text, 3, &box, dc->GetRealWhiteColor(), TEXT_ALIGN_CENTER, false, 0, false, 0);
  }
  m_waitingShown = true;
  dc->EndDraw();
}

void CImageView::DrawAreaTitle(MacControlDC* dc) {
  // The call to Geometry() also refreshes the draw rectangle, on which the direct reads of
  // m_geometry below depend.
  if (Geometry().GetSplitMode() == SPLIT_FULL_WINDOW || m_titleCounter == 0) return;
  const CDRect areas[] = {m_geometry.GetBeforeImageAreaRect(), m_geometry.GetAfterImageAreaRect()};
  const wchar_t* captions[] = {TRANSLATOR::_Before, TRANSLATOR::_After};
  for (int i = 0; i < 2; ++i) {
    const CDRect& a = areas[i];
    const int left = a.left + (a.right - a.left - 70) / 2;
    CDRect box = MakeCDRect(a.top + 10, left, a.top + 35, left + 70);
    // The box fades with the counter: 10 gives an opacity of 128, 6 gives 76. The caption's text
    // keeps its full colour.
    dc->FillRect(&box, dc->GetBlackColor(), m_titleCounter * 128 / 10);
    dc->DrawTextAlign(captions[i], 9, &box, dc->GetRealWhiteColor(), TEXT_ALIGN_CENTER, false, 0, false, 0);
  }
}

// ---------------------------------------------------------------------------
// Split modes and captions

void CImageView::SetSplitMode(int mode) {
  m_geometry.SetSplitMode(mode);
  // A timer still running from a split mode is not stopped here; OnTimer stops it at its next
  // tick.
  if (mode == SPLIT_FULL_WINDOW) return;
  m_titleCounter = kCaptionCounterStart;
  StartTimer(kCaptionHoldMs);
}

void CImageView::OnTimer() {
  if (m_geometry.GetSplitMode() == SPLIT_FULL_WINDOW) {
    StopTimer();
    return;
  }
  // The counter has its start value only at the first tick, which ends the hold and changes to the
  // short interval.
  if (m_titleCounter == kCaptionCounterStart) {
    StopTimer();
    StartTimer(kCaptionFadeMs);
  }
  if (m_titleCounter == 0) {
    StopTimer();
    return;
  }
  m_titleCounter -= 2;
  const bool fast = IsFastPreviewMode();
  // In accurate mode low zooms fade in fewer repaints of the full-size level: at zoom 40 the
  // counter goes 10, 7, 4, 1, 0, and at zoom 20 it goes 10, 6, 2, 0.
  if (!fast && GetZoom() < 50.0f) m_titleCounter -= 1;
  if (!fast && GetZoom() < 25.0f) m_titleCounter -= 1;
  if (m_titleCounter < 0) m_titleCounter = 0;
  if (m_titleCounter == 0) StopTimer();
  // The repaint is also needed at 0, since it is what removes the captions.
  RedrawControl(true, false);
}

// ---------------------------------------------------------------------------
// Mouse, wheel and keys

void CImageView::OnMouseDown(CDPoint* point) {
  if (!point) return;
  if (IsZoomInMode()) {
    ZoomIn(point);
  } else if (IsZoomOutMode()) {
    ZoomOut(point);
  } else {
    m_panning = true;
    const CDLongPoint origin = GetOrigin();
    // The pointer's distance from the origin, which stays fixed during the drag: origin -300 with
    // the pointer at 50 stores 350, and moving to 70 then sets the origin to -280.
    m_panStart = CDLongPoint{point->v - origin.v, point->h - origin.h};
    CDRect before = Geometry().GetBeforeImageAreaRect();
    m_panInBefore = m_geometry.GetSplitMode() > 0 && RectContainsInclusive(before, *point);
  }
  RedrawImageControls();
  OnSetCursor(point);
}

void CImageView::OnMouseTrack(CDPoint* point) {
  if (!point) return;
  if (m_panning) {
    SetOrigin(CDLongPoint{point->v - m_panStart.v, point->h - m_panStart.h});
    // Only the origin is limited, not m_panStart, so after a pull past the edge the image moves
    // again once the pointer is back within range.
    NormalizeOrigin();
    RedrawImageControls();
  }
  OnSetCursor(point);
}

void CImageView::OnMouseUp(CDPoint* point) {
  // Both flags are cleared before the repaint, which reads them to decide whether the filtered
  // result is shown again.
  m_panning = false;
  m_panInBefore = false;
  OnSetCursor(point);
  RedrawImageControls();
}

void CImageView::OnMouseWheel(CDPoint* point, int delta) {
  const float zoomBefore = GetZoom();
  const CDLongPoint originBefore = GetOrigin();
  if (IsAltPressed()) {
    // The two factors are inverses, so a turn up and a turn down lead back to about the same zoom.
    // The geometry is called directly, leaving the repaint to the comparison at the end.
    if (delta > 0) Geometry().ZoomTo(GetZoom() * 1.2f, point);
    if (delta < 0) Geometry().ZoomTo(GetZoom() * 0.8333333f, point);
  } else {
    CDLongPoint origin = GetOrigin();
    // A reference into the local copy: one axis is changed and the other is written back as it
    // was.
    int32_t& axis = IsCtrlPressed() ? origin.h : origin.v;
    // The step grows with the zoom, so a turn covers the same stretch of image: delta 3 moves 30
    // view pixels at zoom 100 and 15 at zoom 50.
    axis = static_cast<int32_t>(std::trunc(axis + static_cast<double>(GetZoom()) * delta * 0.1));
    SetOrigin(origin);
    NormalizeOrigin();
  }
  // At the image's edge NormalizeOrigin can undo the whole step, and then nothing is repainted.
  if (GetZoom() != zoomBefore || GetOrigin() != originBefore) RedrawImageControls();
}

void CImageView::OnMouseHWheel(CDPoint*, int delta) {
  const CDLongPoint originBefore = GetOrigin();
  CDLongPoint origin = originBefore;
  // The reverse of OnMouseWheel: Ctrl turns the horizontal wheel to the vertical axis.
  int32_t& axis = IsCtrlPressed() ? origin.v : origin.h;
  axis = static_cast<int32_t>(std::trunc(axis + static_cast<double>(GetZoom()) * delta * 0.1));
  SetOrigin(origin);
  NormalizeOrigin();
  if (GetOrigin() != originBefore) RedrawImageControls();
}

bool CImageView::OnKeyDown(int) {
  // OnSetCursor ignores its point, so null will do here.
  if (IsMouseOver()) OnSetCursor(nullptr);
  return false;
}

bool CImageView::OnKeyUp(int) {
  if (IsMouseOver()) OnSetCursor(nullptr);
  return false;
}

bool CImageView::OnSetCursor(CDPoint*) {
  // Tracking is tested before the zoom modes, so the drag cursor stays for the whole drag even if
  // a zoom mode becomes active.
  if (IsTracking())
    SetDragCursor();
  else if (IsZoomInMode())
    SetZoomInCursor();
  else if (IsZoomOutMode())
    SetZoomOutCursor();
  else
    SetPanCursor();
  return true;
}

TARVELLO_NS_END
