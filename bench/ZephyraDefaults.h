// The noise filter's default settings as the noise product declares them:
// every value the noise tile filter translates, with its range, default,
// step and maximum real value, and a noise profile typical of the synthetic
// benchmark image. Kept in this one place so the benchmarks can be switched
// to the product's own tables once they exist.
#pragma once

#include <map>

#include "core/ImageFilterValueProvider.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "engine/EngineRecords.h"

namespace bench {

TARVELLO_USING_NS

struct DefaultDefinition {
  long key;
  int min;
  int max;
  int defaultValue;
  int step;
  int maxReal;
};

// The noise product's parameter table (groups and output values left out).
inline constexpr DefaultDefinition kNoiseDefaults[] = {
    {'stvB', -20, 20, 0, 1, 500},   {'stvC', -20, 20, 0, 1, 500},   {'stvK', 0, 100, 100, 1, 128},
    {'stvL', 0, 100, 100, 1, 128},  {'st4S', 0, 20, 0, 1, 100},     {'st4T', 0, 20, 0, 1, 100},
    {'stvH', 0, 20, 0, 1, 100},     {'stvU', 0, 20, 0, 1, 100},     {'stvA', 0, 4, 0, 1, 100},
    {'stvD', -20, 20, 0, 1, 500},   {'stvE', -20, 20, 0, 1, 500},   {'stvF', -20, 20, 0, 1, 500},
    {'stvG', -20, 20, 0, 1, 500},   {'stvM', 0, 100, 100, 1, 128},  {'stvN', 0, 100, 100, 1, 128},
    {'stvO', 0, 100, 100, 1, 128},  {'stvP', 0, 100, 100, 1, 128},  {'stvQ', -20, 20, 0, 1, 200},
    {'stvR', -20, 20, 0, 1, 200},   {'stvT', -20, 20, 0, 1, 200},   {'st4B', 0, 100, 100, 1, 128},
    {'st4C', 0, 100, 100, 1, 128},  {'st4E', 0, 100, 100, 1, 128},  {'st4F', -20, 20, 0, 1, 200},
    {'st4H', -20, 20, 0, 1, 200},   {'st4J', -20, 20, 0, 1, 200},   {'st4K', -20, 20, 0, 1, 200},
    {'st4L', -20, 20, 0, 1, 200},   {'st4M', -20, 20, 0, 1, 200},   {'st4N', -20, 20, 0, 1, 200},
    {'st41', 0, 100, 100, 1, 128},  {'st43', 0, 100, 100, 1, 128},  {'st45', 0, 100, 100, 1, 128},
    {'st46', 0, 100, 100, 1, 128},  {'st47', 0, 100, 100, 1, 128},  {'st48', 0, 100, 100, 1, 128},
    {'st49', 0, 100, 100, 1, 128},
};

// Hands out the definitions above, as the application does.
class DefaultDefinitions : public CImageFilterValueProvider {
 public:
  DefaultDefinitions() {
    for (const DefaultDefinition& d : kNoiseDefaults) {
      CValue v(d.min, d.max, d.defaultValue, d.step, d.maxReal);
      v.SetValueKey(d.key);
      v.SetInt(d.defaultValue);
      m_values[d.key] = v;
    }
  }
  CValue GetFilterValueCopy(long key) override {
    auto it = m_values.find(key);
    return it != m_values.end() ? it->second : CValue(0, 100, 0, 1, 100);
  }

 private:
  std::map<long, CValue> m_values;
};

// Every parameter at its default.
inline CValueDataList DefaultParameters() {
  CValueDataList list;
  for (const DefaultDefinition& d : kNoiseDefaults) list.Add(CValueData(d.key, d.defaultValue));
  return list;
}

// Noise profile (8-bit engine scale, per level and band) of the synthetic
// benchmark image, close to what profiling it gives: luminance noise a
// little above chroma noise, falling by about half per level.
inline ZPNOISEPROFILE DefaultProfile() {
  static constexpr int kY[6] = {56, 30, 17, 10, 6, 4};
  static constexpr int kC[6] = {44, 24, 14, 8, 5, 3};
  ZPNOISEPROFILE p{};
  p.count = 6;
  for (int l = 0; l < kEngineLevels; ++l) {
    p.level[l].bands = kEngineBands;
    p.level[l].index = l;
    if (l >= 6) continue;
    for (int b = 0; b < kEngineBands; ++b) {
      p.level[l].threshold[b][0] = static_cast<int16_t>(kY[l]);
      p.level[l].threshold[b][1] = static_cast<int16_t>(kC[l]);
      p.level[l].threshold[b][2] = static_cast<int16_t>(kC[l]);
      p.level[l].threshold[b + kEngineBands][0] = 100;
      p.level[l].threshold[b + kEngineBands][1] = 100;
      p.level[l].threshold[b + kEngineBands][2] = 100;
    }
  }
  return p;
}

}  // namespace bench
