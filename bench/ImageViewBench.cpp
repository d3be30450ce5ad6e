// The live preview on a 24-megapixel RGB image, 8 and 16 bits, with a
// product's filter on 8 tasks (ImageViewProducts.h: Zephyra's noise filter
// in bench_image_view, Lustrova's portrait filter in
// bench_image_view_lustrova, Kestrix's grain filter in
// bench_image_view_kestrix): how long the first filtered preview takes at
// best fit and at 100 %, how long a slider change takes until the visible
// area of a 1000 x 700 view at 100 % is refreshed (for Kestrix also a
// change of the black-and-white conversion and of the lens filter, and the
// changes at best fit), and the longest time the main thread was kept from
// its loop meanwhile.
//
// The view runs as in the dialog: the scheduler's 10 ms timer on the main
// loop, repaints requested by the view done by an idle callback (at once
// when the view asks for it), each paint into an off-screen image of the
// view's size through plughost's drawing of the plug-in's pixels.
//
// Times are wall-clock milliseconds (manual time); counters:
//   open_ms     SetImageInfo (cutting the levels, caching the reduced ones)
//   max_gap_ms  the longest gap between two ticks of a 1 ms main-loop timer
//   paints      paints until the result was on screen
//   paint_ms    the longest of them
//   tick_ms     the longest time the view took to take in finished tiles
//   check_ms    the longest scheduler check (Zephyra and Kestrix)
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "BenchImage.h"
#include "DisplayPixels.h"
#include "Document.h"
#include "ImageFile.h"
#include "ImageViewProducts.h"
#include "core/ImagePSDataProvider.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "ui/MacControlDC.h"
#include "workbench/ImageView.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1003;   // image area 1000 x 700
constexpr int kViewHeight = 703;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The host's own drawing of the plug-in's pixels (plughost's display-pixels
// callback without its checks of the host call).
int16_t DisplayPixels(const HostPixelMap* map, const HostRect32* source, int32_t row, int32_t column,
                      void* platformContext) {
  auto* context = static_cast<HostPlatformContext*>(platformContext);
  return plughost::DrawPixelMapInto(context ? static_cast<cairo_t*>(context->drawingContext) : nullptr, map, source,
                                    row, column);
}

// The host document of one depth, the data provider over it (which caches
// its 8-bit full-size copy when it is made) and the product's filter.
struct PreviewRig {
  static FakeFilterHost::Document Document(int depth) {
    FakeFilterHost::Document d;
    d.width = kWidth;
    d.height = kHeight;
    d.depth = depth;
    return d;
  }
  explicit PreviewRig(int depth) : depth(depth), host(Document(depth)) {
    if (!FillFromPhotograph(host, depth)) ProductRig::FillHost(host, kWidth, kHeight, depth);
    host.record.displayPixels = &DisplayPixels;
    call = std::make_unique<FakeHostCall>(host);
    provider = std::make_unique<CImagePSDataProvider>(nullptr);
    product = std::make_unique<ProductRig>();
    product->Filter().Init(8);
    product->Prepare(provider.get());
  }
  // IMAGE_VIEW_PHOTO names a photograph of at least 6000 x 4000 whose
  // top-left part the document holds instead of the product's own image.
  static bool FillFromPhotograph(FakeFilterHost& host, int depth) {
    const char* path = std::getenv("IMAGE_VIEW_PHOTO");
    if (!path || !*path) return false;
    std::unique_ptr<plughost::Document> photo = plughost::ReadImage(path);
    if (photo->width() < kWidth || photo->height() < kHeight)
      throw std::runtime_error(std::string(path) + " is smaller than 6000 x 4000");
    if (photo->depth() != depth || photo->mode() != plughost::ColorMode::RGB)
      photo = plughost::ConvertDocument(*photo, plughost::ColorMode::RGB, depth);
    const plughost::Layer& l = photo->layer(0);
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) host.Sample(c, x, y) = static_cast<uint16_t>(l.sample(c, x, y));
    return true;
  }
  CImageFilter& Filter() { return product->Filter(); }
  int depth;
  FakeFilterHost host;
  std::unique_ptr<FakeHostCall> call;
  std::unique_ptr<CImagePSDataProvider> provider;
  std::unique_ptr<ProductRig> product;
};

// The rig of the depth asked for; one at a time (the host call is global).
PreviewRig& Rig(int depth) {
  static ColorTablesScope tables;
  static std::unique_ptr<PreviewRig> rig;
  if (!rig || rig->depth != depth) {
    rig.reset();
    rig = std::make_unique<PreviewRig>(depth);
  }
  return *rig;
}

std::string Label(const char* what, int depth) {
  return std::string(ProductRig::kName) + ", " + std::to_string(depth) + "-bit, " + what;
}

// The view with the window's painting: a request to repaint at once paints
// at once, any other is done once by an idle callback.
class CBenchView : public CImageView {
 public:
  CBenchView() : CImageView(nullptr, nullptr) {
    CDRect r = MakeCDRect(0, 0, kViewHeight, kViewWidth);
    SetRect(&r);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kViewWidth, kViewHeight);
    m_cr = cairo_create(m_surface);
  }
  ~CBenchView() override {
    if (m_idle) g_source_remove(m_idle);
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  void RedrawControl(bool, bool now) override {
    if (now) {
      PaintNow();
    } else if (!m_idle) {
      m_idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 20, &CBenchView::Idle, this, nullptr);
    }
  }
  void OnTileFiltered() override {
    const Clock::time_point t0 = Clock::now();
    CImageView::OnTileFiltered();
    longestNotification = std::max(longestNotification, Ms(t0, Clock::now()));
  }
  void PaintNow() {
    const Clock::time_point t0 = Clock::now();
    CDrawTarget target(m_cr);
    MacControlDC dc(this);
    OnDraw(&dc);
    longestPaint = std::max(longestPaint, Ms(t0, Clock::now()));
    ++paints;
    if (!refreshedAt && Refreshed()) refreshedAt = Clock::now();
  }
  // Every visible tile of the current level shows the result.
  bool Refreshed() {
    CImage* after = GetAfter();
    CImageFilter* f = GetImageFilter();
    if (f->HasWaitingTiles(after) || f->IsProcessingTiles(after)) return false;
    for (int i = 0; i < after->GetTileCount(); ++i) {
      CImageTile* t = after->GetTile(i);
      if (IsTileVisible(t, true) && t->IsFilterChanged()) return false;
    }
    return true;
  }
  int paints = 0;
  double longestPaint = 0;
  double longestNotification = 0;
  std::optional<Clock::time_point> refreshedAt;

 private:
  static gboolean Idle(gpointer self) {
    auto* view = static_cast<CBenchView*>(self);
    view->m_idle = 0;
    view->PaintNow();
    return G_SOURCE_REMOVE;
  }
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
  guint m_idle = 0;
};

// Runs the main loop until the view shows the result, watching the gaps of
// a 1 ms timer; returns the longest gap.
double RunUntilRefreshed(CBenchView& view) {
  struct Ticks {
    Clock::time_point last = Clock::now();
    double maxGap = 0;
  } ticks;
  const guint timer = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Ticks*>(data);
        const Clock::time_point now = Clock::now();
        t->maxGap = std::max(t->maxGap, Ms(t->last, now));
        t->last = now;
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
  while (!view.refreshedAt && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(timer);
  ticks.maxGap = std::max(ticks.maxGap, Ms(ticks.last, Clock::now()));
  return ticks.maxGap;
}

// Opens a view as the filter dialog does and waits for its first result.
// zoom 0: best fit.
void BM_FirstPreview(benchmark::State& state) {
  const float zoom = static_cast<float>(state.range(0));
  const bool fast = state.range(1) == 1;
  PreviewRig& rig = Rig(static_cast<int>(state.range(2)));
  CImageFilter& filter = rig.Filter();
  CValueDataList values = rig.product->Parameters();
  double open = 0, gap = 0, paints = 0, paint = 0, notification = 0;
  for (auto _ : state) {
    CBenchView view;
    const Clock::time_point t0 = Clock::now();
    view.SetImageInfo(kWidth, kHeight, 600, 92, rig.provider.get());
    view.SetImageFilter(&filter);
    filter.AddFilterHandler(&view);
    const Clock::time_point t1 = Clock::now();
    // The dialog's first preview update, then it is shown at its zoom.
    view.OnFilterParamChanged(&values, fast, false);
    view.ZoomTo(zoom > 0 ? zoom : view.GetBestFitZoom(), nullptr);
    view.SetViewAvailable(true);
    view.RedrawImageControls();
    gap = std::max(gap, RunUntilRefreshed(view));
    state.SetIterationTime(Ms(t1, *view.refreshedAt) / 1000.0);
    open += Ms(t0, t1);
    paints += view.paints;
    paint = std::max(paint, view.longestPaint);
    notification = std::max(notification, view.longestNotification);
    filter.StopFilter();
  }
  state.counters["open_ms"] = open / state.iterations();
  state.counters["max_gap_ms"] = gap;
  state.counters["paints"] = paints / state.iterations();
  state.counters["paint_ms"] = paint;
  state.counters["tick_ms"] = notification;
  state.counters["check_ms"] = rig.product->LongestCheck();
  state.SetLabel(Label(zoom > 0 ? (fast ? "100%, fast preview" : "100%, accurate")
                                : (fast ? "best fit, fast preview" : "best fit, accurate"),
                       rig.depth));
}

// Changes of the values in a view that shows its result, at a zoom (0:
// best fit): `change` makes the next one.
template <class Change>
void MeasureChanges(benchmark::State& state, bool fast, int depth, float zoom, const Change& change,
                    const std::string& what) {
  PreviewRig& rig = Rig(depth);
  CImageFilter& filter = rig.Filter();
  CValueDataList values = rig.product->Parameters();
  change(values, 0);
  CBenchView view;
  view.SetImageInfo(kWidth, kHeight, 600, 92, rig.provider.get());
  view.SetImageFilter(&filter);
  filter.AddFilterHandler(&view);
  view.ZoomTo(zoom > 0 ? zoom : view.GetBestFitZoom(), nullptr);
  view.SetViewAvailable(true);
  view.OnFilterParamChanged(&values, fast, false);
  RunUntilRefreshed(view);
  double gap = 0;
  int step = 0;
  for (auto _ : state) {
    change(values, ++step);
    view.refreshedAt.reset();
    view.paints = 0;
    const Clock::time_point t0 = Clock::now();
    view.OnFilterParamChanged(&values, fast, false);
    view.RedrawControl(true, false);
    gap = std::max(gap, RunUntilRefreshed(view));
    state.SetIterationTime(Ms(t0, *view.refreshedAt) / 1000.0);
  }
  filter.StopFilter();
  filter.RemoveFilterHandler(&view);
  state.counters["max_gap_ms"] = gap;
  state.SetLabel(Label(what.c_str(), rig.depth));
}

// The product's slider moved by its step up and down (step 0: as it is).
void MoveSlider(CValueDataList& values, int step) {
  if (step == 0) return;
  CValueData* v = values.GetByKey(ProductRig::kSliderKey);
  v->SetInt((step % 2) ? v->GetInt() + ProductRig::kSliderStep : v->GetInt() - ProductRig::kSliderStep);
}

// A slider change at 100 % in a view that shows its result.
void BM_SliderChange(benchmark::State& state) {
  const bool fast = state.range(0) == 1;
  MeasureChanges(state, fast, static_cast<int>(state.range(1)), 100, MoveSlider,
                 fast ? "slider at 100%, fast preview" : "slider at 100%, accurate");
}

#if defined(IMAGE_VIEW_KESTRIX)
// Kestrix's changes in Accurate (arguments: 0 the grain's slider, 1 black
// and white on and off, 2 the lens filter of a black-and-white conversion
// between red and orange; the zoom, 0 for best fit), and the grain's slider
// at best fit in Fast Preview (change 3).
void BM_KestrixChange(benchmark::State& state) {
  const int change = static_cast<int>(state.range(0));
  const float zoom = static_cast<float>(state.range(1));
  auto set = [](CValueDataList& values, long key, int v) {
    if (CValueData* d = values.GetByKey(key)) d->SetInt(v);
  };
  static const char* const kWhat[] = {"grain", "black and white", "lens filter", "grain"};
  const std::string what = std::string(kWhat[change]) + (zoom > 0 ? " at 100%" : " at best fit") +
                           (change == 3 ? ", fast preview" : ", accurate");
  MeasureChanges(
      state, change == 3, 8, zoom,
      [&](CValueDataList& values, int step) {
        switch (change) {
          case 1:
            set(values, 'kxFs', step % 2);
            break;
          case 2:
            set(values, 'kxFs', 1);
            set(values, 'kxFa', 1);
            set(values, 'kxFc', step % 2 ? 30 : 0);
            break;
          default:
            MoveSlider(values, step);
            break;
        }
      },
      what);
}
#endif

// Arguments: zoom (0: best fit), fast preview, depth.
BENCHMARK(BM_FirstPreview)
    ->Args({0, 0, 8})
    ->Args({0, 1, 8})
    ->Args({100, 0, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
// Arguments: fast preview, depth.
BENCHMARK(BM_SliderChange)->Args({0, 8})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_FirstPreview)
    ->Args({0, 0, 16})
    ->Args({100, 0, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_SliderChange)->Args({0, 16})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
#if defined(IMAGE_VIEW_KESTRIX)
// Arguments: the change, the zoom (0: best fit).
BENCHMARK(BM_KestrixChange)
    ->Args({1, 100})
    ->Args({2, 100})
    ->Args({0, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);
#endif

}  // namespace

BENCHMARK_MAIN();
