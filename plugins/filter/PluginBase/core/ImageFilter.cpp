/*
 * Schedules tiles for filtering on worker tasks and collects the results. AddTile puts an entry in
 * the waiting list, FilterNextTile loads the tile and starts its task in the processing list, and
 * CheckForFilteredTiles joins ended tasks and either saves the tile or moves its entry to the
 * filtered list. CheckForNextTile drives one round of this, called from the timer or from the loop
 * of a synchronous StartFilter. The lists have no lock, so tasks must leave them alone and report
 * through events and the entry's failure code. The first error is kept, and a failed entry stops
 * the whole run.
 */
#include "core/ImageFilter.h"

#include <algorithm>
#include <chrono>

#include "core/HostResult.h"
#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImageTile.h"
#include "core/Value.h"

TARVELLO_NS_BEGIN

namespace {
constexpr int kTimerInterval = 10;  // ms between asynchronous scheduler checks
constexpr int kPollWait = 10;       // µs per round of the polling loops
constexpr int kTaskWait = 10000;    // µs the synchronous loop waits for a task at most
// Rounds of CheckForNextTile that HaltFilter suspends, both starting and collecting: at the 10 ms
// timer interval, 5 of them hold the scheduler for about 50 ms while running tasks go on.
constexpr int kHaltTicks = 5;
// A timer tick stops starting tiles after this long (once one has started):
// loading a tile and preparing its buffers can take milliseconds each, and
// a tick that started a whole batch held the main loop for tens of them.
constexpr auto kTickDispatchBudget = std::chrono::milliseconds(8);
}  // namespace

// ---------------------------------------------------------------------------
// CImageFilterEntry

CImageFilterEntry::CImageFilterEntry(CImageTile* tile, CImageFilter* filter, bool save)
    : m_Tile(tile), m_Filter(filter), m_Save(save) {}

// The event and the task stay with the original: a shared event would be deleted twice, and a task
// belongs to the entry it was started for. A copy therefore begins without either.
CImageFilterEntry::CImageFilterEntry(const CImageFilterEntry& other)
    : m_Tile(other.m_Tile),
      m_Filter(other.m_Filter),
      m_Filtered(other.m_Filtered),
      m_Discard(other.m_Discard),
      m_Save(other.m_Save),
      m_Failure(other.m_Failure),
      m_Params(other.m_Params) {}

CImageFilterEntry::~CImageFilterEntry() {
  m_Task.reset();  // joins a task that is still running
  if (m_Event) {
    MPDeleteEvent(m_Event);
    m_Event = nullptr;
  }
}

// The event is set before the thread procedure has returned, so the join is needed before the
// entry may be read for its failure or deleted.
void CImageFilterEntry::Collect() {
  m_Filtered = true;
  if (m_Task) m_Task->Join();
  m_Task.reset();
  MPDeleteEvent(m_Event);
  m_Event = nullptr;
}

// A wait of 0 only polls. Without an event it returns at once, so a loop around it has to test
// GetEvent as well, as RemoveOrWaitTile does.
bool CImageFilterEntry::WaitFiltered(int64_t microseconds) {
  if (!m_Filtered && m_Event && MPWaitForSingleEvent(m_Event, microseconds)) Collect();
  return m_Filtered;
}

bool CImageFilterEntry::IsFiltered() { return WaitFiltered(0); }

void CImageFilterEntry::ResetStatus() {
  m_Filtered = false;
  m_Event = nullptr;
}

void CImageFilterEntry::StartTask() {
  m_Task = std::make_unique<MPTask>([this] { ImageFilterThreadProc(this); });
}

int ImageFilterThreadProc(CImageFilterEntry* entry) {
  CImageFilter* filter = entry->GetFilter();
  // An exception cannot cross to the scheduling thread, so it is kept in the entry as a code,
  // which CheckForFilteredTiles reads after the join.
  try {
    filter->OnFilter(entry->GetTile(), entry->GetFilterParamValues(), entry->IsSave());
  } catch (...) {
    entry->SetFailure(HostResultFromCurrentException());
  }
  if (entry->GetEvent()) MPSetEvent(entry->GetEvent(), 1);
  // After the entry's own event, so that a check woken by this one sees the
  // entry as filtered.
  filter->SignalTaskEnded();
  return 0;
}

// ---------------------------------------------------------------------------
// CImageFilter

CImageFilter::CImageFilter() { m_FilterParams.SetId(1); }

void CImageFilter::SignalTaskEnded() { m_TaskEnded.Set(1); }

CImageFilter::~CImageFilter() {
  StopTimer();
  try {
    CheckForFilteredTiles(true, nullptr);
  } catch (...) {
    // Saving during teardown failed; every task has still been joined.
  }
  for (CImageFilterEntry* entry : m_Processing) delete entry;
  m_Processing.clear();
  m_Waiting.clear();
  m_Filtered.clear();
  CImageFilter::CleanUp();
}

// A null image stands for all images, which gives the image parameter of the counting, starting
// and waiting methods the same meaning.
bool CImageFilter::TileOf(CImageTile* tile, CImage* image) {
  return !image || (tile && tile->GetImage() == image);
}

void CImageFilter::SetError(int16_t code) {
  if (m_Error == 0 && code != 0) m_Error = code;
}

void CImageFilter::OnTimer() {
  try {
    // The limit applies to timer ticks only; it is reset on both paths so that a later synchronous
    // run is not cut short.
    m_DispatchUntil = std::chrono::steady_clock::now() + kTickDispatchBudget;
    CheckForNextTile(nullptr);
    m_DispatchUntil.reset();
  } catch (...) {
    m_DispatchUntil.reset();
    SetError(HostResultFromCurrentException());
    try {
      StopFilter();
    } catch (...) {
      StopTimer();
    }
  }
}

void CImageFilter::Init(int limit) { m_TaskLimit = std::max(1, limit); }

// A running task cannot be broken off, so its entry is marked instead: its result is neither saved
// nor listed when it ends, and AddTile accepts the same tile again meanwhile.
void CImageFilter::Reset() {
  m_Waiting.clear();
  m_Filtered.clear();
  for (CImageFilterEntry* entry : m_Processing) entry->SetDiscard(true);
}

void CImageFilter::AddFilterHandler(CImageFilterHandler* handler) {
  if (!handler) return;
  if (std::find(m_Handlers.begin(), m_Handlers.end(), handler) == m_Handlers.end())
    m_Handlers.push_back(handler);
}

void CImageFilter::RemoveFilterHandler(CImageFilterHandler* handler) { m_Handlers.remove(handler); }

void CImageFilter::SetFilterParam(CValueDataList* list) {
  const long id = m_FilterParams.GetId();
  if (list)
    m_FilterParams = *list;
  else
    m_FilterParams = CValueDataList();
  // The id read before the assignment is raised by one, so it grows with every call whatever id
  // the list brought: the 1 set by the constructor becomes 2, also when a null list clears the
  // parameters.
  m_FilterParams.SetId(id + 1);
  m_ParamsChanged = true;
}

bool CImageFilter::HasFilterParam() { return !m_FilterParams.GetValues().empty(); }

// Returns true only when a new entry was queued. A tile already waiting moves to the front but
// keeps its parameters and save flag. A running tile is refused unless its entry is discarded, and
// a filtered one is refused until RemoveTile, Reset or StopFilter takes it off the list.
bool CImageFilter::AddTile(CImageTile* tile, bool save, CValueDataList* list) {
  for (auto it = m_Waiting.begin(); it != m_Waiting.end(); ++it) {
    if (it->GetTile() != tile) continue;
    m_Waiting.splice(m_Waiting.begin(), m_Waiting, it);
    return false;
  }
  for (CImageFilterEntry* entry : m_Processing)
    if (entry->GetTile() == tile && !entry->IsDiscard()) return false;
  if (IsTileFiltered(tile)) return false;

  m_Waiting.emplace_back(tile, this, save);
  CValueDataList* params = m_Waiting.back().GetFilterParamValues();
  if (list) {
    *params = *list;
    params->SetId(CValueData::GetUniqueMapKey());
  } else {
    *params = m_FilterParams;
  }
  return true;
}

void CImageFilter::RemoveTile(CImageTile* tile) {
  auto waiting = std::find_if(m_Waiting.begin(), m_Waiting.end(),
                              [tile](CImageFilterEntry& e) { return e.GetTile() == tile; });
  if (waiting != m_Waiting.end()) m_Waiting.erase(waiting);
  auto filtered = std::find_if(m_Filtered.begin(), m_Filtered.end(),
                               [tile](CImageFilterEntry& e) { return e.GetTile() == tile; });
  if (filtered != m_Filtered.end()) m_Filtered.erase(filtered);
}

CImageFilterEntry* CImageFilter::FindProcessing(CImageTile* tile) {
  for (CImageFilterEntry* entry : m_Processing)
    if (entry->GetTile() == tile) return entry;
  return nullptr;
}

// The result of a running task is waited for and then dropped: it is not saved and does not reach
// the filtered list.
void CImageFilter::RemoveOrWaitTile(CImageTile* tile) {
  RemoveTile(tile);
  CImageFilterEntry* entry = FindProcessing(tile);
  if (!entry) return;
  while (!entry->WaitFiltered(kPollWait) && entry->GetEvent()) {
  }
  m_Processing.remove(entry);
  OnPostFilter(entry);
  delete entry;
}

bool CImageFilter::IsTileProcessing(CImageTile* tile) { return FindProcessing(tile) != nullptr; }

bool CImageFilter::IsTileWaiting(CImageTile* tile) {
  return std::any_of(m_Waiting.begin(), m_Waiting.end(),
                     [tile](CImageFilterEntry& e) { return e.GetTile() == tile; });
}

bool CImageFilter::IsTileFiltered(CImageTile* tile) {
  return std::any_of(m_Filtered.begin(), m_Filtered.end(),
                     [tile](CImageFilterEntry& e) { return e.GetTile() == tile; });
}

bool CImageFilter::SaveTile(CImageTile* tile) {
  CImage* image = tile->GetImage();
  auto* provider = image ? dynamic_cast<CImageCacheableDataProvider*>(image->GetDataProvider()) : nullptr;
  if (!provider) return false;
  return provider->SaveTile(tile);
}

// An entry leaves the processing list normally.
void CImageFilter::DropProcessing(CImageFilterEntry* entry) {
  CImage* image = entry->GetTile() ? entry->GetTile()->GetImage() : nullptr;
  m_Processing.remove(entry);
  OnPostFilter(entry);
  if (!HasWaitingTiles(image) && !IsProcessingTiles(image)) CleanUp();
  delete entry;
}

// An entry whose load, task or save failed: the scheduler stops.
void CImageFilter::FailProcessing(CImageFilterEntry* entry, int16_t code) {
  // The entry must leave the list and the error be set before StopFilter, which collects the
  // remaining tasks and may come back here for another failure. Each such call removes one entry,
  // so the nesting ends, and SetError keeps the first code.
  m_Processing.remove(entry);
  OnPostFilter(entry);
  SetError(code);
  delete entry;
  StopFilter();
}

// Collects ended tasks one at a time. Without waitAll it returns true when an entry reached the
// filtered list or nothing is processing any more; with waitAll it returns once the awaited tasks
// are gone. The scan restarts after each entry, because handling one deletes it and a failure can
// empty the list.
bool CImageFilter::CheckForFilteredTiles(bool waitAll, CImage* image) {
  bool moved = false;
  for (;;) {
    if (m_Processing.empty()) return true;
    // When waiting for one image only, its entries are all that is awaited.
    if (waitAll && image && !IsProcessingTiles(image)) return true;

    CImageFilterEntry* found = nullptr;
    CImageFilterEntry* pending = nullptr;
    for (CImageFilterEntry* entry : m_Processing) {
      if (!TileOf(entry->GetTile(), image)) continue;
      if (entry->IsFiltered()) {
        found = entry;
        break;
      }
      if (!pending) pending = entry;
    }
    if (!found) {
      if (!waitAll) return moved;
      // Yield while the first running task of the list finishes.
      if (pending) pending->WaitFiltered(kPollWait);
      continue;
    }

    if (found->GetFailure() != 0) {
      FailProcessing(found, found->GetFailure());
      if (!waitAll) return moved;
      continue;
    }
    if (found->IsDiscard()) {
      DropProcessing(found);
    } else if (!found->IsSave()) {
      m_Filtered.push_back(*found);
      moved = true;
      DropProcessing(found);
    } else {
      bool saved = false;
      int16_t code = 0;
      try {
        saved = SaveTile(found->GetTile());
      } catch (...) {
        code = HostResultFromCurrentException();
      }
      if (saved) {
        DropProcessing(found);
      } else {
        // A tile that was not written back fails the run, also when the
        // provider gave no reason.
        FailProcessing(found, code != 0 ? code : kParamErr);
        if (!waitAll) return moved;
      }
    }
  }
}

bool CImageFilter::FilterNextTile(CImage* image) {
  if (static_cast<int>(m_Processing.size()) >= std::max(1, m_TaskLimit)) return false;
  // A tile whose discarded entry is still running is passed over until that one has left the list,
  // as both would work on the same tile's data.
  auto next = std::find_if(m_Waiting.begin(), m_Waiting.end(), [this, image](CImageFilterEntry& e) {
    return TileOf(e.GetTile(), image) && !FindProcessing(e.GetTile());
  });
  if (next == m_Waiting.end()) return false;
  try {
    if (!PrepareToStart(&*next)) return false;
  } catch (...) {
    SetError(HostResultFromCurrentException());
    StopFilter();
    return false;
  }

  auto* entry = new CImageFilterEntry(*next);
  entry->ResetStatus();
  entry->SetEvent(MPCreateEvent());
  m_Processing.push_back(entry);
  m_Waiting.erase(next);

  CImageTile* tile = entry->GetTile();
  bool loaded = false;
  int16_t code = 0;
  try {
    tile->UnloadData();
    loaded = tile->LoadData();
  } catch (...) {
    code = HostResultFromCurrentException();
  }
  if (!loaded) {
    // No task was started, so the entry's event would never be set and StopFilter would wait for
    // it forever if it stayed in the list.
    m_Processing.remove(entry);
    // A load that fails without an exception could not get its buffers (a
    // refusal by the host has already reached the host's result): the run
    // must not end as a success with tiles left unfiltered.
    SetError(code != 0 ? code : kMemFullErr);
    StopFilter();
    delete entry;
    return false;
  }

  bool prepared = false;
  try {
    OnPreFilter(entry);
    // From here on OnPostFilter has to balance OnPreFilter, also when starting the task fails.
    prepared = true;
    entry->StartTask();
  } catch (...) {
    code = HostResultFromCurrentException();
    m_Processing.remove(entry);
    if (prepared) OnPostFilter(entry);
    SetError(code);
    delete entry;
    StopFilter();
    return false;
  }
  return true;
}

void CImageFilter::CheckForNextTile(CImage* image) {
  if (m_HaltCounter > 0) {
    --m_HaltCounter;
    return;
  }
  while (FilterNextTile(image)) {
    // The rest start at the next tick.
    if (m_DispatchUntil && std::chrono::steady_clock::now() >= *m_DispatchUntil) break;
  }
  if (IsProcessingTiles(image) && CheckForFilteredTiles(false, image)) NotifyTileFiltered();
  // StopFilter drops the tiles of every image, so the test covers all of them and not just the
  // given one.
  if (!HasWaitingTiles(nullptr) && !IsProcessingTiles(nullptr)) StopFilter();
}

void CImageFilter::StartFilter(bool synchronous, CImage* image) {
  if (!synchronous) {
    if (HasWaitingTiles(image) || IsProcessingTiles(image)) StartTimer(kTimerInterval);
    return;
  }
  const bool timerWasRunning = GetTimerId() != 0;
  // The loop below takes over the timer's work. If the timer is started again afterwards with
  // nothing left to do, CheckForNextTile stops it.
  StopTimer();
  MPEventID idle = MPCreateEvent();
  try {
    while (HasWaitingTiles(image) || IsProcessingTiles(image)) {
      CheckForNextTile(image);
      if (m_HaltCounter == 0 && !m_Processing.empty()) {
        // Nothing can start or be collected before a running task ends:
        // sleep until one does instead of polling every 10 microseconds.
        m_TaskEnded.Wait(kTaskWait);
      } else {
        MPWaitForSingleEvent(idle, kPollWait);
      }
    }
  } catch (...) {
    MPDeleteEvent(idle);
    throw;
  }
  MPDeleteEvent(idle);
  if (timerWasRunning) StartTimer(kTimerInterval);
}

// Running tasks are waited for, and entries marked for saving are still saved unless discarded;
// waiting tiles are dropped. Clearing the filtered list lets AddTile accept those tiles again.
void CImageFilter::StopFilter() {
  StopTimer();
  CheckForFilteredTiles(true, nullptr);
  m_Waiting.clear();
  m_Filtered.clear();
  CleanUp();
}

void CImageFilter::HaltFilter() { m_HaltCounter = kHaltTicks; }

bool CImageFilter::HasWaitingTiles(CImage* image) { return GetWaitingTilesCount(image) > 0; }

bool CImageFilter::IsProcessingTiles(CImage* image) { return GetProcessingTilesCount(image) > 0; }

void CImageFilter::NotifyTileFiltered() {
  // A handler may unregister itself while being told.
  const std::list<CImageFilterHandler*> handlers = m_Handlers;
  for (CImageFilterHandler* handler : handlers) handler->OnTileFiltered();
}

int CImageFilter::GetWaitingTilesCount(CImage* image) {
  return static_cast<int>(std::count_if(m_Waiting.begin(), m_Waiting.end(),
                                        [image](CImageFilterEntry& e) { return TileOf(e.GetTile(), image); }));
}

int CImageFilter::GetProcessingTilesCount(CImage* image) {
  return static_cast<int>(std::count_if(m_Processing.begin(), m_Processing.end(),
                                        [image](CImageFilterEntry* e) { return TileOf(e->GetTile(), image); }));
}

// Filters on the calling thread without using the lists. It does not call LoadData, so the tile's
// data must be in place already. Exceptions from filtering and saving end in SetError instead of
// reaching the caller.
void CImageFilter::DirectFilterTile(CImageTile* tile, CValueDataList* list, bool save) {
  CImageFilterEntry entry(tile, this, save);
  *entry.GetFilterParamValues() = list ? *list : m_FilterParams;
  bool prepared = false;
  try {
    OnPreFilter(&entry);
    prepared = true;
    OnFilter(tile, entry.GetFilterParamValues(), save);
    if (save) SaveTile(tile);
  } catch (...) {
    SetError(HostResultFromCurrentException());
  }
  if (prepared) OnPostFilter(&entry);
  CleanUpEntry(&entry);
}

void CImageFilter::RegisterImage(CImage* image) {
  if (image && std::find(m_Images.begin(), m_Images.end(), image) == m_Images.end())
    m_Images.push_back(image);
}

// Later images move down by one, so an index for GetRegisteredImage holds only until the next
// removal.
void CImageFilter::UnregisterImage(CImage* image) {
  auto it = std::find(m_Images.begin(), m_Images.end(), image);
  if (it != m_Images.end()) m_Images.erase(it);
}

int CImageFilter::GetRegisteredImagesCount() { return static_cast<int>(m_Images.size()); }

CImage* CImageFilter::GetRegisteredImage(int index) {
  if (index < 0 || index >= static_cast<int>(m_Images.size())) return nullptr;
  return m_Images[index];
}

TARVELLO_NS_END
