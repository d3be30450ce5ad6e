// What the scripted filters of the console's tests share: the settings a
// run was given, what a confirmed dialog records, and a silent run's work
// (the filtered area's colours inverted), through the host's own suites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tvsdk/FilterEntry.h"

namespace console_test {

// The 'pdRw' data the run was given ("" when none) and whether its 'cnRn'
// was 1.
std::string GivenSettings(HostFilterRecord* fr, bool* fromConsole);

// Records the confirmed dialog's descriptor: an output target, settings
// and an opacity, each only when given.
void RecordConfirmed(HostFilterRecord* fr, std::optional<int32_t> target, const std::optional<std::string>& data,
                     std::optional<int32_t> opacity);

// Takes the filtered area's pixels, inverts their colours and hands them
// back; false when the host refused the pixels.
bool InvertFilteredArea(HostFilterRecord* fr);

}  // namespace console_test
