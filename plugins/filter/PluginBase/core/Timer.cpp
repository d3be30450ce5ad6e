/*
 * Runs repeating timers as GLib timeouts that share one callback. The constructor and destructor
 * keep all_timers current, and TimerProc looks the firing source's identifier up there, so it
 * holds no pointer that a deleted timer could leave dangling.
 */
#include "core/Timer.h"

#include <glib.h>

#include <algorithm>

TARVELLO_NS_BEGIN

std::vector<CTimer*> CTimer::all_timers;
int (*gTimerProcUPP)(void*) = nullptr;

CTimer::CTimer() : m_TimerId(0) { all_timers.push_back(this); }

CTimer::~CTimer() {
  if (m_TimerId != 0) g_source_remove(static_cast<guint>(m_TimerId));
  m_TimerId = 0;
  auto it = std::find(all_timers.begin(), all_timers.end(), this);
  if (it != all_timers.end()) all_timers.erase(it);
  if (all_timers.empty()) gTimerProcUPP = nullptr;
}

void CTimer::StartTimer(int milliseconds) {
  if (m_TimerId != 0) return;
  if (!gTimerProcUPP) gTimerProcUPP = &CTimer::TimerProc;
  // Zero and negative delays become an interval of 0, since a negative number cast to guint would
  // be a very long wait.
  const guint interval = milliseconds > 0 ? static_cast<guint>(milliseconds) : 0;
  m_TimerId = static_cast<long>(g_timeout_add(interval, gTimerProcUPP, GINT_TO_POINTER(1)));
}

void CTimer::StopTimer() {
  if (m_TimerId != 0) g_source_remove(static_cast<guint>(m_TimerId));
  m_TimerId = 0;
}

CTimer* CTimer::FindTimer(long id) {
  for (CTimer* timer : all_timers)
    if (timer->m_TimerId == id) return timer;
  return nullptr;
}

int CTimer::TimerProc(void*) {
  GSource* source = g_main_current_source();
  const long id = source ? static_cast<long>(g_source_get_id(source)) : 0;
  // Identifier 0 must not be looked up, as it would match any stopped timer.
  CTimer* timer = id != 0 ? FindTimer(id) : nullptr;
  if (!timer) return G_SOURCE_REMOVE;
  try {
    // OnTimer may stop, restart or even delete its own timer.
    timer->OnTimer();
  } catch (...) {
    if (CTimer* failed = FindTimer(id)) {
      failed->StopTimer();
      try {
        failed->OnTimerException();
      } catch (...) {
      }
    }
    return G_SOURCE_REMOVE;
  }
  // Looked up again because OnTimer may have deleted the timer; after a stop or restart the old
  // identifier matches nothing, so this source ends.
  return FindTimer(id) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

TARVELLO_NS_END
