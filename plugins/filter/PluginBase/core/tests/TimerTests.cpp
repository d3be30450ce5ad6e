#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "core/Timer.h"

TARVELLO_USING_NS

namespace {

class CountingTimer : public CTimer {
 public:
  std::function<void(CountingTimer&)> onTick;
  int ticks = 0;
  int failures = 0;
  void OnTimer() override {
    ++ticks;
    if (onTick) onTick(*this);
  }
  void OnTimerException() override { ++failures; }
};

// Runs the default main context until done() or the time limit.
bool RunUntil(const std::function<bool()>& done, int limitMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(500);
  }
  return true;
}

void RunFor(int ms) {
  RunUntil([] { return false; }, ms);
}

TEST(TimerTest, RepeatsUntilStoppedAndStartTwiceKeepsOneTimeout) {
  CountingTimer timer;
  EXPECT_FALSE(timer.IsRunning());
  timer.StartTimer(10);
  const long id = timer.GetTimerId();
  ASSERT_NE(id, 0);
  timer.StartTimer(10);
  EXPECT_EQ(timer.GetTimerId(), id);
  EXPECT_EQ(CTimer::FindTimer(id), &timer);
  ASSERT_TRUE(RunUntil([&] { return timer.ticks >= 3; }));
  timer.StopTimer();
  EXPECT_EQ(timer.GetTimerId(), 0);
  // Had the second start added a timeout of its own, it would still fire.
  const int ticks = timer.ticks;
  RunFor(60);
  EXPECT_EQ(timer.ticks, ticks);
  timer.StopTimer();  // stopping a stopped timer is harmless
}

TEST(TimerTest, StartOnARunningTimerKeepsItsInterval) {
  CountingTimer timer;
  timer.StartTimer(100);
  timer.StartTimer(5000);
  // A 5 s timer could not have ticked yet; the 100 ms one does.
  EXPECT_TRUE(RunUntil([&] { return timer.ticks >= 1; }, 2000));
}

TEST(TimerTest, DestructionStopsTheTimerAndTheLastClearsTheSharedCallback) {
  ASSERT_TRUE(CTimer::all_timers.empty());
  auto* first = new CountingTimer;
  auto* second = new CountingTimer;
  EXPECT_EQ(CTimer::all_timers, (std::vector<CTimer*>{first, second}));
  EXPECT_EQ(gTimerProcUPP, nullptr);
  first->StartTimer(5);
  EXPECT_NE(gTimerProcUPP, nullptr);
  const long id = first->GetTimerId();
  delete first;
  EXPECT_EQ(CTimer::FindTimer(id), nullptr);
  EXPECT_EQ(CTimer::all_timers, (std::vector<CTimer*>{second}));
  RunFor(30);  // the removed timeout must not fire into a deleted timer
  EXPECT_NE(gTimerProcUPP, nullptr);
  delete second;
  EXPECT_EQ(gTimerProcUPP, nullptr);

  CountingTimer third;
  third.StartTimer(5);
  EXPECT_NE(gTimerProcUPP, nullptr);
  EXPECT_TRUE(RunUntil([&] { return third.ticks >= 1; }));
}

TEST(TimerTest, FindTimerOfAnUnknownIdentifierIsNull) {
  CountingTimer timer;
  timer.StartTimer(1000);
  EXPECT_EQ(CTimer::FindTimer(timer.GetTimerId() + 12345), nullptr);
}

TEST(TimerTest, FiresInsideANestedMainLoop) {
  CountingTimer timer;
  timer.StartTimer(5);
  GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
  timer.onTick = [&](CountingTimer& t) {
    if (t.ticks >= 3) g_main_loop_quit(nested);
  };
  // Run the nested loop from inside an idle callback of the outer one, as a
  // modal dialog opened from an event handler does.
  struct Context {
    GMainLoop* loop;
  } context{nested};
  g_idle_add(
      [](gpointer data) -> gboolean {
        g_main_loop_run(static_cast<Context*>(data)->loop);
        return G_SOURCE_REMOVE;
      },
      &context);
  ASSERT_TRUE(RunUntil([&] { return timer.ticks >= 3; }));
  g_main_loop_unref(nested);
}

TEST(TimerTest, ACallbackMayStopRestartOrDeleteItsTimer) {
  CountingTimer restarted;
  restarted.onTick = [](CountingTimer& t) {
    if (t.ticks == 1) {
      t.StopTimer();
      t.StartTimer(5);
    }
  };
  restarted.StartTimer(5);
  ASSERT_TRUE(RunUntil([&] { return restarted.ticks >= 3; }));

  auto* doomed = new CountingTimer;
  bool deleted = false;
  doomed->onTick = [&deleted](CountingTimer& t) {
    deleted = true;
    delete &t;
  };
  doomed->StartTimer(5);
  ASSERT_TRUE(RunUntil([&] { return deleted; }));
  RunFor(30);
}

TEST(TimerTest, AnExceptionStopsTheTimerAndNeverEscapes) {
  CountingTimer timer;
  timer.onTick = [](CountingTimer&) { throw std::runtime_error("tick failed"); };
  timer.StartTimer(5);
  ASSERT_TRUE(RunUntil([&] { return timer.failures == 1; }));
  EXPECT_FALSE(timer.IsRunning());
  RunFor(30);
  EXPECT_EQ(timer.ticks, 1);
}

}  // namespace
