// The framework's millisecond clock.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// Wall-clock milliseconds since 1 January 2001, 00:00 UTC. The history's
// 500 ms merging, list identifiers and scheduler parameter ids count on it.
uint64_t GetMillisecs();

// Replaces the clock (tests drive the history's merging with it); null
// restores the system clock.
using MillisecsSource = uint64_t (*)();
void SetMillisecsSource(MillisecsSource source);

TARVELLO_NS_END
