/*
 * Reads the time from a replaceable source function or, when none is set, from the system clock.
 */
#include "core/Clock.h"

#include <chrono>

TARVELLO_NS_BEGIN

namespace {
// Seconds between the Unix epoch and 1 January 2001.
constexpr int64_t kEpoch2001 = 978307200;
MillisecsSource gMillisecsSource = nullptr;
}  // namespace

uint64_t GetMillisecs() {
  if (gMillisecsSource) return gMillisecsSource();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Unix time 978307201500 ms, for example, gives 1500.
  return static_cast<uint64_t>(ms - kEpoch2001 * 1000);
}

void SetMillisecsSource(MillisecsSource source) { gMillisecsSource = source; }

TARVELLO_NS_END
