// The luminance histogram the tone-curve box draws behind the curve: 256
// counts of the 8-bit Lab lightness of the image being filtered. It is
// built once per run, from the 8-bit copy of the image the data provider
// keeps (without asking the host again), read tile by tile: Lab
// images count their lightness plane directly; other images count how
// often each RGB colour occurs, then have the host convert every colour
// that occurs once to Lab, 10000 colours per call, and add its count to the
// bin of its lightness (the counts are those of converting every pixel; a
// photograph has far fewer colours than pixels).
//
// The counting can run in slices (Begin, then Continue until it is done),
// so that a dialog shows first and counts on its main loop afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/FrameworkNamespace.h"
#include "core/Image.h"
#include "tvsdk/ColorSpaceSuite.h"

TARVELLO_NS_BEGIN

class CImageCacheableDataProvider;

namespace Grain {

class CLuminanceHistogram {
 public:
  static constexpr int kBins = 256;
  // Colours the host converts per call.
  static constexpr int kBatch = 10000;

  CLuminanceHistogram();
  ~CLuminanceHistogram();
  CLuminanceHistogram(const CLuminanceHistogram&) = delete;
  CLuminanceHistogram& operator=(const CLuminanceHistogram&) = delete;

  // Counts the provider's image at once, unless this run counted it
  // already. False, with the counts cleared, when a tile could not be read;
  // throws the host's code when the colour conversion is missing.
  bool Build(CImageCacheableDataProvider* provider);

  // Where a counting in slices stands.
  enum class Progress { Counting, Done, Failed };
  // Starts counting the provider's image (Done at once when it is counted
  // already or empty, Failed without an image).
  Progress Begin(CImageCacheableDataProvider* provider);
  // Counts on until `until` has passed (at least one tile or one host call
  // each time); Done once every pixel is counted. Failed clears the
  // counts; an exception of the host's conversion clears them too and
  // passes on.
  Progress Continue(std::chrono::steady_clock::time_point until);
  bool IsCounting() const { return m_Provider != nullptr; }

  bool IsBuilt() const { return m_Built; }
  // Forgets the counts (and a counting under way): the next Build counts
  // again.
  void Reset();

  const int64_t* GetCounts() const { return m_Counts; }
  int64_t GetCount(int bin) const { return bin >= 0 && bin < kBins ? m_Counts[bin] : 0; }
  int64_t GetMaxCount() const;

  // Height of a bar of `count` in a box of `height` pixels whose tallest bar
  // is `maxCount`: 0 when nothing was counted.
  static int BarHeight(int64_t count, int64_t maxCount, int height);

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  // Reads the next tile into the counts; false when it cannot be read.
  bool CountTile();
  // Converts the next batch of colours and counts their pixels.
  void ConvertBatch();
  Progress Fail();
  void Finish();

  int64_t m_Counts[kBins] = {};
  bool m_Built = false;

  // The counting under way.
  CImageCacheableDataProvider* m_Provider = nullptr;
  CImage m_Image;
  int m_NextTile = 0;
  // How often each colour (red << 16 | green << 8 | blue) occurs, and one
  // bit per run of 64 colours of which one occurs at least once.
  std::unique_ptr<uint32_t[], FreeDeleter> m_Colours;
  std::unique_ptr<uint64_t[], FreeDeleter> m_Occupied;
  uint32_t m_NextColour = 0;
  const HostColorSpaceSuite* m_Suite = nullptr;
};

}  // namespace Grain
TARVELLO_NS_END
