// Worker tasks, completion events and critical regions.
//
// The tile scheduler starts one task per tile and learns that the task is
// done by polling an event the task signals as its last action. A task is a
// std::thread owned by its handle: destroying the handle joins the thread, so
// no task ever outlives the object that started it. An event is a flag word
// guarded by a mutex with a condition variable for timed waits. A critical
// region is a timed mutex entered with a time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// A completion event: Set() ORs flags into the word and wakes waiters; a
// successful wait returns the flags and clears them.
class MPEvent {
 public:
  MPEvent() = default;
  MPEvent(const MPEvent&) = delete;
  MPEvent& operator=(const MPEvent&) = delete;

  void Set(uint32_t flags);
  // Waits at most `microseconds` (0 polls). True when flags were set; they
  // are then stored in *flags (when given) and cleared.
  bool Wait(int64_t microseconds, uint32_t* flags = nullptr);

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Signal;
  uint32_t m_Flags = 0;
};

using MPEventID = MPEvent*;

MPEventID MPCreateEvent();
void MPDeleteEvent(MPEventID event);
void MPSetEvent(MPEventID event, uint32_t flags);
// Waits at most the given number of microseconds on the event; true only when
// the wait succeeded and the event's flags equal 1.
bool MPWaitForSingleEvent(MPEventID event, int64_t microseconds);

// One worker task. The entry runs once on its own thread with the default
// stack size; the destructor (or Join) waits for it to return.
class MPTask {
 public:
  explicit MPTask(std::function<void()> entry);
  ~MPTask();
  MPTask(const MPTask&) = delete;
  MPTask& operator=(const MPTask&) = delete;

  void Join();
  bool IsJoinable() const { return m_Thread.joinable(); }

  // Number of task threads currently alive in the process (started and not
  // yet returned); tests use it to prove that no thread is left behind.
  static int GetLiveCount();

 private:
  std::thread m_Thread;
};

// A critical region: a timed mutex.
class MPCriticalRegion {
 public:
  MPCriticalRegion() = default;
  MPCriticalRegion(const MPCriticalRegion&) = delete;
  MPCriticalRegion& operator=(const MPCriticalRegion&) = delete;

  // Enters the region, waiting at most `milliseconds`; false on time-out.
  bool Enter(int milliseconds);
  void Exit();

 private:
  std::timed_mutex m_Mutex;
};

// Number of processors available to worker tasks (at least 1).
int MPProcessors();

// Number of live events (created, not yet deleted); for leak tests.
int MPGetLiveEventCount();

TARVELLO_NS_END
