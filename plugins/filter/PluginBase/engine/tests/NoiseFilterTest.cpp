// The noise-filter base (records per mask entry, scaling, work-memory pool,
// definitions read on the main thread) and the noise product's tile filter
// (value translation, derived fields, preview scaling).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include "../../core/tests/FakeImageProvider.h"
#include "EngineTestSupport.h"
#include "core/Image.h"
#include "engine/ImageZPFilter.h"

using namespace enginetest;

namespace {

// Definitions as the noise product declares them, handed out by key.
class DefinitionProvider : public CImageFilterValueProvider {
 public:
  // The thread that builds the provider counts as the main thread, so a test has to construct it
  // on the thread that later calls the filter.
  DefinitionProvider() : m_main(std::this_thread::get_id()) {
    for (long key : {'stvB', 'stvC', 'stvD', 'stvE', 'stvF', 'stvG'}) Define(key, -20, 20, 0, 500);
    for (long key : {'stvK', 'stvL', 'stvM', 'stvN', 'stvO', 'stvP', 'st4B', 'st4C', 'st4E', 'st41',
                     'st43', 'st45', 'st46', 'st47', 'st48', 'st49'}) {
      Define(key, 0, 100, 100, 128);
    }
    for (long key : {'stvQ', 'stvR', 'stvT', 'st4F', 'st4H', 'st4J', 'st4K', 'st4L', 'st4M', 'st4N'}) {
      Define(key, -20, 20, 0, 200);
    }
    for (long key : {'st4S', 'st4T', 'stvH', 'stvU'}) Define(key, 0, 20, 0, 100);
    Define('stvA', 0, 4, 0, 100);
  }
  // Counts the call before the lookup, so a request for an unknown key is counted as well. A key
  // that was never defined, such as 'stvS' or 'pdNo', gets a plain range of 0 to 100 with default
  // 0.
  CValue GetFilterValueCopy(long key) override {
    ++calls;
    if (std::this_thread::get_id() != m_main) ++offMainThread;
    auto it = m_defs.find(key);
    return it != m_defs.end() ? it->second : CValue(0, 100, 0, 1, 100);
  }
  // Atomic because a wrong call from a worker task would touch the counters at the same time as
  // the main thread, and the test still has to count it reliably.
  std::atomic<int> calls{0};
  std::atomic<int> offMainThread{0};

 private:
  // The real maximum is what a setting of 100 stands for, not what the upper limit stands for: a
  // level limited to 20 with a real maximum of 500 reaches 100 at most.
  void Define(long key, int lo, int hi, int def, int maxReal) {
    CValue v(lo, hi, def, 1, maxReal);
    v.SetValueKey(key);
    m_defs[key] = v;
  }
  std::thread::id m_main;
  std::map<long, CValue> m_defs;
};

// The product's default settings: every reduction at 100, levels at 0.
CValueDataList DefaultParameters() {
  CValueDataList list;
  DefinitionProvider provider;
  for (long key : {'stvS', 'stvB', 'stvC', 'stvK', 'stvL', 'st4S', 'st4T', 'stvH', 'stvU', 'stvA',
                   'stvD', 'stvE', 'stvF', 'stvG', 'stvM', 'stvN', 'stvO', 'stvP', 'stvQ', 'stvR',
                   'stvT', 'st4B', 'st4C', 'st4E', 'st4F', 'st4H', 'st4J', 'st4K', 'st4L', 'st4M',
                   'st4N', 'st41', 'st43', 'st45', 'st46', 'st47', 'st48', 'st49', 'pdOu', 'pdNo'}) {
    // The defaults come from the same definitions that Translate hands to the filter, so the list
    // and the ranges cannot drift apart. 'stvS', 'pdOu' and 'pdNo' have no definition here and get
    // the fallback default 0.
    list.Add(CValueData(key, provider.GetFilterValueCopy(key).GetDefaultValue()));
  }
  return list;
}

// Changes the entry in place when the key is already listed, so that a key never appears twice
// with two different values.
void SetInt(CValueDataList& list, long key, int value) {
  if (CValueData* v = list.GetByKey(key)) {
    v->SetInt(value);
  } else {
    list.Add(CValueData(key, value));
  }
}

// Runs the settings through the filter without a tile or an image. The list holds no mask entries,
// so exactly one record is expected. The check is an EXPECT because a fatal assertion cannot be
// used in a function that returns a value; a zeroed record is returned if none was made.
ZPNOISEFILTER Translate(CValueDataList& list) {
  CImageZPFilter filter;
  DefinitionProvider provider;
  filter.SetValueProvider(&provider);
  CImageZPBaseFilter::FilterRecords records;
  filter.CreateFilterParams(nullptr, &records, &list);
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? ZPNOISEFILTER{} : records[0];
}

// The record holds setting * real maximum / 100, with a step of 1 here: 4 * 500 / 100 = 20, -3 *
// 500 / 100 = -15 and an untouched reduction of 100 * 128 / 100 = 128. Settings with a real
// maximum of 100 pass through unchanged, as 2 and 5 do.
TEST(ImageZPFilter, TranslatesValuesByStepAndMaximumRealValue) {
  CValueDataList list = DefaultParameters();
  SetInt(list, 'stvB', 4);
  SetInt(list, 'stvC', -3);
  SetInt(list, 'stvA', 2);
  SetInt(list, 'st4T', 5);
  const ZPNOISEFILTER r = Translate(list);
  EXPECT_EQ(r.lumLevel, 20);
  EXPECT_EQ(r.colorLevel, -15);
  EXPECT_EQ(r.lumReduction, 128);
  EXPECT_EQ(r.edgeSmoothing, 2);
  EXPECT_EQ(r.colorDetailProtection, 5);
  EXPECT_EQ(r.toneReduction[0], 128);
}

// Checks fields that do not simply copy one translated setting. A frequency reduction starts at 64
// rather than 0: the mid setting 50 translates to 64 and ends at 64 + 64 / 2 = 96, while the
// finest level stops at 124 instead of 128. The very low setting feeds levels 3, 4 and 5, with
// level 5 getting two thirds: 128 * 2 / 3 = 85.
TEST(ImageZPFilter, DerivedFieldsOfTheRecord) {
  const struct {
    const char* name;
    std::vector<std::pair<long, int>> values;
    int ZPNOISEFILTER::*field;
    int index;
    int expected;
  } cases[] = {
      {"finest reduction 100", {{'stvM', 100}}, nullptr, 0, 124},
      {"finest reduction 0", {{'stvM', 0}}, nullptr, 0, 64},
      {"mid reduction 50", {{'stvN', 50}}, nullptr, 1, 96},
      {"very low 100 level 3", {{'stvP', 100}}, nullptr, 3, 128},
      {"very low 100 level 4", {{'stvP', 100}}, nullptr, 4, 128},
      {"very low 100 level 5", {{'stvP', 100}}, nullptr, 5, 85},
      {"levels 6 and 7 stay 0", {{'stvP', 100}}, nullptr, 6, 0},
  };
  for (const auto& c : cases) {
    // A new list per case keeps one case's setting from leaking into the next.
    CValueDataList list = DefaultParameters();
    for (const auto& [key, v] : c.values) SetInt(list, key, v);
    EXPECT_EQ(Translate(list).freqReduction[c.index], c.expected) << c.name;
  }
  CValueDataList list = DefaultParameters();
  SetInt(list, 'st4F', 10);   // reds: t = 20
  SetInt(list, 'st4H', -5);   // yellows: t = -10
  SetInt(list, 'st4J', 3);    // greens
  SetInt(list, 'stvG', 2);    // very low frequency level: t = 10
  SetInt(list, 'stvR', 4);    // dark midtones: t = 8
  SetInt(list, 'st45', 50);   // greens reduction: t = 64
  const ZPNOISEFILTER r = Translate(list);
  // Entry 1 lies between reds and yellows and takes their mean: (20 + -10) / 2 = 5.
  EXPECT_EQ(r.hueLevel[1], 5);
  // Greens fill two neighbouring entries, so both must carry the same level.
  EXPECT_EQ(r.hueLevel[3], r.hueLevel[4]);
  EXPECT_EQ(r.hueReduction[3], 64);
  // The neighbouring hues were left at 100, so their mean stays at the full 128 although greens
  // were lowered.
  EXPECT_EQ(r.hueReduction[1], 128);
  // One very low frequency setting drives entries 4 and 5 alike, 2 * 500 / 100 = 10, and must not
  // spill into entry 6.
  EXPECT_EQ(r.freqLevel[4], 10);
  EXPECT_EQ(r.freqLevel[5], 10);
  EXPECT_EQ(r.freqLevel[6], 0);
  EXPECT_EQ(r.toneLevel[2], 8);
  EXPECT_EQ(r.toneReduction[2], 128);
}

TEST(ImageZPFilter, KeysOutsideTheTableLeaveTheRecordUnchanged) {
  CImageZPFilter filter;
  ZPNOISEFILTER r{};
  CValue definition(0, 100, 0, 1, 100);
  for (long key : {'stvS', 'pdOu', 'pdNo', 'pdOt', 'lvSa'}) {
    // A value other than 0 is needed here: a stray write of 0 into the zeroed record would go
    // unnoticed.
    CValueData v(key, 77);
    filter.TranslateFilterParamSingleValue(&r, &definition, &v, kUnmappedKey);
  }
  const ZPNOISEFILTER zero{};
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof(r)), 0);
}

// The shift is the number of frequency levels a reduced preview has lost. At 50 percent it is 1,
// so entry 0 takes the old entry 1 (11) and sharpening drops from 12 to 6; at 25 percent it is 2,
// so entry 0 takes 21 and sharpening becomes 3. 66 percent still counts as shift 0.
TEST(ImageZPFilter, PreviewScalingMovesTheLevelsDown) {
  const struct {
    float percent;
    int shift;
  } cases[] = {{100.0f, 0}, {150.0f, 0}, {66.0f, 0}, {50.0f, 1}, {33.0f, 1}, {25.0f, 2}, {12.5f, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(CImageZPFilter::PreviewShift(c.percent), c.shift) << c.percent;
    ZPNOISEFILTER r{};
    r.sharpening = 12;
    for (int i = 0; i < 8; ++i) {
      // Distinct values per entry show which old entry a new one was taken from.
      r.freqLevel[i] = 10 * i + 1;
      r.freqReduction[i] = 100 + i;
    }
    const ZPNOISEFILTER before = r;
    CImageZPFilter filter;
    filter.ScaleFilterParam(&r, c.percent);
    if (c.percent >= 100.0f) {
      EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0) << c.percent;
      continue;
    }
    EXPECT_EQ(r.sharpening, 12 >> c.shift) << c.percent;
    // Entry 5 is the last source that is moved, so only the first 6 - shift entries have a known
    // origin: 0 to 3 for a shift of 2.
    for (int i = 0; i <= 5 - c.shift; ++i) {
      EXPECT_EQ(r.freqLevel[i], before.freqLevel[i + c.shift]) << c.percent << " " << i;
      EXPECT_EQ(r.freqReduction[i], before.freqReduction[i + c.shift]) << c.percent << " " << i;
    }
    // Entry 6 held 61 and 106 before. It is cleared for any scale below 100 percent, even at 66
    // percent where nothing is shifted.
    EXPECT_EQ(r.freqLevel[6], 0);
    EXPECT_EQ(r.freqReduction[6], 0);
  }
}

TEST(ImageZPFilter, PreviewProfileAveragesLevelPairs) {
  ZPNOISEPROFILE p = FlatProfile(6, 64, 32);
  // Different values per level make an unwanted average visible: mixing levels 0 and 2 would give
  // 1001 instead of 1000.
  for (int l = 0; l < 8; ++l) p.level[l].threshold[10][0] = static_cast<int16_t>(1000 + l);
  const ZPNOISEPROFILE before = p;
  CImageZPFilter filter;
  filter.ScaleFilterProfile(&p, 100.0f);
  EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0);
  filter.ScaleFilterProfile(&p, 25.0f);
  EXPECT_EQ(p.count, 4);
  // At 25 percent thresholds two levels apart are averaged, (64 + 16) / 2 = 40 here and (16 + 4) /
  // 2 = 10 for level 1, and the count falls from 6 to 4 by the same two levels.
  EXPECT_EQ(p.level[0].threshold[0][0], (64 + (64 >> 2)) / 2);
  EXPECT_EQ(p.level[1].threshold[3][1], ((32 >> 1) + (32 >> 3)) / 2);
  EXPECT_EQ(p.level[0].threshold[10][0], 1000);  // the eleventh band keeps its value
}

// Records which map key each record was made for.
class KeyRecordingFilter : public CImageZPFilter {
 public:
  std::vector<long> keys;
  int scaledRecords = 0;
  int scaledProfiles = 0;
  // Notes the key and then lets the real filter do its work, so the records are built as in normal
  // use. The order of the keys is the order in which the records are made.
  void PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* record, CValueDataList* parameters,
                          long mapKey) override {
    keys.push_back(mapKey);
    CImageZPFilter::PrepareFilterParam(tile, record, parameters, mapKey);
  }
  void ScaleFilterParam(ZPNOISEFILTER* r, float percent) override {
    ++scaledRecords;
    CImageZPFilter::ScaleFilterParam(r, percent);
  }
  void ScaleFilterProfile(ZPNOISEPROFILE* p, float percent) override {
    ++scaledProfiles;
    CImageZPFilter::ScaleFilterProfile(p, percent);
  }
};

TEST(ImageZPBaseFilter, OneRecordPerMaskEntry) {
  const long matte = CImageZPBaseFilter::kMaskMatteKey;
  const long merge = CImageZPBaseFilter::kMaskMergeKey;
  const long hue = CImageZPBaseFilter::kMaskHueKey;
  const long entries = CImageZPBaseFilter::kMaskEntriesKey;
  // The mask entries travel as foreign keys of one single value; its own number, 0, plays no part
  // in the expected results.
  auto withEntries = [entries](CValueDataList& list, std::vector<long> keys) {
    CValueData v(entries, 0);
    for (long k : keys) v.AddForeignKey(k);
    list.Add(v);
  };
  struct Case {
    const char* name;
    CValueDataList list;
    std::vector<long> expected;
  };
  std::vector<Case> cases;
  // Without a mask entries value there is still one record, made for the unmapped key.
  cases.push_back({"noise product", DefaultParameters(), {kUnmappedKey}});
  {
    Case c{"entries sorted without repeats", DefaultParameters(), {3, 5, 7}};
    withEntries(c.list, {7, 3, 7, 5});
    cases.push_back(c);
  }
  {
    // The entries 7 and 3 are there on purpose: they must be ignored in favour of the hue's map
    // key 4 when the matte is on and merge is off.
    Case c{"matte without merge takes the hue's map key", DefaultParameters(), {4}};
    withEntries(c.list, {7, 3});
    c.list.Add(CValueData(matte, 1));
    c.list.Add(CValueData(merge, 0));
    CValueData h(hue, 0);
    h.SetMapKey(4);
    c.list.Add(h);
    cases.push_back(c);
  }
  {
    Case c{"matte with merge uses the entries", DefaultParameters(), {2, 9}};
    withEntries(c.list, {9, 2});
    c.list.Add(CValueData(matte, 1));
    c.list.Add(CValueData(merge, 1));
    cases.push_back(c);
  }
  for (Case& c : cases) {
    KeyRecordingFilter filter;
    CImageZPBaseFilter::FilterRecords records;
    filter.CreateFilterParams(nullptr, &records, &c.list);
    EXPECT_EQ(filter.keys, c.expected) << c.name;
    EXPECT_EQ(records.size(), c.expected.size()) << c.name;
  }
}

// The noise is a hash of position and channel, so a pixel has the same value in whichever tile it
// is loaded, padding included, and on every run. Noise lies in -12 to 12 around a base that jumps
// from 70 to 170 at x = 150, plus 10 per channel. For three channels the result stays within 58 to
// 202.
int NoisySource(int x, int y, int c) {
  // Unsigned arithmetic lets the products wrap around, which would be undefined for int. Adding 1
  // to the channel keeps channel 0 from dropping out of the hash.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(c + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const int noise = static_cast<int>(h % 25) - 12;
  const int base = x < 150 ? 70 : 170;
  return std::clamp(base + 10 * c + noise, 0, 255);
}

// An image of the fake provider cut into small tiles.
struct ImageFixture {
  // The image keeps a pointer to the provider, so the provider is declared first and destroyed
  // last, and a fixture must not be copied or moved.
  FakeImageProvider provider;
  CImage image;
  ImageFixture(int w, int h, int tileSize, int padding) : provider(w, h, false, NoisySource) {
    image.SetSize(w, h);
    image.SetTileSize(tileSize, padding);
    image.SetDataProvider(&provider);
    image.CreateTiles();
  }
};

// Runs the whole queued path: settings and task count first, then the tiles, then the run. The
// pixels and the pool count are read after StartFilter has returned. The pool count is only
// written when the caller asks for it.
std::vector<int> FilterImage(int tasks, DefinitionProvider* provider = nullptr,
                             int* pooled = nullptr) {
  ImageFixture f(300, 200, 100, 16);
  ZPNOISEPROFILE profile = FlatProfile(6, 90, 70);
  CImageZPFilter filter;
  filter.SetProfile(&profile);
  filter.SetValueProvider(provider);
  filter.Init(tasks);
  CValueDataList params = DefaultParameters();
  filter.SetFilterParam(&params);
  for (int i = 0; i < f.image.GetTileCount(); ++i) filter.AddTile(f.image.GetTile(i), true, nullptr);
  filter.StartFilter(true, &f.image);
  if (pooled != nullptr) *pooled = filter.GetPooledMemoryCount();
  return f.provider.OutputPixels();
}

TEST(ImageZPBaseFilter, FiltersTheImageAlikeForAnyTaskCount) {
  DefinitionProvider provider;
  const std::vector<int> one = FilterImage(1, &provider);
  const std::vector<int> eight = FilterImage(8, &provider);
  EXPECT_EQ(one, eight);
  // The noise is reduced: compare the spread of a flat region.
  double spreadIn = 0;
  double spreadOut = 0;
  // The region ends 30 pixels before the edge at x = 150 and keeps 20 pixels from the image
  // border, so only noise around the base 70 + 10 = 80 of channel 1 is measured. The output is
  // indexed as interleaved RGB in rows of 300 pixels.
  for (int y = 20; y < 180; ++y) {
    for (int x = 20; x < 120; ++x) {
      spreadIn += std::abs(NoisySource(x, y, 1) - 80);
      spreadOut += std::abs(one[(y * 300 + x) * 3 + 1] - 80);
    }
  }
  EXPECT_LT(spreadOut, spreadIn / 3);
}

// The value definitions are copied on the main thread when a tile's task
// is prepared; worker tasks never call the provider.
TEST(ImageZPBaseFilter, DefinitionsAreReadOnTheMainThreadOnly) {
  DefinitionProvider provider;
  FilterImage(4, &provider);
  // Without this check the next one would also pass if the provider were never asked at all.
  EXPECT_GT(provider.calls.load(), 0);
  EXPECT_EQ(provider.offMainThread.load(), 0);
}

TEST(ImageZPBaseFilter, WorkMemoryIsPooledAndFreedWhenIdle) {
  // Starts at a count that cannot occur, so a value that was never filled in cannot pass as an
  // empty pool.
  int pooled = -1;
  DefinitionProvider provider;
  FilterImage(1, &provider, &pooled);
  EXPECT_EQ(pooled, 0);  // the scheduler cleans up once nothing waits or runs

  ImageFixture f(300, 100, 100, 16);
  ZPNOISEPROFILE profile = FlatProfile(6, 90, 70);
  CImageZPFilter filter;
  filter.SetProfile(&profile);
  CValueDataList params = DefaultParameters();
  filter.SetFilterParam(&params);
  // The entries are driven by hand through OnPreFilter and OnPostFilter instead of StartFilter,
  // because the clean-up after a run would empty the pool before it could be looked at.
  CImageFilterEntry first(f.image.GetTile(0), &filter, false);
  CImageFilterEntry second(f.image.GetTile(1), &filter, false);
  // The work memory hangs on the tile's data, so the data has to be loaded before OnPreFilter.
  f.image.GetTile(0)->LoadData();
  f.image.GetTile(1)->LoadData();
  filter.OnPreFilter(&first);
  ZPFILTERMEMORY* lent = f.image.GetTile(0)->GetData()->GetFilterMemory();
  ASSERT_NE(lent, nullptr);
  filter.OnPostFilter(&first);
  EXPECT_EQ(f.image.GetTile(0)->GetData()->GetFilterMemory(), nullptr);
  EXPECT_EQ(filter.GetPooledMemoryCount(), 1);
  // The next tile of the same image reuses the record.
  filter.OnPreFilter(&second);
  EXPECT_EQ(f.image.GetTile(1)->GetData()->GetFilterMemory(), lent);
  filter.OnPostFilter(&second);

  // A wider image registered later (fewer pixels per tile, but wider) gets
  // a record of its own instead of overrunning the pooled one.
  ImageFixture wide(600, 30, 400, 16);
  // The filter has to know the new image's tile size before it lends memory for one of its tiles.
  filter.RegisterImage(&wide.image);
  CImageFilterEntry third(wide.image.GetTile(0), &filter, false);
  wide.image.GetTile(0)->LoadData();
  // Makes sure the case is the tricky one: by pixel count alone the pooled record would look big
  // enough, and only its width rules it out. Reading the lent record is still valid because the
  // pool keeps it until CleanUp.
  ASSERT_LT(wide.image.GetMaxTileWidth() * wide.image.GetMaxTileHeight(), lent->pixelCount);
  filter.OnPreFilter(&third);
  ZPFILTERMEMORY* other = wide.image.GetTile(0)->GetData()->GetFilterMemory();
  EXPECT_NE(other, lent);
  EXPECT_TRUE(ZPFilterMemoryFits(other, wide.image.GetMaxTileWidth(), wide.image.GetMaxTileHeight(), false));
  filter.OnPostFilter(&third);
  EXPECT_EQ(filter.GetPooledMemoryCount(), 2);
  // Frees both records, so neither pointer may be used after this.
  filter.CleanUp();
  EXPECT_EQ(filter.GetPooledMemoryCount(), 0);
}

// A provider whose tiles carry a transparency plane.
class TransparentProvider : public FakeImageProvider {
 public:
  TransparentProvider(int w, int h) : FakeImageProvider(w, h, false, NoisySource) {}
  // The base class loads the tile first, since the plane is added to the data it creates. One byte
  // per pixel is written, with 0 (transparent) for pixels 0, 3, 6 and so on and 255 for the
  // others.
  bool LoadSourceTile(CImageTile* tile) override {
    if (!FakeImageProvider::LoadSourceTile(tile)) return false;
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const size_t n = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
    if (!data->AllocatePlane(CImagePSTileData::kTrans, n)) return false;
    auto* trans = static_cast<uint8_t*>(data->GetTransData());
    for (size_t i = 0; i < n; ++i) trans[i] = (i % 3 == 0) ? 0 : 255;
    return true;
  }
  bool IsTransparencyAvailable() override { return true; }
};

TEST(ImageZPBaseFilter, TransparentTilesGetARecordWithTheOpacityPyramid) {
  TransparentProvider provider(200, 100);
  CImage image;
  image.SetSize(200, 100);
  image.SetTileSize(100, 16);
  image.SetDataProvider(&provider);
  image.CreateTiles();
  ZPNOISEPROFILE profile = FlatProfile(6, 90, 70);
  CImageZPFilter filter;
  filter.SetProfile(&profile);
  CValueDataList params = DefaultParameters();
  // An opaque tile first leaves a record without opacity in the pool.
  ImageFixture opaque(200, 100, 100, 16);
  CImageFilterEntry a(opaque.image.GetTile(0), &filter, false);
  opaque.image.GetTile(0)->LoadData();
  filter.OnPreFilter(&a);
  filter.OnPostFilter(&a);
  CImageFilterEntry b(image.GetTile(0), &filter, true);
  *b.GetFilterParamValues() = params;
  image.GetTile(0)->LoadData();
  filter.OnPreFilter(&b);
  ZPFILTERMEMORY* memory = image.GetTile(0)->GetData()->GetFilterMemory();
  ASSERT_NE(memory, nullptr);
  // The pooled record has no opacity planes, so it must not be handed out for this tile.
  EXPECT_NE(memory->level[0].opacity, nullptr);
  EXPECT_NE(memory->level[5].opacity, nullptr);
  // Fully transparent pixels keep their samples.
  auto* data = static_cast<CImagePSTileData*>(image.GetTile(0)->GetData());
  const int w = image.GetTile(0)->GetWidth();
  const int h = image.GetTile(0)->GetHeight();
  // A copy is needed because the filter writes its result into the same buffer.
  std::vector<uint8_t> before(static_cast<uint8_t*>(data->GetSourceData()),
                              static_cast<uint8_t*>(data->GetSourceData()) + w * h * 3);
  filter.OnFilter(image.GetTile(0), b.GetFilterParamValues(), true);
  const auto* after = static_cast<uint8_t*>(data->GetSourceData());
  for (int c = 0; c < 3; ++c) {
    // The samples lie in separate planes of w * h bytes. Steps of 3 visit exactly the pixels the
    // provider made transparent.
    for (int i = 0; i < w * h; i += 3) ASSERT_EQ(after[c * w * h + i], before[c * w * h + i]) << i;
  }
  filter.OnPostFilter(&b);
  filter.CleanUp();
}

TEST(ImageZPBaseFilter, PreviewRunFreesTheColourMaskAndFullScaleIsNotScaled) {
  ImageFixture f(200, 100, 100, 16);
  ZPNOISEPROFILE profile = FlatProfile(6, 90, 70);
  KeyRecordingFilter filter;
  filter.SetProfile(&profile);
  CValueDataList params = DefaultParameters();
  CImageTile* tile = f.image.GetTile(0);
  tile->LoadData();
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  // The mask has to exist before the run, otherwise finding none afterwards would prove nothing.
  ASSERT_NE(data->GetColorMaskData(), nullptr);
  filter.DirectFilterTile(tile, &params, false);
  EXPECT_EQ(data->GetColorMaskData(), nullptr);
  EXPECT_EQ(filter.keys.size(), 1u);
  EXPECT_EQ(filter.scaledRecords, 0);
  EXPECT_EQ(filter.scaledProfiles, 0);
  EXPECT_EQ(tile->GetData()->GetFilterMemory(), nullptr);
}

TEST(ImageZPBaseFilter, HalfScalePreviewScalesRecordsAndProfile) {
  ImageFixture f(400, 200, 100, 16);
  CImage preview;
  preview.CopyFrom(&f.image);
  preview.SetScale(0.5f);
  preview.SetDataProvider(&f.provider);
  // The scale is set before the tiles are created, so that the tiles belong to the half-size
  // image; a failure here stops the test before a tile is used.
  ASSERT_TRUE(preview.CreateTiles());
  ZPNOISEPROFILE profile = FlatProfile(6, 90, 70);
  KeyRecordingFilter filter;
  filter.SetProfile(&profile);
  CValueDataList params = DefaultParameters();
  CImageTile* tile = preview.GetTile(0);
  tile->LoadData();
  filter.DirectFilterTile(tile, &params, false);
  EXPECT_EQ(filter.scaledRecords, 1);
  EXPECT_EQ(filter.scaledProfiles, 1);
  EXPECT_EQ(profile.count, 6);  // the filter's own profile is never scaled
}

TEST(ImageZPBaseFilter, WithoutAProfileTheTileIsLeftAlone) {
  ImageFixture f(100, 100, 100, 16);
  CImageZPFilter filter;
  CValueDataList params = DefaultParameters();
  CImageTile* tile = f.image.GetTile(0);
  tile->LoadData();
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const int n = tile->GetWidth() * tile->GetHeight() * 3;
  std::vector<uint8_t> before(static_cast<uint8_t*>(data->GetSourceData()),
                              static_cast<uint8_t*>(data->GetSourceData()) + n);
  filter.DirectFilterTile(tile, &params, false);
  // No profile was set, so the run must end without changing a single byte of the three planes.
  EXPECT_EQ(0, std::memcmp(before.data(), data->GetSourceData(), n));
}

TEST(ImageZPBaseFilter, RetrieveWithoutProviderGivesAPlainDefinition) {
  CImageZPFilter filter;
  // With the test provider this key would have default 100 and real maximum 128, so the values
  // below can only come from the fallback. Its key is 0, which tells it apart from a real
  // definition.
  CValue v = filter.RetrieveFilterParamValue('stvK');
  EXPECT_EQ(v.GetValueKey(), 0);
  EXPECT_EQ(v.GetMinValue(), 0);
  EXPECT_EQ(v.GetMaxValue(), 100);
  EXPECT_EQ(v.GetValueStep(), 1);
  EXPECT_EQ(v.GetMaxRealValue(), 100);
  EXPECT_EQ(v.GetDefaultValue(), 0);
}

}  // namespace
