// CImageView: the live preview of the filter dialog.
//
// It shows the host image at 10 % to 800 %, either whole (the filtered
// result) or split in two halves with the unfiltered image in the first and
// the result in the second. The image is kept as a pyramid of three levels
// (100 %, 50 %, 25 %) cut into padded tiles, plus a 12.5 % level for the mask
// display of product views; only the visible tiles of the current level
// whose result is stale are queued with the tile scheduler. While they are
// filtered the previous result stays on screen under a progress box, and
// when the last visible tile is done one paint replaces every changed tile.
//
// All of it runs on the main thread: painting, mouse and keys, the caption
// timer and OnTileFiltered, which the scheduler calls from its own timer.
// The view touches a tile's flags and bitmap only when no task runs on it.
#pragma once

#include "core/Image.h"
#include "core/ImageFilter.h"
#include "core/Timer.h"
#include "core/ValueList.h"
#include "ui/GenericButton.h"
#include "workbench/ImageViewGeometry.h"

TARVELLO_NS_BEGIN

class CImageCacheableDataProvider;
class CImageDataProvider;
class CImageNavigator;
class CImageViewZoom;

class CImageView : public CGenericButton, public CImageFilterHandler, public CTimer {
 public:
  CImageView(CGenericControl* parent, const UIChar* text);
  // Withdraws every tile from the scheduler (waiting for a task still on
  // one), unregisters the images and stops listening to the scheduler.
  ~CImageView() override;

  void SetDrawRectOffset(CDPoint offset) override { m_drawRectOffset = offset; }
  bool GetPopupMenuItemEnabled(int action) override;
  bool GetPopupMenuItemChecked(int action) override;
  CDColor GetBackgroundColor(MacControlDC* dc) override;
  bool CanHaveFocus() override { return true; }
  void OnMouseMove(CDPoint*) override {}
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnMouseLeave() override {}
  void OnMouseEnter() override {}
  void OnClicked(CDPoint*) override {}
  void OnMouseWheel(CDPoint* point, int delta) override;
  void OnMouseHWheel(CDPoint* point, int delta) override;
  bool OnKeyDown(int key) override;
  bool OnKeyUp(int key) override;
  bool OnSetCursor(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;
  void OnMonitorChanged() override { m_monitorChanged = true; }
  bool IsColorManaged() override { return true; }
  // The Before/After captions fade.
  void OnTimer() override;
  // A tick of the scheduler finished tiles: a repaint every 20 points of
  // progress and at completion.
  void OnTileFiltered() override;

  virtual int GetSplitMode() { return m_geometry.GetSplitMode(); }
  // A split mode shows the captions: one second, then they fade.
  virtual void SetSplitMode(int mode);
  virtual CDLongPoint GetOrigin() { return m_geometry.GetOrigin(); }
  virtual void SetOrigin(CDLongPoint origin) { m_geometry.SetOrigin(origin); }
  // The zoom every computation uses (at most 50 without the 100 % level).
  virtual float GetZoom() { return m_geometry.GetZoom(); }
  // Stores only.
  virtual void SetZoom(float zoom) { m_geometry.SetZoom(zoom); }
  virtual CImageNavigator* GetNavigator() { return m_navigator; }
  virtual void SetNavigator(CImageNavigator* navigator) { m_navigator = navigator; }
  // The zoom bar under the view (not owned).
  virtual CImageViewZoom* GetViewZoom() { return m_viewZoom; }
  virtual void SetViewZoom(CImageViewZoom* zoom) { m_viewZoom = zoom; }
  virtual CImageFilter* GetImageFilter() { return m_imageFilter; }
  virtual void SetImageFilter(CImageFilter* filter) { m_imageFilter = filter; }
  virtual bool IsImage100Available() { return m_geometry.IsImage100Available(); }
  virtual void SetImage100Available(bool available) { m_geometry.SetImage100Available(available); }
  virtual bool IsViewAvailable() { return m_viewAvailable; }
  virtual void SetViewAvailable(bool available) { m_viewAvailable = available; }
  virtual void DrawWaitingBox(MacControlDC* dc);
  virtual void DrawAreaTitle(MacControlDC* dc);
  // The share of the visible tiles of the current level that is done, in
  // percent; -1 when none is visible.
  virtual int GetFilteredPerc();
  // The result and the unfiltered image of the current level.
  virtual CImage* GetAfter();
  virtual CImage* GetBefore();
  virtual CImage* GetMask() { return &m_mask; }
  // Command, Option and the space bar held.
  virtual bool IsZoomInMode() { return IsCtrlPressed(); }
  virtual bool IsZoomOutMode() { return IsAltPressed(); }
  virtual bool IsTempPanMode() { return IsKeyPressed(KEY_SPACE); }
  virtual bool IsPanning() { return m_panning; }
  // A product view whose mask changed since it was last drawn.
  virtual bool IsMaskChanged() { return false; }
  virtual bool IsTileVisible(CImageTile* tile, bool accurate);
  virtual CDPointF GetBeforeTilePosition(CImageTile* tile, bool accurate);
  virtual CDPointF GetAfterTilePosition(CImageTile* tile, bool accurate);
  virtual void GetImageAreaRect(CDRect* rect);
  virtual void GetBeforeImageAreaRect(CDRect* rect);
  virtual void GetAfterImageAreaRect(CDRect* rect);
  virtual CDLongPoint ViewToImagePoint(CDPoint* point, bool afterSide);
  virtual CDLongPoint ImageToViewPoint(CDLongPoint* point, bool afterSide);
  virtual CDLongPoint ViewToImageSize(CDLongPoint* size);
  virtual CDLongPoint ImageToViewSize(CDLongPoint* size);
  // Redraws the view, then the navigator and the zoom bar.
  virtual void RedrawImageControls();
  virtual void ClearAllImages();
  // The geometry of the host image (the 8-bit full-size copy the data
  // provider caches has tiles of 600 with 92 pixels of padding), shared by
  // all levels; caches the reduced levels.
  virtual void SetImageInfo(int width, int height, int tileSize, int tilePadding, CImageDataProvider* provider);
  // The dialog's values after a change: restarts filtering when they
  // differ from the values the view last queued with.
  virtual void OnFilterParamChanged(CValueDataList* values, bool fastPreview, bool force);
  // The level filtered for the preview (100, 50 or 25) and the zoom
  // relative to that level's own pixels.
  virtual int GetFilterScalePerc(bool accurate);
  virtual float GetFilterScaleZoom(bool accurate);
  virtual void UndisplayNotVisibleTiles(MacControlDC* dc, bool queued);
  virtual void UndisplayAllTiles(MacControlDC* dc);
  virtual bool IsFastPreviewMode();

  void ZoomIn(CDPoint* point);
  void ZoomOut(CDPoint* point);
  // Zooms (10..800) around the view point, or the before area's centre.
  void ZoomTo(float zoom, CDPoint* point);
  float GetBestFitZoom();
  void NormalizeOrigin();
  void ShowAfter(MacControlDC* dc, bool unfiltered);
  void ShowBefore(MacControlDC* dc);
  void DisplayAfterImage(MacControlDC* dc, CDRect* bounds, bool idle);
  void DisplayBeforeImage(MacControlDC* dc, CDRect* bounds);
  void FilterFastMaskImage(MacControlDC* dc);
  void DisplayFastMaskImage(MacControlDC* dc, CDRect* bounds);

  // Display-free state for tests and the benchmark.
  CValueDataList* GetFilterParams() { return &m_filterParams; }
  CValueDataList* GetMaskParams() { return &m_maskParams; }
  bool IsWaitingShown() const { return m_waitingShown; }
  int GetLastPerc() const { return m_lastPerc; }
  int GetTitleCounter() const { return m_titleCounter; }
  CImage* GetLevel(int percent, bool after);
  // The geometry, brought up to date with the control's drawing rectangle.
  CImageViewGeometry& Geometry();

 protected:
  CImageCacheableDataProvider* Provider(CImage* image);
  int GetShowMask();
  // The preference 'prMm' of the application (the mask's matte); 0 when it
  // has none.
  int GetMaskMattePreference();

  bool m_panning;
  bool m_panInBefore;
  CDLongPoint m_panStart;
  CImage m_before100, m_after100;
  CImage m_before50, m_after50;
  CImage m_before25, m_after25;
  CImage m_mask;
  bool m_waitingShown;
  int32_t m_lastPerc;
  bool m_forcedFast;
  CValueDataList m_filterParams;
  CValueDataList m_maskParams;
  bool m_afterShown;
  bool m_monitorChanged;
  int32_t m_titleCounter;
  CImageNavigator* m_navigator;
  CImageViewZoom* m_viewZoom;
  CImageFilter* m_imageFilter;
  bool m_viewAvailable;
  CImageViewGeometry m_geometry;  // zoom, origin, split mode, areas

 private:
  CImage* AllImages(int index);
  // Draws every visible tile of an image where it falls, at a zoom of the
  // image's own pixels; the result's tiles (result) are taken out of the
  // scheduler and shown anew when the level is idle.
  void DrawTiles(MacControlDC* dc, CImage* image, bool afterArea, float zoom, CDRect* bounds, bool result, bool idle);
  void FrameBounds(MacControlDC* dc, CDRect* bounds, const CDRect& area, bool draw);
};

TARVELLO_NS_END
