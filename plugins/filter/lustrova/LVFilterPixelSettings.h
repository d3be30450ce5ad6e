// The per-pixel settings of one portrait tile: the smoothing strengths,
// edge thresholds and final blends of the tile's first parameter record,
// the same at every position of a level and luminance band. The portrait
// frequency filter asks this object where the engine's filter reads its
// per-tile band table; the engine steps it shares with the noise filter read
// the same values as that band table, which the object holds.
#pragma once

#include <cstddef>
#include <new>

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"

TARVELLO_NS_BEGIN

class CFilterPixelSettingsAv final : public CFilterPixelSettings {
 public:
  // Zero everywhere.
  CFilterPixelSettingsAv() = default;
  ~CFilterPixelSettingsAv() override = default;

  // The object lives in storage its tile's processor holds, so that a tile
  // run allocates nothing: it is made with placement new, and the processor
  // deletes it through the virtual destructor, which frees no memory.
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*) noexcept {}
  static void* operator new(size_t) = delete;

  // Levels 0 .. levelCount - 1 of the first record's settings: strengths
  // keep their low byte, blends their low byte, thresholds are saturated
  // into 0..65535 as the engine's band table holds them.
  void Fill(const FILTERSETTINGS& first, int levelCount);

  uint8_t GetLevel0(int level, int, int, int band) override { return m_Table.strengthY[level][band]; }
  uint8_t GetLevel1(int level, int, int, int band) override { return m_Table.strengthCr[level][band]; }
  uint8_t GetLevel2(int level, int, int, int band) override { return m_Table.strengthCb[level][band]; }
  uint16_t GetThres0(int level, int, int, int band) override { return m_Table.thresholdY[level][band]; }
  uint16_t GetThres1(int level, int, int, int band) override { return m_Table.thresholdCr[level][band]; }
  uint16_t GetThres2(int level, int, int, int band) override { return m_Table.thresholdCb[level][band]; }
  uint8_t GetBlend0(int, int, int band) override { return m_Table.reductionY[band]; }
  uint8_t GetBlend1(int, int, int band) override { return m_Table.reductionCr[band]; }
  uint8_t GetBlend2(int, int, int band) override { return m_Table.reductionCb[band]; }

  // The values as the engine's band table.
  ZPTILETABLE* GetTable() { return &m_Table; }

 private:
  ZPTILETABLE m_Table{};
};

TARVELLO_NS_END
