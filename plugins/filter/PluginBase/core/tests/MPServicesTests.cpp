// Worker tasks, events and critical regions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/MPServices.h"

// Checks events, worker tasks and critical regions with real threads. Tasks live in inner blocks
// because destroying an MPTask joins its thread, so what the task wrote can be read right after
// the block.
TARVELLO_USING_NS

namespace {

// The flags must equal 1 exactly: 3 contains that bit and still fails. A timeout of 0 polls
// without blocking.
TEST(MPEvent, WaitSucceedsOnlyForFlagOne) {
  struct Case {
    uint32_t flags;
    bool expected;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}}) {
    MPEventID event = MPCreateEvent();
    if (c.flags) MPSetEvent(event, c.flags);
    EXPECT_EQ(MPWaitForSingleEvent(event, 0), c.expected) << c.flags;
    // A successful wait consumed the flags.
    EXPECT_FALSE(MPWaitForSingleEvent(event, 0));
    MPDeleteEvent(event);
  }
  EXPECT_FALSE(MPWaitForSingleEvent(nullptr, 10));
  EXPECT_EQ(MPGetLiveEventCount(), 0);
}

TEST(MPEvent, TimedWaitEndsWhenAnotherThreadSignals) {
  MPEventID event = MPCreateEvent();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(MPWaitForSingleEvent(event, 2000));  // times out unsignalled
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(2000));
  {
    MPTask task([event] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      MPSetEvent(event, 1);
    });
    // The timeout is in microseconds, so this allows ten seconds for a signal due after about five
    // milliseconds.
    EXPECT_TRUE(MPWaitForSingleEvent(event, 10 * 1000 * 1000));
  }
  MPDeleteEvent(event);
}

TEST(MPTask, DestroyingTheHandleJoinsTheThread) {
  std::atomic<bool> done{false};
  {
    MPTask task([&done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      done = true;
    });
    EXPECT_EQ(MPTask::GetLiveCount(), 1);
  }
  EXPECT_TRUE(done.load());
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
  {
    // An exception escaping a std::thread function would terminate the program, so the task has to
    // catch it.
    MPTask task([] { throw 42; });  // a stray exception ends the task only
  }
  EXPECT_EQ(MPTask::GetLiveCount(), 0);
}

TEST(MPCriticalRegion, EnterTimesOutWhileHeldElsewhere) {
  MPCriticalRegion region;
  ASSERT_TRUE(region.Enter(100));
  // Stays -1 if the task never runs, which differs from both outcomes.
  std::atomic<int> result{-1};
  {
    MPTask other([&] { result = region.Enter(20) ? 1 : 0; });
  }
  EXPECT_EQ(result.load(), 0);
  region.Exit();
  {
    MPTask other([&] {
      result = region.Enter(20) ? 1 : 0;
      // Leaves the region only if it was entered.
      if (result) region.Exit();
    });
  }
  EXPECT_EQ(result.load(), 1);
}

TEST(MPProcessors, AtLeastOne) { EXPECT_GE(MPProcessors(), 1); }

}  // namespace
