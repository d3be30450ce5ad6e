// The framework's product filter: a tile scheduler whose per-tile operation
// runs the noise engine. For each tile it builds the engine's tile record,
// copies the image's noise profile, makes one filter-parameter record per
// mask entry from the tile's own parameters, adapts records and profile to
// the preview scale and lends the tile a work-memory record from a pool kept
// on the main thread. Products supply the translation of their values into
// filter records.
#pragma once

#include <memory_resource>
#include <vector>

#include "core/FrameworkNamespace.h"
#include "core/ImageFilter.h"
#include "core/ImageFilterValueProvider.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "engine/EngineRecords.h"
#include "engine/FilterMemory.h"
#include "engine/FilterProcessor.h"

TARVELLO_NS_BEGIN

class CImageTile;

// The value definitions one tile's parameters are translated with, in the
// order of the tile's parameter list, with the key each was asked for.
class CFilterDefinitions : public CValueList {
 public:
  std::vector<long>& GetKeys() { return m_Keys; }
  // The definition asked for with key, or null.
  CValue* Find(long key);
  // Entry i when it was asked for with key, else the first one that was.
  CValue* FindAt(size_t i, long key);

 private:
  std::vector<long> m_Keys;
};

class CImageZPBaseFilter : public CImageFilter {
 public:
  // Value keys of the portrait product's mask entries.
  static constexpr long kMaskMatteKey = 'lvSa';
  static constexpr long kMaskMergeKey = 'lvMg';
  static constexpr long kMaskHueKey = 'lvSh';
  static constexpr long kMaskEntriesKey = 'lvMs';

  using FilterRecords = std::pmr::vector<ZPNOISEFILTER>;

  CImageZPBaseFilter() = default;
  // Collects running tiles and frees every work-memory record.
  ~CImageZPBaseFilter() override;

  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) override;
  void OnPreFilter(CImageFilterEntry* entry) override;
  void OnPostFilter(CImageFilterEntry* entry) override;
  void CleanUp() override;
  void CleanUpEntry(CImageFilterEntry* entry) override;

  virtual bool IsProfiling() { return m_Profiling; }
  virtual void SetProfiling(bool profiling) { m_Profiling = profiling; }
  virtual ZPNOISEPROFILE* GetProfile() { return m_Profile; }
  virtual void SetProfile(ZPNOISEPROFILE* profile) { m_Profile = profile; }
  virtual CImageFilterValueProvider* GetValueProvider() { return m_ValueProvider; }
  virtual void SetValueProvider(CImageFilterValueProvider* provider) { m_ValueProvider = provider; }
  virtual void CreateFilterParams(CImageTile* tile, FilterRecords* records,
                                  CValueDataList* parameters);
  // The product's translation of its values into the noise engine's
  // records; a product that runs a processor of its own with records of its
  // own (FilterTile) leaves them as they are.
  virtual void ScaleFilterParam(ZPNOISEFILTER* record, float percent) {
    (void)record;
    (void)percent;
  }
  virtual void ScaleFilterProfile(ZPNOISEPROFILE* profile, float percent) {
    (void)profile;
    (void)percent;
  }
  virtual void PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* record,
                                  CValueDataList* parameters, long mapKey) {
    (void)tile;
    (void)record;
    (void)parameters;
    (void)mapKey;
  }
  virtual void TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition,
                                               CValueData* value, long mapKey) {
    (void)record;
    (void)definition;
    (void)value;
    (void)mapKey;
  }
  // The definition of a value: while a tile is filtered, the copy taken on
  // the main thread when the tile's task was prepared; otherwise the value
  // provider's copy, or a plain 0..100 definition without a provider.
  virtual CValue RetrieveFilterParamValue(long key);
  virtual void TranslateFilterParam(ZPNOISEFILTER* record, CValueDataList* parameters,
                                    long mapKey);
  virtual void InitFilterProcessor(CImageTile* tile, CGenericFilterProcessor* processor,
                                   CValueDataList* parameters);
  virtual bool HasOutputTransparencyData(CImageTile* tile, CValueDataList* parameters) {
    (void)tile;
    (void)parameters;
    return false;
  }
  virtual bool IsMaskSpecifiedFilter() { return false; }

  // Calls visit(definition, value) for every value of the list in list
  // order, with its definition as RetrieveFilterParamValue gives it (on a
  // worker task the copy taken when the tile was prepared, read in place).
  template <typename Visit>
  void ForEachFilterParam(CValueDataList* parameters, Visit&& visit) {
    if (parameters == nullptr) return;
    std::vector<CValueData>& values = parameters->GetValues();
    CFilterDefinitions* definitions = CurrentDefinitions();
    for (size_t i = 0; i < values.size(); ++i) {
      CValueData& value = values[i];
      const long key = value.GetValueKey();
      // The snapshot is read in place: no copy on the worker task.
      if (CValue* found = definitions != nullptr ? definitions->FindAt(i, key) : nullptr) {
        visit(found, &value);
        continue;
      }
      CValue definition = RetrieveFilterParamValue(key);
      visit(&definition, &value);
    }
  }

  // Records waiting in the pool (for tests and diagnostics).
  int GetPooledMemoryCount() const { return static_cast<int>(m_Pool.size()); }

 protected:
  // Fills a new pooled work-memory record for tiles up to width x height
  // (the engine's ZPAllocateFilterMemory); a product whose engine steps need
  // more buffers allocates them here. Throws std::bad_alloc.
  virtual void AllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height,
                                    int bitsPerPixel, bool withOpacity);
  // What OnFilter does, with the given processor: a product whose engine
  // replaces processor steps passes its own variant.
  void FilterTile(CImageTile* tile, CValueDataList* parameters, bool save,
                  CGenericFilterProcessor& processor);

  // The definitions of the running tile's values, or null outside a tile.
  static CFilterDefinitions* CurrentDefinitions();

 private:
  // Copies the definitions of every value of the entry's list into the
  // record, so the worker task never reads the provider's live values.
  void SnapshotDefinitions(ZPFILTERMEMORY* memory, CValueDataList* parameters);
  static void DeleteRecord(ZPFILTERMEMORY* memory);

  bool m_Profiling = false;
  ZPNOISEPROFILE* m_Profile = nullptr;
  CImageFilterValueProvider* m_ValueProvider = nullptr;
  std::vector<ZPFILTERMEMORY*> m_Pool;  // returned records, reused last in first out
};

TARVELLO_NS_END
