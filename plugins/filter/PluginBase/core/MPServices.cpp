/*
 * Implements worker threads, flag events and timed locks on the standard library. A task's entry
 * typically signals an event that another thread polls or waits on, and a successful wait consumes
 * the flags. Two process-wide atomic counters follow live tasks and events.
 */
#include "core/MPServices.h"

#include <atomic>

TARVELLO_NS_BEGIN

namespace {
std::atomic<int> sLiveTasks{0};
std::atomic<int> sLiveEvents{0};
}  // namespace

void MPEvent::Set(uint32_t flags) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Flags |= flags;
  }
  m_Signal.notify_all();
}

bool MPEvent::Wait(int64_t microseconds, uint32_t* flags) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // Flags that are already set skip the wait, and the predicate keeps a spurious wake-up from
  // ending it early.
  if (m_Flags == 0 && microseconds > 0)
    m_Signal.wait_for(lock, std::chrono::microseconds(microseconds), [this] { return m_Flags != 0; });
  if (m_Flags == 0) return false;
  if (flags) *flags = m_Flags;
  m_Flags = 0;
  return true;
}

MPEventID MPCreateEvent() {
  ++sLiveEvents;
  return new MPEvent();
}

void MPDeleteEvent(MPEventID event) {
  if (!event) return;
  --sLiveEvents;
  delete event;
}

void MPSetEvent(MPEventID event, uint32_t flags) {
  if (event) event->Set(flags);
}

bool MPWaitForSingleEvent(MPEventID event, int64_t microseconds) {
  if (!event) return false;
  uint32_t flags = 0;
  // The wait clears the flags even if they differ from 1: flags 3 give false and leave the event
  // empty.
  return event->Wait(microseconds, &flags) && flags == 1;
}

int MPGetLiveEventCount() { return sLiveEvents.load(); }

MPTask::MPTask(std::function<void()> entry) {
  // Counted before the thread starts, so the thread's own decrement cannot come first.
  ++sLiveTasks;
  try {
    m_Thread = std::thread([fn = std::move(entry)]() {
      // The entry is the scheduler's task procedure, which catches
      // everything itself; this guard only keeps a stray exception from
      // terminating the host process.
      try {
        fn();
      } catch (...) {
      }
      --sLiveTasks;
    });
  } catch (...) {
    --sLiveTasks;  // the thread could not be started
    throw;
  }
}

MPTask::~MPTask() { Join(); }

void MPTask::Join() {
  if (m_Thread.joinable()) m_Thread.join();
}

int MPTask::GetLiveCount() { return sLiveTasks.load(); }

bool MPCriticalRegion::Enter(int milliseconds) {
  return m_Mutex.try_lock_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}

// Must be called by the thread that entered, as the mutex is owned by its locking thread.
void MPCriticalRegion::Exit() { m_Mutex.unlock(); }

int MPProcessors() {
  // The library returns 0 when the number is unknown.
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

TARVELLO_NS_END
