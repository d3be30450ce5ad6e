/*
 * Filters image tiles one at a time with the noise engine. On the main thread OnPreFilter lends
 * the tile a work-memory record and copies the definitions of its values into it; FilterTile then
 * turns the tile, a private profile and the translated filter records into processor input and
 * runs it, and OnPostFilter puts the record back into the pool. During FilterTile a thread-local
 * pointer leads the translation code to that snapshot. A tile without a record is left unfiltered.
 */
#include "engine/ImageZPBaseFilter.h"

#include <algorithm>
#include <cstring>

#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/ImageTile.h"

TARVELLO_NS_BEGIN

namespace {

// The definitions of the tile the calling worker task is filtering.
thread_local CFilterDefinitions* t_definitions = nullptr;

// Points t_definitions at one tile's snapshot for the length of a block. The former pointer is put
// back rather than null, so a scope may be opened inside another, and the destructor also restores
// it when filtering throws.
class DefinitionsScope {
 public:
  explicit DefinitionsScope(CFilterDefinitions* definitions) : m_previous(t_definitions) {
    t_definitions = definitions;
  }
  ~DefinitionsScope() { t_definitions = m_previous; }
  DefinitionsScope(const DefinitionsScope&) = delete;
  DefinitionsScope& operator=(const DefinitionsScope&) = delete;

 private:
  CFilterDefinitions* m_previous;
};

// Records of this pool carry a CFilterDefinitions in their definitions slot.
CFilterDefinitions* DefinitionsOf(ZPFILTERMEMORY* memory) {
  return static_cast<CFilterDefinitions*>(memory->definitions);
}

CImagePSTileData* PSData(CImageTile* tile) {
  return tile != nullptr ? dynamic_cast<CImagePSTileData*>(tile->GetData()) : nullptr;
}

bool HasTransparency(CImageTile* tile) {
  CImagePSTileData* data = PSData(tile);
  return data != nullptr && data->GetTransData() != nullptr;
}

}  // namespace

CImageZPBaseFilter::~CImageZPBaseFilter() {
  StopFilter();
  for (ZPFILTERMEMORY* memory : m_Pool) DeleteRecord(memory);
  m_Pool.clear();
}

CValue* CFilterDefinitions::Find(long key) {
  for (size_t i = 0; i < m_Keys.size() && i < m_Values.size(); ++i) {
    if (m_Keys[i] == key) return &m_Values[i];
  }
  return nullptr;
}

// The snapshot was taken in list order, so entry i normally matches at once and a walk over n
// values stays linear. The key check catches a list that differs from the copied one and falls
// back to the search.
CValue* CFilterDefinitions::FindAt(size_t i, long key) {
  if (i < m_Keys.size() && i < m_Values.size() && m_Keys[i] == key) return &m_Values[i];
  return Find(key);
}

CFilterDefinitions* CImageZPBaseFilter::CurrentDefinitions() { return t_definitions; }

void CImageZPBaseFilter::DeleteRecord(ZPFILTERMEMORY* memory) {
  if (memory == nullptr) return;
  ZPFreeFilterMemory(memory);
  delete memory->definitions;
  delete memory;
}

CValue CImageZPBaseFilter::RetrieveFilterParamValue(long key) {
  if (CFilterDefinitions* definitions = t_definitions) {
    if (CValue* found = definitions->Find(key)) return *found;
  }
  if (m_ValueProvider != nullptr) return m_ValueProvider->GetFilterValueCopy(key);
  CValue plain(0, 100, 0, 1, 100);
  plain.SetValueKey(0);
  return plain;
}

void CImageZPBaseFilter::TranslateFilterParam(ZPNOISEFILTER* record, CValueDataList* parameters,
                                              long mapKey) {
  if (record == nullptr) return;
  ForEachFilterParam(parameters, [&](CValue* definition, CValueData* value) {
    TranslateFilterParamSingleValue(record, definition, value, mapKey);
  });
}

// Chooses the map keys and makes one record for each. A set matte with merge off gives a single
// record for the hue's map key; otherwise every distinct entry key gets one, so keys 7, 3, 7 give
// records for 3 and 7. With no entries a single unmapped record is made.
void CImageZPBaseFilter::CreateFilterParams(CImageTile* tile, FilterRecords* records,
                                            CValueDataList* parameters) {
  if (records == nullptr || parameters == nullptr) return;
  auto intOf = [parameters](long key) {
    CValueData* v = parameters->GetByKey(key);
    return v != nullptr ? v->GetInt() : 0;
  };
  auto addRecord = [&](long mapKey) {
    // Starts zeroed, so fields no value is translated into are 0. PrepareFilterParam must follow
    // the translation, since an override may derive fields from translated ones.
    ZPNOISEFILTER record{};
    TranslateFilterParam(&record, parameters, mapKey);
    PrepareFilterParam(tile, &record, parameters, mapKey);
    records->push_back(record);
  };
  const int matte = intOf(kMaskMatteKey);
  const int merge = intOf(kMaskMergeKey);
  if (matte != 0 && merge == 0) {
    CValueData* hue = parameters->GetByKey(kMaskHueKey);
    addRecord(hue != nullptr ? hue->GetMapKey() : kUnmappedKey);
    return;
  }
  CValueData* entries = parameters->GetByKey(kMaskEntriesKey);
  CValueData::ForeignKeyList* keys = entries != nullptr ? entries->GetForeignKeys() : nullptr;
  if (keys == nullptr || keys->empty()) {
    addRecord(kUnmappedKey);
    return;
  }
  // Works on a copy, which leaves the tile's own key list in its order. std::unique drops only
  // neighbouring duplicates, hence the sort before it.
  std::vector<long> sorted(*keys);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (long key : sorted) addRecord(key);
}

void CImageZPBaseFilter::InitFilterProcessor(CImageTile* tile, CGenericFilterProcessor* processor,
                                             CValueDataList* parameters) {
  CImage* image = tile != nullptr ? tile->GetImage() : nullptr;
  const float percent = image != nullptr ? image->GetScalePerc() : 100.0f;
  // Records are made at full scale first; the scaling hooks then adapt them and the profile in
  // place.
  CreateFilterParams(tile, &processor->filters, parameters);
  if (percent != 100.0f) {
    for (ZPNOISEFILTER& record : processor->filters) ScaleFilterParam(&record, percent);
    ScaleFilterProfile(processor->profile, percent);
  }
}

void CImageZPBaseFilter::OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) {
  CGenericFilterProcessor processor;
  FilterTile(tile, parameters, save, processor);
}

void CImageZPBaseFilter::AllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height,
                                              int bitsPerPixel, bool withOpacity) {
  ZPAllocateFilterMemory(memory, 1, width, height, bitsPerPixel, withOpacity);
}

void CImageZPBaseFilter::FilterTile(CImageTile* tile, CValueDataList* parameters, bool save,
                                    CGenericFilterProcessor& processor) {
  CImagePSTileData* data = PSData(tile);
  if (data == nullptr || m_Profile == nullptr) return;
  ZPFILTERMEMORY* memory = data->GetFilterMemory();
  if (memory == nullptr) return;
  auto* profilerMemory = static_cast<ZPPROFILERMEMORY*>(data->GetProfilerMemory());
  DefinitionsScope scope(DefinitionsOf(memory));

  // A copy for this tile alone: ScaleFilterProfile writes into it, and on the shared profile each
  // further tile would scale the result of the last.
  ZPNOISEPROFILE profile = *m_Profile;
  const int w = tile->GetWidth();
  const int h = tile->GetHeight();
  const _RECT outer = tile->GetOuterRect();
  const _RECT inner = tile->GetInnerRect();
  ZPIMAGETILE record{};
  record.innerRect = _RECT{inner.left - outer.left, inner.top - outer.top, inner.right - outer.left,
                           inner.bottom - outer.top};
  record.outerRect = _RECT{0, 0, w, h};
  record.imageX = outer.left;
  record.imageY = outer.top;
  record.data = data->GetSourceData();
  record.maskData = static_cast<uint8_t*>(data->GetMaskData());
  record.colorMaskData = static_cast<uint8_t*>(data->GetColorMaskData());
  record.hslData = nullptr;
  record.colorSequence = tile->GetColorSequence();
  record.labMode = tile->IsLABMode();
  if (const auto* trans = static_cast<const uint8_t*>(data->GetTransData())) {
    // A record without the opacity pyramid cannot take a transparent tile.
    if (memory->level[0].opacity == nullptr) return;
    // One byte per pixel, with the product formed as size_t so it cannot overflow int. The engine
    // gets the copy, not the tile's own transparency plane.
    std::memcpy(memory->level[0].opacity, trans, static_cast<size_t>(w) * h);
    record.transData = memory->level[0].opacity;
  }

  processor.tiles.count = 1;
  processor.tiles.tile = &record;
  processor.filterMemory = memory;
  processor.profilerMemory = profilerMemory;
  processor.profile = &profile;
  processor.bitsPerPixel = tile->GetBpp();
  processor.profiling = IsProfiling();
  processor.maskSpecified = IsMaskSpecifiedFilter();
  CImage* image = tile->GetImage();
  auto* provider = image != nullptr
                       ? dynamic_cast<CImageCacheableDataProvider*>(image->GetDataProvider())
                       : nullptr;
  processor.outputTransparency = save && provider != nullptr &&
                                 provider->IsTransparencyAvailable() &&
                                 HasOutputTransparencyData(tile, parameters);
  processor.scale = image != nullptr ? image->GetScale() : 1.0f;
  InitFilterProcessor(tile, &processor, parameters);
  processor.Process(w, h);
  processor.tiles.tile = nullptr;  // the record lives only during this call
  if (!processor.outputTransparency) data->SetOutTransData(nullptr);
}

void CImageZPBaseFilter::SnapshotDefinitions(ZPFILTERMEMORY* memory, CValueDataList* parameters) {
  if (memory->definitions == nullptr) memory->definitions = new CFilterDefinitions;
  CFilterDefinitions* snapshot = DefinitionsOf(memory);
  std::vector<CValue>& definitions = snapshot->GetValues();
  std::vector<long>& keys = snapshot->GetKeys();
  // Emptied before the null check, so a pooled record never brings along the definitions of its
  // previous tile.
  definitions.clear();
  keys.clear();
  if (parameters == nullptr) return;
  // Asked outside any tile, so the provider (or a product's override) is
  // consulted, never an older snapshot.
  DefinitionsScope outside(nullptr);
  // Duplicate keys get an entry each, which keeps index i here equal to index i in the parameter
  // list, as FindAt expects.
  for (CValueData& value : parameters->GetValues()) {
    keys.push_back(value.GetValueKey());
    definitions.push_back(RetrieveFilterParamValue(value.GetValueKey()));
  }
}

void CImageZPBaseFilter::OnPreFilter(CImageFilterEntry* entry) {
  CImageTile* tile = entry != nullptr ? entry->GetTile() : nullptr;
  CImageTileData* data = tile != nullptr ? tile->GetData() : nullptr;
  if (data == nullptr) return;
  CImage* image = tile->GetImage();
  int width = image != nullptr ? image->GetMaxTileWidth() : tile->GetWidth();
  int height = image != nullptr ? image->GetMaxTileHeight() : tile->GetHeight();
  const bool opacity = HasTransparency(tile);
  ZPFILTERMEMORY* memory = nullptr;
  // Reuse the last returned record only when the image's largest tile fits
  // in both directions and it has the opacity pyramid the tile needs.
  if (!m_Pool.empty() && ZPFilterMemoryFits(m_Pool.back(), width, height, opacity)) {
    memory = m_Pool.back();
    m_Pool.pop_back();
  } else {
    // A new record is sized for the largest tile of all registered images, so it can serve them
    // later: 512 x 512 here and 1024 x 256 elsewhere give 1024 x 512.
    for (int i = 0; i < GetRegisteredImagesCount(); ++i) {
      if (CImage* other = GetRegisteredImage(i)) {
        width = std::max(width, other->GetMaxTileWidth());
        height = std::max(height, other->GetMaxTileHeight());
      }
    }
    memory = new ZPFILTERMEMORY{};
    try {
      ZPInitFilterMemory(memory);
      AllocateFilterMemory(memory, width, height, tile->GetBpp(), opacity);
    } catch (...) {
      // Neither the tile nor the pool knows the record yet, so it has to be freed here before the
      // error goes on.
      DeleteRecord(memory);
      throw;
    }
  }
  // From here the tile holds the record until OnPostFilter or CleanUpEntry takes it. This comes
  // before the snapshot, so the record stays reachable if copying a definition throws.
  data->SetFilterMemory(memory);
  data->SetProfilerMemory(nullptr);
  SnapshotDefinitions(memory, entry->GetFilterParamValues());
}

void CImageZPBaseFilter::OnPostFilter(CImageFilterEntry* entry) {
  CImageTile* tile = entry != nullptr ? entry->GetTile() : nullptr;
  CImageTileData* data = tile != nullptr ? tile->GetData() : nullptr;
  if (data == nullptr || data->GetFilterMemory() == nullptr) return;
  // Pooled before the tile lets go, so the record is not lost if push_back throws. The null set
  // afterwards makes a second call return early instead of pooling it twice.
  m_Pool.push_back(data->GetFilterMemory());
  data->SetFilterMemory(nullptr);
}

// Frees waiting records only; those lent to tiles are untouched. Clearing the list keeps the
// destructor from deleting them again.
void CImageZPBaseFilter::CleanUp() {
  for (ZPFILTERMEMORY* memory : m_Pool) DeleteRecord(memory);
  m_Pool.clear();
}

void CImageZPBaseFilter::CleanUpEntry(CImageFilterEntry* entry) {
  CImageTile* tile = entry != nullptr ? entry->GetTile() : nullptr;
  CImageTileData* data = tile != nullptr ? tile->GetData() : nullptr;
  if (data == nullptr || data->GetFilterMemory() == nullptr) return;
  DeleteRecord(data->GetFilterMemory());
  data->SetFilterMemory(nullptr);
}

TARVELLO_NS_END
