// The luminance histogram the tone-curve box draws behind the curve: 256
// counts of the 8-bit Lab lightness of the image being filtered. It is
// built once per run, from 8-bit copies of the image read tile by tile: Lab
// images count their lightness plane directly, other images go through the
// host's colour conversion to Lab, 10000 pixels per call.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CImageCacheableDataProvider;

namespace Grain {

class CLuminanceHistogram {
 public:
  static constexpr int kBins = 256;
  // Pixels the host converts per call, and the side of the tiles read.
  static constexpr int kBatch = 10000;
  static constexpr int kTileSide = 512;

  // Counts the provider's image, unless this run counted it already. False,
  // with the counts cleared, when a tile could not be read; throws the
  // host's code when the colour conversion is missing.
  bool Build(CImageCacheableDataProvider* provider);
  bool IsBuilt() const { return m_Built; }
  // Forgets the counts: the next Build counts again.
  void Reset();

  const int64_t* GetCounts() const { return m_Counts; }
  int64_t GetCount(int bin) const { return bin >= 0 && bin < kBins ? m_Counts[bin] : 0; }
  int64_t GetMaxCount() const;

  // Height of a bar of `count` in a box of `height` pixels whose tallest bar
  // is `maxCount`: 0 when nothing was counted.
  static int BarHeight(int64_t count, int64_t maxCount, int height);

 private:
  int64_t m_Counts[kBins] = {};
  bool m_Built = false;
};

}  // namespace Grain
TARVELLO_NS_END
