// The product whose filter the image-view benchmark runs: Zephyra's noise
// filter on the synthetic photograph (bench_image_view), or, built with
// IMAGE_VIEW_LUSTROVA, Lustrova's portrait filter on the enlarged portrait
// (bench_image_view_lustrova), or, built with IMAGE_VIEW_KESTRIX, Kestrix's
// grain filter with the film "Kodak Portra 400NC" on the enlarged sample
// photograph (bench_image_view_kestrix). Each gives the filter with its
// settings, the host document's samples (unless a photograph is given) and
// the slider a user moves.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "Document.h"
#include "core/tests/FakeFilterHost.h"

#if defined(IMAGE_VIEW_LUSTROVA)
#include "EnlargedPhoto.h"
#include "LVApplication.h"
#include "LVImageFilter.h"
#include "core/tests/FakeApplication.h"
#elif defined(IMAGE_VIEW_KESTRIX)
#include "EnlargedPhoto.h"
#include "GrainImageFilter.h"
#include "KestrixApplication.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/Session.h"
#include "ui/Translator.h"
#else
#include "ImageZPProfiler.h"
#include "SyntheticPhoto.h"
#include "ZephyraDefaults.h"
#include "engine/ImageZPFilter.h"
#endif

namespace bench {

TARVELLO_USING_NS

// A host sample of the document's depth from an 8-bit one (16 bits: the
// host's 0..32768).
inline uint16_t HostSample8(uint8_t v, int depth) {
  return depth == 16 ? static_cast<uint16_t>((v * 32768u + 127u) / 255u) : v;
}

// The host document from the top-left part of an 8-bit RGB photograph.
inline void FillHostFrom(const plughost::Layer& l, FakeFilterHost& host, int width, int height, int depth) {
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) host.Sample(c, x, y) = HostSample8(static_cast<uint8_t>(l.sample(c, x, y)), depth);
}

// A product's filter, timing its scheduler checks on the main thread.
template <class Filter>
class CTimedFilter : public Filter {
 public:
  void OnTimer() override {
    const auto t0 = std::chrono::steady_clock::now();
    Filter::OnTimer();
    longestCheck = std::max(longestCheck,
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  double longestCheck = 0;
};

#if defined(IMAGE_VIEW_LUSTROVA)

struct ProductRig {
  static constexpr const char* kName = "Lustrova";
  static constexpr long kSliderKey = 'stvO';  // Medium detail smoothing, -20..20
  static constexpr int kSliderStep = 5;

  ProductRig() {
    auto* product = new CLVApplication(&application);
    application.SetFunction(product);
    product->InitFilterParams();
    filter.SetValueProvider(&application);
    filter.BuildProfile();
  }
  CImageFilter& Filter() { return filter; }
  // The dialog's values: every parameter as the session holds it.
  CValueDataList Parameters() {
    CValueDataList list;
    for (CValue& v : application.GetSession()->GetCurrent()->GetValues()) list.Add(v);
    return list;
  }
  double LongestCheck() const { return 0; }  // the filter class is final
  // Its profile is fixed.
  void Prepare(CImageCacheableDataProvider*) {}
  static void FillHost(FakeFilterHost& host, int width, int height, int depth) {
    FillHostFrom(EnlargedPhoto24MP(IMAGE_VIEW_PORTRAIT).layer(0), host, width, height, depth);
  }

  FakeApplication application;
  CLVImageFilter filter;
};

#elif defined(IMAGE_VIEW_KESTRIX)

struct ProductRig {
  static constexpr const char* kName = "Kestrix";
  static constexpr long kSliderKey = 'stvK';  // luminance grain
  static constexpr int kSliderStep = 10;

  // Kestrix's application, which the filter takes the values' definitions
  // from, without the host image (it would read its own copy).
  ProductRig() {
    HostFilterRecord* const hostCall = gFilterRecord;
    gFilterRecord = nullptr;
    application.Init(NewApplicationFunction(&application));
    gFilterRecord = hostCall;
    application.FillProductPresets(TRANSLATOR::_GenericPresets);
    application.GetSession()->SelectPreset('seK4');  // Kodak Portra 400NC
    filter.SetValueProvider(&application);
  }
  CImageFilter& Filter() { return filter; }
  CValueDataList Parameters() {
    CValueDataList values;
    values.FillFrom(application.GetSession()->GetCurrent());
    return values;
  }
  double LongestCheck() const { return filter.longestCheck; }
  void Prepare(CImageCacheableDataProvider*) {}
  static void FillHost(FakeFilterHost& host, int width, int height, int depth) {
    FillHostFrom(EnlargedPhoto24MP(IMAGE_VIEW_SAMPLE_PHOTO).layer(0), host, width, height, depth);
  }

  CPSPluginApplication application;
  // Its checks also synthesize the grain texture.
  CTimedFilter<Grain::CImageZPFilter> filter;
};

#else

struct ProductRig {
  static constexpr const char* kName = "Zephyra";
  static constexpr long kSliderKey = 'stvK';  // luminance noise reduction
  static constexpr int kSliderStep = 10;

  ProductRig() {
    filter.SetProfile(&profile);
    filter.SetValueProvider(&definitions);
  }
  // The image's noise profile, measured as the dialog does before it opens.
  void Prepare(CImageCacheableDataProvider* provider) {
    CImageZPProfiler profiler;
    profiler.SetProfile(&profile);
    if (!profiler.ProfileImage(provider, 8)) profile = DefaultProfile();
  }
  CImageFilter& Filter() { return filter; }
  CValueDataList Parameters() { return DefaultParameters(); }
  double LongestCheck() const { return filter.longestCheck; }
  static void FillHost(FakeFilterHost& host, int width, int height, int depth) {
    const SourceImage& source = CachedSourceImage(width, height, depth == 16);
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const size_t at = (static_cast<size_t>(y) * width + x) * 3 + c;
          host.Sample(c, x, y) = depth == 16 ? static_cast<uint16_t>((source.px16[at] * 32768u + 32767u) / 65535u)
                                             : source.px8[at];
        }
  }

  ZPNOISEPROFILE profile{};
  DefaultDefinitions definitions;
  CTimedFilter<CImageZPFilter> filter;
};

#endif

}  // namespace bench
