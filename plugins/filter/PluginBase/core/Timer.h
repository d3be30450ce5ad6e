// CTimer: the framework's repeating main-thread timer. Subclasses override
// OnTimer. Every timer is a timeout on the GLib main context, so it also
// fires inside the nested main loops of modal dialogs; one shared callback
// finds the timer that fired by its identifier.
#pragma once

#include <vector>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CTimer {
 public:
  CTimer();
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  // The running timeout's identifier; 0 while the timer is stopped.
  virtual long GetTimerId() { return m_TimerId; }
  virtual long* GetTimerIdPtr() { return &m_TimerId; }
  virtual void SetTimerId(long id) { m_TimerId = id; }
  virtual ~CTimer();

  // Starts firing every milliseconds (first tick after one interval). A
  // running timer keeps its interval: stop it first to change it.
  virtual void StartTimer(int milliseconds);
  virtual void StopTimer();
  // One tick, on the main thread.
  virtual void OnTimer() = 0;
  // Called when OnTimer threw: the timer has been stopped and the exception
  // swallowed, so nothing escapes into the main loop.
  virtual void OnTimerException() {}

  bool IsRunning() const { return m_TimerId != 0; }

  // The first live timer with that identifier, or null.
  static CTimer* FindTimer(long id);

  // Every constructed, not yet destroyed timer, in construction order.
  static std::vector<CTimer*> all_timers;

 private:
  static int TimerProc(void* userData);

  long m_TimerId;
};

// The shared timer callback; null while no timer has been started since the
// last timer was destroyed.
extern int (*gTimerProcUPP)(void*);

TARVELLO_NS_END
