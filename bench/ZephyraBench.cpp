// Speed of Zephyra's own steps on a 24-megapixel photograph-like image: the
// noise profiling pass that runs before every dialog and every silent run,
// and the final apply with the measured profile and each built-in preset.
//
// Counters: MP/s (image megapixels per second), peak_MiB (peak resident
// size of the process during the benchmark, the host image included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchImage.h"
#include "BenchMemory.h"
#include "ImageZPProfiler.h"
#include "ZephyraDefaults.h"
#include "core/TextUtils.h"
#include "engine/ColorTables.h"
#include "engine/ImageZPFilter.h"

namespace {

using namespace bench;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const SourceImage& Source(bool sixteen) { return CachedSourceImage(kWidth, kHeight, sixteen); }

// The profiling pass as the product object runs it.
ZPNOISEPROFILE Profile(BenchProvider& provider, int tasks) {
  ZPNOISEPROFILE profile{};
  CImageZPProfiler profiler;
  profiler.SetProfile(&profile);
  profiler.ProfileImage(&provider, tasks);
  return profile;
}

void BM_ZephyraProfile(benchmark::State& state) {
  static ColorTablesScope tables;
  const bool sixteen = state.range(0) == 16;
  const int tasks = static_cast<int>(state.range(1));
  BenchProvider provider(Source(sixteen));
  ResetPeakResident();
  ZPNOISEPROFILE profile{};
  for (auto _ : state) profile = Profile(provider, tasks);
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * static_cast<double>(kHeight) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = PeakResidentMiB();
  // FNV-1a over the whole profile: the same for any task count and build.
  uint64_t sum = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&profile);
  for (size_t i = 0; i < sizeof(profile); ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
  char label[80];
  std::snprintf(label, sizeof(label), "Y0=%d C0=%d profile %016llx", profile.level[0].threshold[5][0],
                profile.level[0].threshold[5][1], static_cast<unsigned long long>(sum));
  state.SetLabel(label);
}

// The final apply with the image's measured profile and a built-in preset.
void BM_ZephyraPreset(benchmark::State& state) {
  static ColorTablesScope tables;
  const int preset = static_cast<int>(state.range(0));
  const bool sixteen = state.range(1) == 16;
  const int tasks = static_cast<int>(state.range(2));
  BenchProvider provider(Source(sixteen));
  static ZPNOISEPROFILE profiles[2];
  static bool measured[2] = {false, false};
  if (!measured[sixteen ? 1 : 0]) {
    profiles[sixteen ? 1 : 0] = Profile(provider, 8);
    measured[sixteen ? 1 : 0] = true;
  }
  ZPNOISEPROFILE profile = profiles[sixteen ? 1 : 0];
  DefaultDefinitions definitions;
  CValueDataList parameters = PresetParameters(preset);
  ResetPeakResident();
  for (auto _ : state) FilterWholeImage(provider, &profile, &definitions, &parameters, tasks);
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * static_cast<double>(kHeight) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = PeakResidentMiB();
  state.SetLabel(WideToUtf8(BuiltInPresets()[static_cast<size_t>(preset)].GetName()));
}

void ProfileArguments(benchmark::internal::Benchmark* b) {
  for (int depth : {8, 16})
    for (int tasks : {1, 8}) b->Args({depth, tasks});
  b->ArgNames({"bits", "tasks"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Every preset at 8 bits on 8 tasks; the first one also at 16 bits.
void PresetArguments(benchmark::internal::Benchmark* b) {
  for (int preset = 0; preset < 14; ++preset) b->Args({preset, 8, 8});
  b->Args({0, 16, 8});
  b->ArgNames({"preset", "bits", "tasks"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ZephyraProfile)->Apply(ProfileArguments)->Iterations(2);
BENCHMARK(BM_ZephyraPreset)->Apply(PresetArguments)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
