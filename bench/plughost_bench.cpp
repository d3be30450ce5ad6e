// plughost's hot paths: serving a filter's padded tile requests, writing
// tiles back, and colour conversion in the suite's batch size.
#include <benchmark/benchmark.h>

#include <vector>

#include "ColorEngine.h"
#include "Document.h"
#include "PixelExchange.h"

namespace {

using namespace plughost;

struct Setup {
  Document doc;
  HostFilterRecord rec{};
  Setup(int depth) : doc(2400, 1800, ColorMode::RGB, depth) {
    doc.addLayer("Background", false);
    rec.filterRect = HostRect32{0, 0, 2400, 1800};
    rec.inputRate = rec.maskRate = HOST_FIXED_ONE;
    rec.inputPadding = 255;
  }
};

// One padded framework tile (600 + 2 x 92 pixels square), three planes one
// at a time, inside the image or at its corner (where padding is filled).
void ServeTile(benchmark::State& state, int depth, int32_t origin) {
  Setup s(depth);
  PixelExchange ex(s.doc, s.doc.layer(0), s.rec);
  for (auto _ : state) {
    for (int p = 0; p < 3; ++p) {
      s.rec.inRect = HostRect32{origin - 92, origin - 92, origin + 692, origin + 692};
      s.rec.inLoPlane = s.rec.inHiPlane = static_cast<int16_t>(p);
      benchmark::DoNotOptimize(ex.serve());
    }
  }
  state.SetItemsProcessed(state.iterations() * 784 * 784 * 3);
}

void BM_ServeTile8Inside(benchmark::State& st) { ServeTile(st, 8, 900); }
void BM_ServeTile8Corner(benchmark::State& st) { ServeTile(st, 8, 0); }
void BM_ServeTile16Inside(benchmark::State& st) { ServeTile(st, 16, 900); }
BENCHMARK(BM_ServeTile8Inside);
BENCHMARK(BM_ServeTile8Corner);
BENCHMARK(BM_ServeTile16Inside);

// Writing a 600 x 600 tile back, plane by plane.
void BM_WriteBackTile16(benchmark::State& state) {
  Setup s(16);
  PixelExchange ex(s.doc, s.doc.layer(0), s.rec);
  for (auto _ : state) {
    for (int p = 0; p < 3; ++p) {
      s.rec.outRect = HostRect32{600, 600, 1200, 1200};
      s.rec.outLoPlane = s.rec.outHiPlane = static_cast<int16_t>(p);
      ex.serve();
      ex.flush();
    }
  }
  state.SetItemsProcessed(state.iterations() * 600 * 600 * 3);
}
BENCHMARK(BM_WriteBackTile16);

// One colour-space suite call of 10000 colours.
void BM_ConvertRgbToLab8(benchmark::State& state) {
  std::vector<uint8_t> c(40000);
  for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    std::vector<uint8_t> work = c;
    ConvertColors8(kSpaceRGB, kSpaceLab, work.data(), 10000);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ConvertRgbToLab8);

}  // namespace

BENCHMARK_MAIN();
