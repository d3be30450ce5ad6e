// The tile scheduler: limits, queue order, states, failures and threads.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "FakeImageProvider.h"
#include "core/Image.h"
#include "core/Clock.h"
#include "core/ImageFilter.h"
#include "core/MPServices.h"

TARVELLO_USING_NS

namespace {

constexpr long kDelta = 'tsAd';

// A gate worker tasks wait at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Cv.wait(lock, [this] { return m_Open; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Open = true;
    }
    m_Cv.notify_all();
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Cv;
  bool m_Open = false;
};

// Adds the parameter kDelta to every colour sample of the tile.
class AddFilter : public CImageFilter {
 public:
  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool) override {
    const int now = ++running;
    int seen = maxRunning.load();
    while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
    }
    if (gate) gate->Wait();
    if (throwBadAlloc) {
      --running;
      throw std::bad_alloc();
    }
    CValueData* delta = parameters->GetByKey(kDelta);
    const int add = delta ? delta->GetInt() : 0;
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const size_t n = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight() * 3;
    if (tile->GetBpp() == 48) {
      auto* s = static_cast<uint16_t*>(data->GetSourceData());
      for (size_t i = 0; i < n; ++i) s[i] = static_cast<uint16_t>(s[i] + add);
    } else {
      auto* s = static_cast<uint8_t*>(data->GetSourceData());
      for (size_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(s[i] + add);
    }
    --running;
  }
  void OnPreFilter(CImageFilterEntry* entry) override {
    started.push_back(entry->GetTile()->GetIndex());
    startedIds.push_back(entry->GetFilterParamValues()->GetId());
  }
  void OnPostFilter(CImageFilterEntry*) override { ++postFilters; }
  void CleanUp() override { ++cleanUps; }
  void CleanUpEntry(CImageFilterEntry*) override { ++cleanUpEntries; }

  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  Gate* gate = nullptr;
  bool throwBadAlloc = false;
  std::vector<int> started;
  std::vector<long> startedIds;
  int postFilters = 0;
  int cleanUps = 0;
  int cleanUpEntries = 0;
};

int Source(int x, int y, int c) { return (x + 2 * y + 40 * c) % 200; }

// An image on the fake provider with its tiles, 600 px tiles by default.
struct Fixture {
  Fixture(int width, int height, int tileSize = 600, bool wide = false)
      : provider(width, height, wide, Source) {
    image.SetSize(width, height);
    image.SetTileSize(tileSize, tileSize / 6);
    image.SetDataProvider(&provider);
    image.CreateTiles();
  }
  CValueDataList Params(int delta) {
    CValueDataList list;
    list.Add(CValueData(kDelta, delta));
    return list;
  }
  FakeImageProvider provider;
  CImage image;
};

TEST(ImageFilter, TaskLimitIsRespectedAndTilesStartInQueueOrder) {
  Fixture f(500, 100, 100);  // five tiles
  AddFilter filter;
  filter.Init(2);
  CValueDataList params = f.Params(1);
  filter.SetFilterParam(&params);
  for (int i = 4; i >= 0; --i) EXPECT_TRUE(filter.AddTile(f.image.GetTile(i), true, nullptr));
  filter.StartFilter(true, nullptr);
  EXPECT_LE(filter.maxRunning.load(), 2);
  EXPECT_EQ(filter.started, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(f.provider.savedTiles.size(), 5u);
  EXPECT_FALSE(filter.HasWaitingTiles(nullptr));
  EXPECT_FALSE(filter.IsProcessingTiles(nullptr));
}

// While every started task runs, the synchronous loop sleeps until one of
// them ends instead of checking every 10 microseconds; tiles still start in
// queue order within the limit.
TEST(ImageFilter, SynchronousRunSleepsWhileTasksRun) {
  class CountingFilter : public AddFilter {
   public:
    void OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      AddFilter::OnFilter(tile, parameters, save);
    }
    void CheckForNextTile(CImage* image) override {
      ++checks;
      AddFilter::CheckForNextTile(image);
    }
    int checks = 0;
  };
  Fixture f(300, 100, 100);  // three tiles
  CountingFilter filter;
  filter.Init(2);
  for (int i = 0; i < 3; ++i) filter.AddTile(f.image.GetTile(i), true, nullptr);
  filter.StartFilter(true, nullptr);
  EXPECT_EQ(filter.started, (std::vector<int>{0, 1, 2}));
  EXPECT_LE(filter.maxRunning.load(), 2);
  EXPECT_EQ(f.provider.savedTiles.size(), 3u);
  // About 120 ms of running tasks: a handful of checks (each sleep ends at a
  // task's end or after 10 ms), where polling made thousands.
  EXPECT_LT(filter.checks, 60);
}

TEST(ImageFilter, TaskLimitBelowOneCountsAsOne) {
  for (int limit : {0, -3}) {
    Fixture f(300, 100, 100);
    AddFilter filter;
    filter.Init(limit);
    EXPECT_EQ(filter.GetTaskLimit(), 1);
    for (int i = 0; i < 3; ++i) filter.AddTile(f.image.GetTile(i), true, nullptr);
    filter.StartFilter(true, nullptr);  // must end
    EXPECT_EQ(filter.maxRunning.load(), 1);
    EXPECT_EQ(f.provider.savedTiles.size(), 3u);
  }
  // A scheduler that was never initialised still runs one task at a time.
  Fixture f(200, 100, 100);
  AddFilter filter;
  for (int i = 0; i < 2; ++i) filter.AddTile(f.image.GetTile(i), true, nullptr);
  filter.StartFilter(true, nullptr);
  EXPECT_EQ(f.provider.savedTiles.size(), 2u);
}

TEST(ImageFilter, QueuingAWaitingTileAgainMovesItToTheFront) {
  Fixture f(300, 100, 100);
  AddFilter filter;
  filter.Init(1);
  CValueDataList own = f.Params(7);
  EXPECT_TRUE(filter.AddTile(f.image.GetTile(0), false, nullptr));
  EXPECT_TRUE(filter.AddTile(f.image.GetTile(1), true, &own));
  EXPECT_TRUE(filter.AddTile(f.image.GetTile(2), false, nullptr));
  EXPECT_FALSE(filter.AddTile(f.image.GetTile(1), false, nullptr));  // kept: save, own list
  EXPECT_EQ(filter.GetWaitingTilesCount(nullptr), 3);
  filter.StartFilter(true, nullptr);
  EXPECT_EQ(filter.started, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(f.provider.savedTiles, (std::vector<int>{1}));  // still saved
  EXPECT_EQ(f.provider.Output(150, 50, 0), Source(150, 50, 0) + 7);
}

TEST(ImageFilter, ParameterIdentifiers) {
  Fixture f(300, 100, 100);
  AddFilter filter;
  filter.Init(1);
  EXPECT_FALSE(filter.HasFilterParam());
  EXPECT_EQ(filter.GetFilterParam()->GetId(), 1);
  CValueDataList params = f.Params(1);
  filter.SetFilterParam(&params);
  EXPECT_TRUE(filter.HasFilterParam());
  EXPECT_TRUE(filter.IsFilterParamChanged());
  EXPECT_EQ(filter.GetFilterParam()->GetId(), 2);
  filter.AddTile(f.image.GetTile(0), false, nullptr);
  filter.SetFilterParam(nullptr);  // an empty copy, next identifier
  EXPECT_FALSE(filter.HasFilterParam());
  EXPECT_EQ(filter.GetFilterParam()->GetId(), 3);
  CValueDataList own = f.Params(2);
  own.SetId(12345);
  // The fresh key counts seconds of the clock: a fixed clock keeps it from
  // passing a second between the queuing and the comparison.
  SetMillisecsSource([]() -> uint64_t { return 4242000; });
  filter.AddTile(f.image.GetTile(1), false, &own);
  SetMillisecsSource(nullptr);
  filter.StartFilter(true, nullptr);
  ASSERT_EQ(filter.startedIds.size(), 2u);
  EXPECT_EQ(filter.startedIds[0], 2);  // the filter parameters' id when queued
  EXPECT_EQ(filter.startedIds[1], 4242);  // fresh, not the list's
}

TEST(ImageFilter, PreviewTilesAreKeptAndHandlersAreTold) {
  struct Counter : CImageFilterHandler {
    void OnTileFiltered() override { ++calls; }
    int calls = 0;
  } handler;
  Fixture f(200, 100, 100);
  AddFilter filter;
  filter.Init(2);
  filter.AddFilterHandler(&handler);
  filter.AddFilterHandler(&handler);  // once only
  filter.AddTile(f.image.GetTile(0), false, nullptr);
  filter.AddTile(f.image.GetTile(1), false, nullptr);
  // Drive the checks by hand until both are collected.
  while (filter.IsProcessingTiles(nullptr) || filter.HasWaitingTiles(nullptr)) {
    filter.FilterNextTile(nullptr);
    if (filter.CheckForFilteredTiles(false, nullptr)) filter.NotifyTileFiltered();
  }
  EXPECT_TRUE(filter.IsTileFiltered(f.image.GetTile(0)));
  EXPECT_TRUE(filter.IsTileFiltered(f.image.GetTile(1)));
  EXPECT_GE(handler.calls, 1);
  EXPECT_TRUE(f.provider.savedTiles.empty());
  // A filtered tile is not queued again until it is removed.
  EXPECT_FALSE(filter.AddTile(f.image.GetTile(0), false, nullptr));
  filter.RemoveTile(f.image.GetTile(0));
  EXPECT_FALSE(filter.IsTileFiltered(f.image.GetTile(0)));
  EXPECT_TRUE(filter.AddTile(f.image.GetTile(0), false, nullptr));
  filter.RemoveFilterHandler(&handler);
  filter.StopFilter();
  EXPECT_FALSE(filter.IsTileFiltered(f.image.GetTile(1)));
  EXPECT_FALSE(filter.IsTileWaiting(f.image.GetTile(0)));
}

TEST(ImageFilter, ResetDiscardsARunningTileAndLetsItBeQueuedAgain) {
  Fixture f(100, 100, 100);
  AddFilter filter;
  Gate gate;
  filter.gate = &gate;
  filter.Init(2);
  CImageTile* tile = f.image.GetTile(0);
  ASSERT_TRUE(filter.AddTile(tile, true, nullptr));
  ASSERT_TRUE(filter.FilterNextTile(nullptr));
  EXPECT_TRUE(filter.IsTileProcessing(tile));
  EXPECT_FALSE(filter.AddTile(tile, true, nullptr));  // processing
  filter.Reset();
  EXPECT_TRUE(filter.AddTile(tile, false, nullptr));  // the running one is discarded
  EXPECT_TRUE(filter.IsTileWaiting(tile));
  // The new entry does not start while the old run is uncollected.
  EXPECT_FALSE(filter.FilterNextTile(nullptr));
  gate.Open();
  while (filter.IsProcessingTiles(nullptr) || filter.HasWaitingTiles(nullptr)) {
    filter.FilterNextTile(nullptr);
    filter.CheckForFilteredTiles(false, nullptr);
  }
  EXPECT_TRUE(f.provider.savedTiles.empty());  // the discarded save never happened
  EXPECT_EQ(filter.started.size(), 2u);
  EXPECT_TRUE(filter.IsTileFiltered(tile));  // the second, unsaved run
  filter.StopFilter();
}

TEST(ImageFilter, RemoveOrWaitTileWaitsForTheTaskAndDropsTheResult) {
  Fixture f(100, 100, 100);
  AddFilter filter;
  Gate gate;
  filter.gate = &gate;
  filter.Init(1);
  CImageTile* tile = f.image.GetTile(0);
  filter.AddTile(tile, true, nullptr);
  ASSERT_TRUE(filter.FilterNextTile(nullptr));
  std::thread opener([&gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  filter.RemoveOrWaitTile(tile);
  opener.join();
  EXPECT_FALSE(filter.IsTileProcessing(tile));
  EXPECT_EQ(filter.postFilters, 1);
  EXPECT_TRUE(f.provider.savedTiles.empty());
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
}

TEST(ImageFilter, EmptyProcessingListCountsAsCollected) {
  Fixture f(100, 100, 100);
  AddFilter filter;
  EXPECT_TRUE(filter.CheckForFilteredTiles(false, &f.image));
  EXPECT_TRUE(filter.CheckForFilteredTiles(true, nullptr));
}

TEST(ImageFilter, StopOnAnIdleSchedulerOnlyCleansUp) {
  AddFilter filter;
  filter.StopFilter();
  EXPECT_EQ(filter.cleanUps, 1);
  EXPECT_EQ(filter.postFilters, 0);
}

// What stops the scheduler: every waiting tile is dropped after the running
// tasks were collected, and the error is kept for the caller.
struct FailureCase {
  const char* name;
  int failLoadAt;     // tile index whose load fails, or -1
  int failSaveAfter;  // saves that succeed before one fails, or -1
  bool throwInTask;
  int16_t error;
};

class SchedulerFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SchedulerFailure, StopsTheRunAndLeavesNothingBehind) {
  const FailureCase& c = GetParam();
  Fixture f(800, 100, 100);  // eight tiles
  if (c.failLoadAt >= 0) f.provider.failLoadAt.insert(c.failLoadAt);
  f.provider.failSaveAt = c.failSaveAfter;
  AddFilter filter;
  filter.throwBadAlloc = c.throwInTask;
  filter.Init(3);
  for (int i = 0; i < f.image.GetTileCount(); ++i) filter.AddTile(f.image.GetTile(i), true, nullptr);
  filter.StartFilter(true, nullptr);  // must end
  EXPECT_FALSE(filter.HasWaitingTiles(nullptr));
  EXPECT_FALSE(filter.IsProcessingTiles(nullptr));
  EXPECT_LT(f.provider.savedTiles.size(), 8u);
  EXPECT_EQ(filter.GetError(), c.error);
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
  EXPECT_EQ(MPGetLiveEventCount(), 0);
  EXPECT_EQ(filter.postFilters, static_cast<int>(filter.started.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerFailure,
                         ::testing::Values(FailureCase{"LoadFails", 4, -1, false, -108},
                                           FailureCase{"SaveFails", -1, 2, false, -50},
                                           FailureCase{"TaskThrows", -1, -1, true, -108}),
                         [](const auto& info) { return std::string(info.param.name); });

// A product that must rebuild shared data for a tile keeps it waiting
// while other tasks still read the old data, and prepares it once they have
// ended; a failure while preparing stops the run with its code.
TEST(ImageFilter, AnEntryThatMustWaitForTheRunningTasksStartsAfterThem) {
  class SharedDataFilter : public AddFilter {
   public:
    bool PrepareToStart(CImageFilterEntry* next) override {
      ++asked;
      const int wanted = next->GetFilterParamValues()->GetByKey(kDelta)->GetInt();
      if (wanted == prepared) return true;
      if (failPreparing) throw std::bad_alloc();
      if (IsProcessingTiles(nullptr)) return false;
      EXPECT_EQ(running.load(), 0);
      prepared = wanted;
      ++rebuilds;
      return true;
    }
    void OnPreFilter(CImageFilterEntry* entry) override {
      AddFilter::OnPreFilter(entry);
      EXPECT_EQ(entry->GetFilterParamValues()->GetByKey(kDelta)->GetInt(), prepared);
    }
    int prepared = -1;
    int asked = 0;
    int rebuilds = 0;
    bool failPreparing = false;
  };
  Fixture f(600, 100, 100);  // six tiles
  SharedDataFilter filter;
  filter.Init(3);
  const int deltas[] = {1, 1, 2, 2, 1, 1};
  for (int i = 0; i < 6; ++i) {
    CValueDataList params = f.Params(deltas[i]);
    filter.AddTile(f.image.GetTile(i), true, &params);
  }
  filter.StartFilter(true, nullptr);
  EXPECT_EQ(filter.started, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(filter.rebuilds, 3);
  EXPECT_EQ(f.provider.savedTiles.size(), 6u);
  EXPECT_EQ(filter.GetError(), 0);

  SharedDataFilter failing;
  failing.failPreparing = true;
  failing.Init(2);
  CValueDataList params = f.Params(4);
  failing.AddTile(f.image.GetTile(0), true, &params);
  failing.StartFilter(true, nullptr);
  EXPECT_TRUE(failing.started.empty());
  EXPECT_EQ(failing.GetError(), -108);
  EXPECT_FALSE(failing.HasWaitingTiles(nullptr));
}

TEST(ImageFilter, HaltSkipsFiveTicks) {
  Fixture f(100, 100, 100);
  AddFilter filter;
  filter.Init(1);
  filter.AddTile(f.image.GetTile(0), false, nullptr);
  filter.HaltFilter();
  for (int tick = 0; tick < 5; ++tick) {
    filter.OnTimer();
    EXPECT_TRUE(filter.started.empty()) << "tick " << tick;
  }
  EXPECT_EQ(filter.GetHaltCounter(), 0);
  filter.OnTimer();
  EXPECT_EQ(filter.started.size(), 1u);
  filter.StopFilter();
}

// A tick stops starting tiles once it has spent its budget on preparing
// them; the next tick starts the others. A synchronous run starts them all.
TEST(ImageFilter, ATimerTickStartsTilesForAFewMillisecondsOnly) {
  class SlowPreparation : public AddFilter {
   public:
    void OnPreFilter(CImageFilterEntry* entry) override {
      AddFilter::OnPreFilter(entry);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  Fixture f(400, 100, 100);  // four tiles
  SlowPreparation filter;
  filter.Init(4);
  Gate gate;
  filter.gate = &gate;
  for (int i = 0; i < 4; ++i) filter.AddTile(f.image.GetTile(i), false, nullptr);
  // 5 ms, then 10 ms spent: two at most (one when the first took longer).
  filter.OnTimer();
  EXPECT_GE(filter.started.size(), 1u);
  EXPECT_LE(filter.started.size(), 2u);
  for (int tick = 0; tick < 3 && filter.started.size() < 4; ++tick) filter.OnTimer();
  EXPECT_EQ(filter.started.size(), 4u);
  gate.Open();
  filter.StartFilter(true, nullptr);
  filter.StopFilter();
  filter.gate = nullptr;

  SlowPreparation direct;
  direct.Init(4);
  for (int i = 0; i < 4; ++i) direct.AddTile(f.image.GetTile(i), false, nullptr);
  direct.CheckForNextTile(nullptr);
  EXPECT_EQ(direct.started.size(), 4u);
  direct.StartFilter(true, nullptr);
}

TEST(ImageFilter, AsynchronousRunIsDrivenByTheMainLoopTimer) {
  Fixture f(300, 200, 100);
  AddFilter filter;
  filter.Init(2);
  for (int i = 0; i < f.image.GetTileCount(); ++i) filter.AddTile(f.image.GetTile(i), false, nullptr);
  filter.StartFilter(false, nullptr);
  EXPECT_NE(filter.GetTimerId(), 0);
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (filter.GetTimerId() != 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  // The last check found nothing left, stopped the timer and dropped the
  // filtered list (nobody took the tiles).
  EXPECT_EQ(filter.GetTimerId(), 0);
  EXPECT_EQ(filter.started.size(), 6u);
  EXPECT_FALSE(filter.IsProcessingTiles(nullptr));
}

TEST(ImageFilter, DirectFilterTileRunsEveryStepOnTheCallingThread) {
  Fixture f(100, 100, 100);
  AddFilter filter;
  CImageTile* tile = f.image.GetTile(0);
  ASSERT_TRUE(tile->LoadData());
  CValueDataList params = f.Params(3);
  filter.DirectFilterTile(tile, &params, true);
  EXPECT_EQ(filter.started.size(), 1u);
  EXPECT_EQ(filter.postFilters, 1);
  EXPECT_EQ(filter.cleanUpEntries, 1);
  EXPECT_EQ(f.provider.Output(10, 10, 1), Source(10, 10, 1) + 3);
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
}

TEST(ImageFilter, RegisteredImagesKeepOrderWithoutDuplicates) {
  CImage a, b, c;
  AddFilter filter;
  for (CImage* image : {&a, &b, &a, &c}) filter.RegisterImage(image);
  EXPECT_EQ(filter.GetRegisteredImagesCount(), 3);
  filter.UnregisterImage(&b);
  EXPECT_EQ(filter.GetRegisteredImage(0), &a);
  EXPECT_EQ(filter.GetRegisteredImage(1), &c);
  EXPECT_EQ(filter.GetRegisteredImage(2), nullptr);
  EXPECT_EQ(filter.GetRegisteredImage(-1), nullptr);
}

// The pixels written do not depend on how many tasks ran.
class TaskCountIndependence : public ::testing::TestWithParam<bool> {};

TEST_P(TaskCountIndependence, SameOutputForAnyTaskLimit) {
  std::vector<int> reference;
  for (int limit : {1, 2, 3, 8}) {
    Fixture f(1700, 900, 600, GetParam());
    AddFilter filter;
    filter.Init(limit);
    CValueDataList params = f.Params(5);
    filter.SetFilterParam(&params);
    for (int i = 0; i < f.image.GetTileCount(); ++i) filter.AddTile(f.image.GetTile(i), true, nullptr);
    filter.StartFilter(true, nullptr);
    ASSERT_EQ(static_cast<int>(f.provider.savedTiles.size()), f.image.GetTileCount());
    if (reference.empty()) {
      reference = f.provider.OutputPixels();
      EXPECT_EQ(f.provider.Output(1699, 899, 2), Source(1699, 899, 2) + 5);
    } else {
      EXPECT_EQ(f.provider.OutputPixels(), reference) << "limit " << limit;
    }
  }
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
  EXPECT_EQ(MPGetLiveEventCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, TaskCountIndependence, ::testing::Values(false, true));

}  // namespace
