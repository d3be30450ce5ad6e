// Speed of Kestrix on 24-megapixel images: whole silent runs of the Kestrix
// bundle through the host (plughost's filter run in this process, without
// file input and output) on a photograph-like synthetic image and on the
// repository's sample photograph enlarged to 6000 x 4000, with a
// colour-film grain preset and with a black-and-white preset through a red
// lens filter and sepia toning, on 1 and on 8 tasks; the synthesis of the
// grain texture alone for the same settings; and how long the dialog takes
// to show its window on the enlarged photograph as an 8-bit JPEG and as a
// 16-bit TIFF (needs a display: run under scripts/with-xvfb.sh).
//
// Counters: MP/s (image megapixels per second), peak_MiB (peak resident
// size of the process during the benchmark, the host image included),
// synthesis_ms (one texture), read_ms (reading the file, before the
// filter starts); the dialog's time is from the filter's start to its
// window on screen. The label holds a checksum of the filtered image, the
// same for every task count.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchImage.h"
#include "BenchMemory.h"
#include "Document.h"
#include "FilterRun.h"
#include "GrainImageFilter.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "PluginRegistry.h"
#include "KestrixApplication.h"
#include "SamplePhoto.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/Preset.h"
#include "tvsdk/ActionTypes.h"
#include "ui/Translator.h"

namespace {

using namespace bench;
namespace ph = plughost;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr long kPresets[2] = {'seK4', 'seKN'};  // Kodak Portra 400NC; Kodak Tri-X 400TX

// Kestrix's settings folder for the runs: the licence accepted and the
// task count chosen.
void WritePreferences(int tasks) {
  static const std::string home = [] {
    const std::string folder = std::filesystem::temp_directory_path() / ("kestrix-bench-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder;
  }();
  const std::string settings = home + "/Tarvello/KX/2.0/Settings";
  std::filesystem::create_directories(settings);
  auto entry = [](long key, int value) {
    return "<zps:VM_" + std::to_string(static_cast<int32_t>(key)) + ">\r\n<rdf:Seq>\r\n<rdf:_1>-1," +
           std::to_string(value) + "</rdf:_1>\r\n</rdf:Seq>\r\n</zps:VM_" + std::to_string(static_cast<int32_t>(key)) +
           ">\r\n";
  };
  std::ofstream out(settings + "/Preferences.xml", std::ios::binary | std::ios::trunc);
  out << "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
      << "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/KX/2.0/prefs/\">\r\n"
      << entry('prLa', 1) << entry('prIm', 1) << entry('prTc', tasks) << "</rdf:Document></rdf:RDF>";
}

// The values of a built-in preset, the second one through a red lens filter
// with sepia toning on both ends.
CValueDataList PresetValues(CPSPluginApplication& application, long id) {
  application.FillProductPresets(TRANSLATOR::_GenericPresets);
  application.GetSession()->SelectPreset(id);
  CValueList* current = application.GetSession()->GetCurrent();
  if (id == kPresets[1]) {
    for (auto [key, value] : {std::pair<long, int>{'kxFa', 1}, {'kxFp', 0}, {'kxFc', 0}, {'kxFt', 70}, {'kxCz', 1},
                              {'kxTb', 40}, {'kxTr', 40}, {'khCz', 1}, {'khTb', 40}, {'khTr', 40}, {'kxSt', 1}})
      current->GetByKey(key)->SetInt(value);
  }
  current->GetByKey('stvS')->SetInt(static_cast<int>(id));
  CValueDataList values;
  values.FillFrom(current);
  return values;
}

// The descriptor that runs Kestrix with the preset's values.
ph::Descriptor Settings(long id) {
  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  CValueDataList values = PresetValues(application, id);
  CPreset preset(&application, nullptr, nullptr, nullptr, &values);
  preset.SetId(id);
  std::wstring text;
  preset.ToXML(text, application.GetSession()->GetCurrent(), 4);
  std::vector<uint8_t> bytes;
  for (wchar_t c : text) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF));
  ph::Descriptor d;
  d.put('pdRw', ph::RawData{bytes});
  return d;
}

// The host document: the synthetic image (0) or the sample photograph (1).
std::unique_ptr<ph::Document> HostImage(int image) {
  if (image == 1) return SamplePhoto24MP().clone();
  const SourceImage& source = CachedSourceImage(kWidth, kHeight, false);
  auto doc = std::make_unique<ph::Document>(kWidth, kHeight, ph::ColorMode::RGB, 8);
  ph::Layer& layer = doc->addLayer("Background", false);
  for (int y = 0; y < kHeight; ++y)
    for (int p = 0; p < 3; ++p) {
      uint8_t* row = layer.row(p, y);
      const uint8_t* src = source.px8.data() + static_cast<size_t>(y) * kWidth * 3 + p;
      for (int x = 0; x < kWidth; ++x) row[x] = src[3 * x];
    }
  return doc;
}

uint64_t Checksum(const ph::Layer& layer) {
  uint64_t h = 1469598103934665603ull;
  for (int p = 0; p < layer.colorPlanes(); ++p)
    for (int32_t y = 0; y < layer.height(); ++y) {
      const uint8_t* row = layer.row(p, y);
      for (size_t i = 0; i < static_cast<size_t>(layer.width()) * layer.sampleBytes(); ++i) {
        h ^= row[i];
        h *= 1099511628211ull;
      }
    }
  return h;
}

// The bundle of this build's plug-ins folder, or of the folder
// TARVELLO_PLUGINS_DIR names (to measure another build's bundle).
ph::Plugin& Kestrix() {
  static ph::PluginRegistry registry = [] {
    ph::PluginRegistry r;
    const char* folder = std::getenv("TARVELLO_PLUGINS_DIR");
    r.scan({folder != nullptr && *folder != '\0' ? folder : TARVELLO_PLUGINS_DIR});
    return r;
  }();
  ph::Plugin* plugin = registry.find("Kestrix");
  if (plugin == nullptr) {
    std::fprintf(stderr, "Kestrix.plugin not found in %s\n", TARVELLO_PLUGINS_DIR);
    std::exit(1);
  }
  return *plugin;
}

// A whole silent run of the bundle on the image, with the preset's values.
void BM_KestrixRun(benchmark::State& state) {
  const long id = kPresets[state.range(0)];
  const int tasks = static_cast<int>(state.range(1));
  const int image = static_cast<int>(state.range(2));
  WritePreferences(tasks);
  static ColorTablesScope tables;
  const ph::Descriptor settings = Settings(id);
  ph::HostSession session;
  ph::Plugin& plugin = Kestrix();
  const std::unique_ptr<ph::Document> source = HostImage(image);
  ResetPeakResident();
  uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = source->clone();
    state.ResumeTiming();
    ph::FilterRunOptions options;
    options.playInfo = 2;
    options.descriptor = &settings;
    const ph::FilterRunResult result = ph::RunFilter(session, plugin, *doc, options);
    if (result.result != 0) {
      state.SkipWithError(("the run failed: " + ph::ResultText(result.result)).c_str());
      return;
    }
    state.PauseTiming();
    checksum = Checksum(doc->layer(0));
    state.ResumeTiming();
  }
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * static_cast<double>(kHeight) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = PeakResidentMiB();
  char label[64];
  std::snprintf(label, sizeof(label), "%s, checksum %016llx", image == 1 ? "photograph" : "synthetic",
                static_cast<unsigned long long>(checksum));
  state.SetLabel(label);
}

// The texture the runs above synthesise, on its own.
void BM_KestrixSynthesis(benchmark::State& state) {
  static ColorTablesScope tables;
  const long id = kPresets[state.range(0)];
  gFilterRecord = nullptr;
  CPSPluginApplication application;
  application.Init(NewApplicationFunction(&application));
  CValueDataList values = PresetValues(application, id);
  BenchProvider provider(CachedSourceImage(kWidth, kHeight, false));
  CImage image;
  image.SetSize(kWidth, kHeight);
  image.SetTileSize(600, 92);
  image.SetDataProvider(&provider);
  image.CreateTiles();
  Grain::CImageZPFilter filter;
  filter.SetValueProvider(&application);
  double milliseconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    filter.CalcGrain(image.GetTile(0), &values, true);
    milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["synthesis_ms"] = milliseconds;
  state.counters["N"] = filter.GetTexture().GetSide();
}

// The dialog on the enlarged photograph (8-bit JPEG or 16-bit TIFF), read
// from its file as plughost reads it, until its window is on screen; then
// the window is closed (Cancel).
void BM_KestrixDialog(benchmark::State& state) {
  const bool sixteen = state.range(0) == 1;
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display: run the benchmark under scripts/with-xvfb.sh");
    return;
  }
  WritePreferences(8);
  const std::string file = SamplePhotoFile(sixteen);
  ph::HostSession session;
  ph::Plugin& plugin = Kestrix();
  double read = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<ph::Document> doc = ph::ReadImage(file);
    const auto t1 = std::chrono::steady_clock::now();
    read += std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Watches for the window on the dialog's own main loop.
    struct Watch {
      std::chrono::steady_clock::time_point start, shown;
      bool seen = false;
      guint poll = 0;
    } watch{t1, t1, false, 0};
    watch.poll = g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<Watch*>(data);
          GList* windows = gtk_window_list_toplevels();
          for (GList* l = windows; l != nullptr && !w->seen; l = l->next) {
            GtkWidget* window = GTK_WIDGET(l->data);
            if (!gtk_widget_get_mapped(window) || !gtk_window_get_modal(GTK_WINDOW(window))) continue;
            w->shown = std::chrono::steady_clock::now();
            w->seen = true;
            gtk_window_close(GTK_WINDOW(window));
          }
          g_list_free(windows);
          if (!w->seen) return G_SOURCE_CONTINUE;
          w->poll = 0;
          return G_SOURCE_REMOVE;
        },
        &watch);
    ph::FilterRunOptions options;
    options.playInfo = kHostPlayShowDialog;
    ph::RunFilter(session, plugin, *doc, options);
    if (watch.poll != 0) g_source_remove(watch.poll);
    if (!watch.seen) {
      state.SkipWithError("the dialog never showed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(watch.shown - watch.start).count());
  }
  state.counters["read_ms"] = read / state.iterations();
  state.SetLabel(sixteen ? "16-bit TIFF" : "8-bit JPEG");
}

BENCHMARK(BM_KestrixRun)
    ->ArgsProduct({{0, 1}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_KestrixDialog)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_KestrixSynthesis)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
