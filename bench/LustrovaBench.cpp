// Speed and memory of Lustrova, the portrait filter, at its built-in preset
// "Default" on a 24-megapixel 8-bit RGB portrait (the fixture portrait
// enlarged to 6000 x 4000, with fine noise):
//
// - BM_LustrovaHostRun: the whole silent run through the host, in process:
//   plughost loads the bundle and runs it on the document (the automatic
//   skin mask, every tile read from and written back into the host,
//   filtered on 1 or 8 tasks), without reading or writing image files.
// - BM_LustrovaTile: one padded tile (784 x 784) through the portrait image
//   filter on the calling thread, counting the heap allocations of a warm
//   tile run.
//
// Counters: MP/s (image megapixels per second; padded tile pixels for the
// tile), peak_MiB (peak resident size of the process during the benchmark,
// the host's document and its copies included), allocs/tile, and the label
// holds a checksum of the filtered image, the same on every task count.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchImage.h"
#include "BenchMemory.h"
#include "EnlargedPhoto.h"
#include "Descriptor.h"
#include "Document.h"
#include "FilterRun.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "LVApplication.h"
#include "LVImageFilter.h"
#include "PluginRegistry.h"
#include "SettingsDocuments.h"
#include "core/Image.h"
#include "core/tests/FakeApplication.h"
#include "engine/ColorTables.h"

namespace {

namespace ph = plughost;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// FNV-1a over the samples of the layer's planes.
uint64_t Checksum(const ph::Layer& layer) {
  uint64_t h = 1469598103934665603ull;
  for (int p = 0; p < layer.planeCount(); ++p) {
    const uint8_t* bytes = layer.row(p, 0);
    for (size_t i = 0; i < layer.planeBytes(); ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  }
  return h;
}

const ph::Document& Portrait() { return bench::EnlargedPhoto24MP(LUSTROVA_BENCH_DATA "/astronaut.png"); }

// Lustrova's settings folder in a scratch data folder: the licence accepted
// and the thread count set.
void PrepareSettings(int tasks) {
  static const std::string home = std::string(g_get_tmp_dir()) + "/tarvello-bench-lustrova-" + std::to_string(getpid());
  const std::string folder = home + "/Tarvello/LV/2.0/Settings";
  g_mkdir_with_parents(folder.c_str(), 0700);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  // 'prLa' (licence accepted) = 1, 'prTc' (thread count) = tasks.
  const std::string prefs =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
      "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/prefs/\">\r\n"
      "<zps:VM_1886538849>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1886538849>\r\n"
      "<zps:VM_1886540899>\r\n<rdf:Seq>\r\n<rdf:_1>-1," + std::to_string(tasks) +
      "</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_1886540899>\r\n"
      "</rdf:Document></rdf:RDF>";
  g_file_set_contents((folder + "/Preferences.xml").c_str(), prefs.c_str(), static_cast<gssize>(prefs.size()), nullptr);
}

void BM_LustrovaHostRun(benchmark::State& state) {
  const int tasks = static_cast<int>(state.range(0));
  PrepareSettings(tasks);
  const ph::Document& portrait = Portrait();
  ph::HostSession session;
  session.plugins().scan({LUSTROVA_BENCH_PLUGINS});
  ph::Plugin* plugin = session.plugins().find("Lustrova");
  if (plugin == nullptr) {
    state.SkipWithError("the Lustrova bundle was not found");
    return;
  }
  const ph::Descriptor settings = ph::SettingsDescriptor(ph::FindBuiltInPreset(*plugin, "Default"));
  ph::FilterRunOptions options;
  options.descriptor = &settings;
  uint64_t checksum = 0;
  bench::ResetPeakResident();
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = portrait.clone();
    state.ResumeTiming();
    const ph::FilterRunResult r = ph::RunFilter(session, *plugin, *doc, options);
    state.PauseTiming();
    if (r.result != 0) {
      state.SkipWithError("the run failed");
      break;
    }
    checksum = Checksum(doc->layer(0));
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * static_cast<double>(kHeight) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = bench::PeakResidentMiB();
  char label[40];
  std::snprintf(label, sizeof(label), "checksum %016llx", static_cast<unsigned long long>(checksum));
  state.SetLabel(label);
}

// One padded tile in the middle of the portrait: its pixels held by an
// in-memory provider, filtered again and again with the same settings.
void BM_LustrovaTile(benchmark::State& state) {
  static bench::ColorTablesScope tables;
  const ph::Layer& l = Portrait().layer(0);
  bench::SourceImage source;
  source.width = kWidth;
  source.height = kHeight;
  source.px8.resize(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) source.px8[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = l.sample(c, x, y);
  bench::BenchProvider provider(source);
  FakeApplication application;
  auto* product = new CLVApplication(&application);
  application.SetFunction(product);
  product->InitFilterParams();
  CValueDataList parameters;
  for (CValue& v : application.GetSession()->GetCurrent()->GetValues()) parameters.Add(v);
  CImage image;
  image.SetSize(kWidth, kHeight);
  image.SetTileSize(600, 92);
  image.SetDataProvider(&provider);
  image.CreateTiles();
  CLVImageFilter filter;
  filter.BuildProfile();
  filter.SetValueProvider(&application);
  CImageTile* tile = image.GetTile(12);
  tile->LoadData();
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const size_t bytes = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight() * 3;
  const auto* samples = static_cast<const uint8_t*>(data->GetSourceData());
  const std::vector<uint8_t> original(samples, samples + bytes);
  CImageFilterEntry entry(tile, &filter, true);
  *entry.GetFilterParamValues() = parameters;
  filter.OnPreFilter(&entry);
  uint64_t allocations = 0;
  uint64_t runs = 0;
  bool warm = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(data->GetSourceData(), original.data(), bytes);
    if (!warm) {  // the first run warms the tables; allocations count from here
      filter.OnFilter(tile, entry.GetFilterParamValues(), true);
      std::memcpy(data->GetSourceData(), original.data(), bytes);
      warm = true;
    }
    state.ResumeTiming();
    const uint64_t before = bench::ThreadAllocations();
    filter.OnFilter(tile, entry.GetFilterParamValues(), true);
    allocations += bench::ThreadAllocations() - before;
    ++runs;
  }
  filter.OnPostFilter(&entry);
  filter.CleanUp();
  state.counters["MP/s"] = benchmark::Counter(tile->GetWidth() * static_cast<double>(tile->GetHeight()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["allocs/tile"] = runs > 0 ? static_cast<double>(allocations) / runs : 0.0;
  image.DeleteTiles();
}

BENCHMARK(BM_LustrovaHostRun)->Arg(1)->Arg(8)->ArgName("tasks")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LustrovaTile)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
