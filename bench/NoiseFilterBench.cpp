// Speed and memory of the noise filter at the noise product's default
// settings: one padded tile (784 x 784) and a whole 24-megapixel image, 8-
// and 16-bit RGB, on 1 and on 8 tasks.
//
// Counters: MP/s (megapixels per second: padded tile pixels for the tile
// benchmarks, image pixels for the whole image), allocs/tile (heap
// allocations a warm tile run makes on its task), peak_MiB (peak resident
// size of the process during the benchmark, the host image included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include "BenchImage.h"
#include "BenchMemory.h"
#include "ZephyraDefaults.h"
#include "core/Image.h"
#include "engine/ColorTables.h"
#include "engine/ImageZPFilter.h"

namespace {

using namespace bench;

constexpr int kTileSize = 600;
constexpr int kPadding = 92;

// One padded tile per task: the middle tile of a 3 x 3 tile image, whose
// outer rectangle is the full 784 x 784.
void BM_Tile(benchmark::State& state) {
  static ColorTablesScope tables;
  const bool sixteen = state.range(0) == 16;
  const int tasks = static_cast<int>(state.range(1));
  const SourceImage& source = CachedSourceImage(3 * kTileSize, 3 * kTileSize, sixteen);
  BenchProvider provider(source);
  DefaultDefinitions definitions;
  ZPNOISEPROFILE profile = DefaultProfile();
  CImageZPFilter filter;
  filter.SetProfile(&profile);
  filter.SetValueProvider(&definitions);
  CValueDataList parameters = DefaultParameters();

  std::vector<std::unique_ptr<CImage>> images;
  std::vector<std::unique_ptr<CImageFilterEntry>> entries;
  std::vector<std::vector<uint8_t>> originals;
  for (int t = 0; t < tasks; ++t) {
    auto image = std::make_unique<CImage>();
    image->SetSize(source.width, source.height);
    image->SetTileSize(kTileSize, kPadding);
    image->SetDataProvider(&provider);
    image->CreateTiles();
    CImageTile* tile = image->GetTile(4);
    tile->LoadData();
    auto entry = std::make_unique<CImageFilterEntry>(tile, &filter, true);
    *entry->GetFilterParamValues() = parameters;
    filter.OnPreFilter(entry.get());
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    const size_t bytes = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight() * 3 * (sixteen ? 2 : 1);
    const auto* samples = static_cast<const uint8_t*>(data->GetSourceData());
    originals.emplace_back(samples, samples + bytes);
    images.push_back(std::move(image));
    entries.push_back(std::move(entry));
  }
  std::atomic<uint64_t> allocations{0};
  std::atomic<uint64_t> runs{0};
  std::barrier start(tasks + 1);
  std::barrier done(tasks + 1);
  std::atomic<bool> quit{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < tasks; ++t) {
    workers.emplace_back([&, t] {
      for (;;) {
        start.arrive_and_wait();
        if (quit) return;
        CImageFilterEntry* e = entries[t].get();
        const uint64_t before = ThreadAllocations();
        filter.OnFilter(e->GetTile(), e->GetFilterParamValues(), true);
        allocations += ThreadAllocations() - before;
        ++runs;
        done.arrive_and_wait();
      }
    });
  }
  ResetPeakResident();
  bool warm = false;
  for (auto _ : state) {
    state.PauseTiming();
    for (int t = 0; t < tasks; ++t) {
      auto* data = static_cast<CImagePSTileData*>(entries[t]->GetTile()->GetData());
      std::memcpy(data->GetSourceData(), originals[t].data(), originals[t].size());
    }
    if (!warm) {  // the first run warms caches; allocations count from here
      start.arrive_and_wait();
      done.arrive_and_wait();
      allocations = 0;
      runs = 0;
      warm = true;
      for (int t = 0; t < tasks; ++t) {
        auto* data = static_cast<CImagePSTileData*>(entries[t]->GetTile()->GetData());
        std::memcpy(data->GetSourceData(), originals[t].data(), originals[t].size());
      }
    }
    state.ResumeTiming();
    start.arrive_and_wait();
    done.arrive_and_wait();
  }
  quit = true;
  start.arrive_and_wait();
  for (std::thread& w : workers) w.join();
  const double pixels = 784.0 * 784.0 * tasks / 1e6;
  state.counters["MP/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["allocs/tile"] = runs > 0 ? static_cast<double>(allocations) / runs : 0.0;
  state.counters["peak_MiB"] = PeakResidentMiB();
  for (auto& e : entries) filter.OnPostFilter(e.get());
  filter.CleanUp();
}

// The whole image through the tile scheduler, as the final apply runs it.
void BM_Image(benchmark::State& state) {
  static ColorTablesScope tables;
  const bool sixteen = state.range(0) == 16;
  const int tasks = static_cast<int>(state.range(1));
  const SourceImage& source = CachedSourceImage(6000, 4000, sixteen);
  BenchProvider provider(source);
  provider.KeepOutput(true);
  DefaultDefinitions definitions;
  ZPNOISEPROFILE profile = DefaultProfile();
  CValueDataList parameters = DefaultParameters();
  ResetPeakResident();
  for (auto _ : state) FilterWholeImage(provider, &profile, &definitions, &parameters, tasks);
  state.counters["MP/s"] = benchmark::Counter(source.width * static_cast<double>(source.height) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = PeakResidentMiB();
  // The output's checksum: equal for every task count.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  if (sixteen) {
    mix(reinterpret_cast<const uint8_t*>(provider.Output16().data()), provider.Output16().size() * 2);
  } else {
    mix(provider.Output8().data(), provider.Output8().size());
  }
  char label[32];
  std::snprintf(label, sizeof(label), "out=%016llx", static_cast<unsigned long long>(h));
  state.SetLabel(label);
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (int depth : {8, 16}) {
    for (int tasks : {1, 8}) b->Args({depth, tasks});
  }
  b->ArgNames({"bits", "tasks"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Tile)->Apply(Arguments)->MinTime(2.0);
BENCHMARK(BM_Image)->Apply(Arguments)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
