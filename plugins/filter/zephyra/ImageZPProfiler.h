// CImageZPProfiler: measures how much noise the image holds before the
// dialog opens, per pyramid level of the noise engine, per luminance band
// and for the luminance and the two colour-difference channels.
//
// It is a tile filter of the noise filter's family, run once over every
// tile of the whole image with the engine in measuring mode: the engine
// leaves per-tile, per-level sums in the profiler's measurement tables and
// no pixel changes. The profiler then reduces the sums to one profile with
// gap filling, a luminance model on the finest level, limits between levels
// and a smoothing across bands. The filled profile belongs to the image
// filter that later filters the image.
#pragma once

#include <vector>

#include "core/FrameworkNamespace.h"
#include "engine/EngineRecords.h"
#include "engine/FilterMemory.h"
#include "engine/ImageZPBaseFilter.h"

TARVELLO_NS_BEGIN

class CImage;
class CImageCacheableDataProvider;

class CImageZPProfiler : public CImageZPBaseFilter {
 public:
  // Levels the profile fills, and the largest noise value it keeps.
  static constexpr int kProfileLevels = 6;
  static constexpr int kMaxNoiseValue = 21906;
  static constexpr int kTileSize = 600;
  static constexpr int kTilePadding = 92;

  CImageZPProfiler() = default;
  // Collects running tiles and frees every pooled work record.
  ~CImageZPProfiler() override;

  // After the base filter lends the tile its filter memory, the tile gets a
  // pooled profiler work record (a new one sized for the image's largest
  // tile when the pool is empty).
  void OnPreFilter(CImageFilterEntry* entry) override;
  // The tile's profiler work record goes back into the pool and its
  // samples are freed (the measurement is all the pass keeps of a tile).
  void OnPostFilter(CImageFilterEntry* entry) override;
  // Frees every pooled work record (after the base filter's clean-up).
  void CleanUp() override;

  // Profiling prepares no filter parameters: the parameter hooks do nothing.
  void ScaleFilterParam(ZPNOISEFILTER*, float) override {}
  void ScaleFilterProfile(ZPNOISEPROFILE*, float) override {}
  void PrepareFilterParam(CImageTile*, ZPNOISEFILTER*, CValueDataList*, long) override {}
  void TranslateFilterParamSingleValue(ZPNOISEFILTER*, CValue*, CValueData*, long) override {}
  // A blank value: key 0, value 0, no range and no texts.
  CValue RetrieveFilterParamValue(long key) override;
  // Points the processor's measurement output at the tile's own level
  // records.
  void InitFilterProcessor(CImageTile* tile, CGenericFilterProcessor* processor,
                           CValueDataList* parameters) override;
  bool HasOutputTransparencyData(CImageTile*, CValueDataList*) override { return false; }

  // Measures every queued tile and builds the profile given with
  // SetProfile. The owner has initialised the scheduler (Init) and queued
  // every tile of the image (AddTile(tile, false, nullptr)). False, and
  // nothing touched, when no profile was given; false too when a tile could
  // not be measured (GetError tells why): the profile is then not filled.
  virtual bool BuildProfile(CImage* image);

  // The whole pass over the image a provider serves, in the tiling of the
  // final apply (600-pixel tiles, 92 pixels of padding): the tiles are made,
  // measured on at most `tasks` tasks into the profile given with
  // SetProfile, and deleted again. Without a provider (no image) no tile is
  // measured. False when no profile was given or a tile could not be
  // measured (GetError).
  bool ProfileImage(CImageCacheableDataProvider* provider, int tasks);

  // Reduces the per-tile measurements of `tiles` tiles to the profile:
  // levels 0..5 get summed weights and averaged noise values; scaled
  // measurements (4 fractional bits) are shifted to whole units, gaps
  // between measured bands filled and the finest level's luminance
  // modelled. Weight totals are summed in 64 bits and kept at most at the
  // largest 16-bit weight, so the profile does not depend on how many tiles
  // the image has.
  static void FillProfile(ZPNOISEPROFILE* profile, bool scaled, bool luminanceOnly,
                          const _SECTIONPROFILE* sections, int tiles);
  // Smooths each level's noise values across the bands, once or twice per
  // channel, and limits them to kMaxNoiseValue.
  static void SmoothenProfile(ZPNOISEPROFILE* profile, bool twice);

  // Work records waiting in the pool (tests and diagnostics).
  int GetPooledProfilerMemoryCount() const { return static_cast<int>(m_FreeRecords.size()); }

 private:
  static void DeleteRecord(ZPPROFILERMEMORY* record);

  std::vector<ZPPROFILERMEMORY*> m_FreeRecords;
  // The measurements of the running pass, one record per tile in tile-index
  // order.
  std::vector<_SECTIONPROFILE> m_Sections;
};

TARVELLO_NS_END
