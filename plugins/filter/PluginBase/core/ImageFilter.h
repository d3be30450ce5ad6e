// The tile scheduler, base of every product's image filter.
//
// Callers queue tiles, each with its own copy of the filter parameters. On the
// main thread the scheduler loads a tile from the host, starts one worker task
// that runs the product's OnFilter on the tile's private buffers, keeps at
// most the task limit of tasks running, collects finished tasks by polling
// their events, writes saved tiles back and keeps preview tiles in the
// filtered list. It runs synchronously (the final apply, sleeping between
// checks until a running task ends) or from a 10 ms main-loop timer while a
// dialog is open. Only OnFilter runs on worker tasks;
// all lists are touched on the main thread alone, so none needs a lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "core/MPServices.h"
#include "core/Timer.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

class CImage;
class CImageTile;
class CImageFilter;

// A listener told after each scheduler check that collected finished
// preview (unsaved) tiles.
class CImageFilterHandler {
 public:
  virtual ~CImageFilterHandler() = default;
  virtual void OnTileFiltered() = 0;
};

// One queued, running or filtered tile.
class CImageFilterEntry {
 public:
  CImageFilterEntry(CImageTile* tile, CImageFilter* filter, bool save);
  // Copies tile, filter, flags and parameters; never the event or the task.
  CImageFilterEntry(const CImageFilterEntry& other);
  CImageFilterEntry& operator=(const CImageFilterEntry&) = delete;

  virtual CImageTile* GetTile() { return m_Tile; }
  virtual void SetTile(CImageTile* tile) { m_Tile = tile; }
  virtual CImageFilter* GetFilter() { return m_Filter; }
  virtual void SetFilter(CImageFilter* filter) { m_Filter = filter; }
  virtual MPEventID GetEvent() { return m_Event; }
  virtual MPEventID* GetEventPtr() { return &m_Event; }
  virtual void SetEvent(MPEventID event) { m_Event = event; }
  // Waits for a running task and deletes the event.
  virtual ~CImageFilterEntry();
  // True once the task has signalled; polls the event without waiting.
  virtual bool IsFiltered();
  // Clears the filtered flag and forgets the event (without deleting it).
  virtual void ResetStatus();
  virtual CValueDataList* GetFilterParamValues() { return &m_Params; }

  bool IsSave() const { return m_Save; }
  void SetSave(bool save) { m_Save = save; }
  bool IsDiscard() const { return m_Discard; }
  void SetDiscard(bool discard) { m_Discard = discard; }

  // Waits at most `microseconds` for the task's signal; true once filtered.
  // A successful wait joins the task and deletes the event.
  bool WaitFiltered(int64_t microseconds);

  // The code of an exception that ended the task's OnFilter, 0 otherwise.
  // Written by the task before it signals, read after the signal was seen.
  int16_t GetFailure() const { return m_Failure; }
  void SetFailure(int16_t code) { m_Failure = code; }

  // Starts the worker task for this entry (ImageFilterThreadProc).
  void StartTask();

 private:
  void Collect();

  CImageTile* m_Tile;
  CImageFilter* m_Filter;
  MPEventID m_Event = nullptr;
  bool m_Filtered = false;
  bool m_Discard = false;
  bool m_Save;
  int16_t m_Failure = 0;
  CValueDataList m_Params;
  std::unique_ptr<MPTask> m_Task;
};

class CImageFilter : public CTimer {
 public:
  CImageFilter();
  ~CImageFilter() override;

  void OnTimer() override;
  // Sets the task limit; values below 1 count as 1.
  virtual void Init(int limit);
  // Drops every waiting and filtered entry; running ones are marked discard.
  virtual void Reset();
  virtual void AddFilterHandler(CImageFilterHandler* handler);
  virtual void RemoveFilterHandler(CImageFilterHandler* handler);
  // Copies the list (none: an empty copy) as the parameters of tiles queued
  // without their own list; the copy's identifier grows by 1 each time.
  virtual void SetFilterParam(CValueDataList* list);
  virtual bool HasFilterParam();
  virtual bool AddTile(CImageTile* tile, bool save, CValueDataList* list);
  virtual void RemoveTile(CImageTile* tile);
  virtual void RemoveOrWaitTile(CImageTile* tile);
  virtual bool IsTileProcessing(CImageTile* tile);
  virtual bool IsTileWaiting(CImageTile* tile);
  virtual bool IsTileFiltered(CImageTile* tile);
  virtual bool CheckForFilteredTiles(bool waitAll, CImage* image);
  virtual bool FilterNextTile(CImage* image);
  virtual void StartFilter(bool synchronous, CImage* image);
  virtual void StopFilter();
  // The next five scheduler checks do nothing.
  virtual void HaltFilter();
  virtual bool HasWaitingTiles(CImage* image);
  virtual bool IsProcessingTiles(CImage* image);
  virtual void NotifyTileFiltered();
  virtual void WaitForFinish() {}
  virtual int GetWaitingTilesCount(CImage* image);
  virtual int GetProcessingTilesCount(CImage* image);

  // The product's per-tile filter: runs on a worker task (or on the calling
  // thread from DirectFilterTile) and may use nothing shared but read-only
  // data.
  virtual void OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) = 0;
  // Main thread, before the next waiting entry's tile is loaded and its task
  // started: a product prepares the shared read-only data the task will
  // read. False keeps the entry waiting and starts nothing more in this
  // check; the product then prepares it once the running tasks have ended
  // (it must not answer false while no task runs). An exception stops the
  // filter with its code.
  virtual bool PrepareToStart(CImageFilterEntry* next) {
    (void)next;
    return true;
  }
  // Main thread: the preview view's mode (a fast preview filters a reduced
  // copy of the image below 100 %) and zoom, told each time before it queues
  // preview tiles. A product whose fast previews are filtered otherwise
  // keeps them for the tiles it starts next; the final apply never reads
  // them.
  virtual void SetPreviewMode(bool fastPreview, float zoom) {
    (void)fastPreview;
    (void)zoom;
  }
  // Main thread, after the tile was loaded and before its task starts.
  virtual void OnPreFilter(CImageFilterEntry* entry) { (void)entry; }
  // Main thread, when an entry leaves the processing list.
  virtual void OnPostFilter(CImageFilterEntry* entry) { (void)entry; }
  // Main thread, when no tile waits or runs any more.
  virtual void CleanUp() {}
  virtual void CleanUpEntry(CImageFilterEntry* entry) { (void)entry; }
  // Filters one already-loaded tile at once on the calling thread.
  virtual void DirectFilterTile(CImageTile* tile, CValueDataList* list, bool save);
  virtual void RegisterImage(CImage* image);
  virtual void UnregisterImage(CImage* image);
  virtual int GetRegisteredImagesCount();
  virtual CImage* GetRegisteredImage(int index);
  virtual void CheckForNextTile(CImage* image);

  int GetTaskLimit() const { return m_TaskLimit; }
  int GetHaltCounter() const { return m_HaltCounter; }
  bool IsFilterParamChanged() const { return m_ParamsChanged; }
  void SetFilterParamChanged(bool changed) { m_ParamsChanged = changed; }
  CValueDataList* GetFilterParam() { return &m_FilterParams; }

  // The first error that stopped the scheduler since the last ClearError:
  // the code of an exception in a load, a save, a worker task or a host
  // call; kMemFullErr for a load and kParamErr for a save that failed
  // without one. 0 when none.
  int16_t GetError() const { return m_Error; }
  void ClearError() { m_Error = 0; }
  void SetError(int16_t code);

  // Called by every worker task as its last action, after signalling its
  // entry; wakes the synchronous loop waiting for a task to end.
  void SignalTaskEnded();

 protected:
  // Whether a tile belongs to the image (any image when none is given).
  static bool TileOf(CImageTile* tile, CImage* image);

 private:
  bool SaveTile(CImageTile* tile);
  void DropProcessing(CImageFilterEntry* entry);
  void FailProcessing(CImageFilterEntry* entry, int16_t code);
  CImageFilterEntry* FindProcessing(CImageTile* tile);

  std::list<CImageFilterEntry> m_Waiting;
  std::list<CImageFilterEntry> m_Filtered;
  std::list<CImageFilterEntry*> m_Processing;
  int m_TaskLimit = 0;
  int m_HaltCounter = 0;
  bool m_ParamsChanged = false;
  std::list<CImageFilterHandler*> m_Handlers;
  std::vector<CImage*> m_Images;
  CValueDataList m_FilterParams;
  int16_t m_Error = 0;
  MPEvent m_TaskEnded;  // set by every task as it ends; outlives every task
  // While a timer tick runs: when it stops starting tiles.
  std::optional<std::chrono::steady_clock::time_point> m_DispatchUntil;
};

// The worker task procedure: runs the entry's OnFilter and signals the
// entry's event with 1, also when OnFilter failed.
int ImageFilterThreadProc(CImageFilterEntry* entry);

TARVELLO_NS_END
