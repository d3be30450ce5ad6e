// What the TestAdd fixture product makes of a host sample.
#pragma once

#include <algorithm>
#include <cstdint>

// amount is the product's 'tsAd'; weight the selection byte (255 without).
inline int TestAddResult8(int v, int amount, int weight) { return std::min(255, v + amount * weight / 255); }

// 16-bit host samples (0..32768) pass through the working range 0..65535;
// the working maximum goes back as the host's 32768.
inline int TestAddResult16(int v, int amount, int weight) {
  const int working = std::min(std::min(2 * v, 65535) + amount * 256 * weight / 255, 65535);
  return working == 65535 ? 32768 : working >> 1;
}
