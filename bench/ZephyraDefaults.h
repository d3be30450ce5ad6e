// The noise filter's settings as the noise product declares them:
// Zephyra's own parameter table and built-in presets, held by Zephyra's
// application as the plug-in holds them, and a noise profile typical of the
// synthetic benchmark image.
#pragma once

#include <vector>

#include "ZPApplication.h"
#include "core/ImageFilterValueProvider.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "engine/EngineRecords.h"
#include "ui/Translator.h"

namespace bench {

TARVELLO_USING_NS

// Zephyra's application without a host call (so without an image): its
// tables and its 14 built-in presets.
inline CApplication& ZephyraApplication() {
  static CPSPluginApplication* application = [] {
    gFilterRecord = nullptr;
    auto* a = new CPSPluginApplication();
    a->Init(NewApplicationFunction(a));
    a->FillProductPresets(TRANSLATOR::_GenericPresets);
    return a;
  }();
  return *application;
}

// Hands out the product's definitions, as the application does.
class DefaultDefinitions : public CImageFilterValueProvider {
 public:
  CValue GetFilterValueCopy(long key) override { return ZephyraApplication().GetFilterValueCopy(key); }
};

// Every parameter at its default, as the final apply copies them.
inline CValueDataList DefaultParameters() {
  CValueDataList list;
  for (CValue& v : ZephyraApplication().GetSession()->GetCurrent()->GetValues()) list.Add(CValueData(v.GetValueKey(), v.GetDefaultValue()));
  return list;
}

// The parameters with a built-in preset chosen (0 .. 13, in table order).
inline CValueDataList PresetParameters(int index) {
  CValueDataList list = DefaultParameters();
  CPreset& preset = (*ZephyraApplication().GetPresets())[static_cast<size_t>(index)];
  list.UpdateFrom(&preset);
  return list;
}

inline std::vector<CPreset>& BuiltInPresets() { return *ZephyraApplication().GetPresets(); }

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
