// Drawing the toolkit's controls into an image surface, measuring text, and
// finding the control under the pointer: the work of one repaint and of one
// mouse move in a dialog with many controls.
#include <benchmark/benchmark.h>

#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"

TARVELLO_USING_NS

namespace {

class BenchDialog : public CGenericDialog {
 public:
  BenchDialog() : CGenericDialog(nullptr) {}
  void DeclareDialog() override {}
};

// A titled group with `buttons` push buttons laid out in it.
struct Panel {
  BenchDialog dialog;
  CFilterParamGroup* group;
  std::vector<CPushButton*> buttons;
  explicit Panel(int count) {
    group = dialog.AddGroup(UI_TEXT("Luminance"));
    group->SetExpandable(true);
    for (int i = 0; i < count; ++i) {
      auto* b = static_cast<CPushButton*>(group->AddElementSafe(new CPushButton(group, UI_TEXT("Reduce Noise"))));
      if (!b) break;  // the group is full (its caption row is an element too)
      b->SetHeight(23);
      buttons.push_back(b);
    }
    CDRect r = MakeCDRect(0, 0, 26 + count * 25 + 5, 300);
    group->SetRect(&r);
  }
};

void BM_DrawGroupWithButtons(benchmark::State& state) {
  Panel panel(static_cast<int>(state.range(0)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 26 + 25 * 30 + 5);
  cairo_t* cr = cairo_create(surface);
  CDrawTarget target(cr);
  for (auto _ : state) {
    MacControlDC dc(panel.group);
    panel.group->OnDraw(&dc);
    for (CPushButton* b : panel.buttons) {
      MacControlDC bdc(b);
      b->OnDraw(&bdc);
    }
  }
  cairo_surface_flush(surface);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawGroupWithButtons)->Arg(1)->Arg(10)->Arg(30);

void BM_MeasureText(benchmark::State& state) {
  for (auto _ : state) {
    int w = 0, h = 0;
    MacControlDC::GetTextSize(nullptr, UI_TEXT("Chrominance Noise Reduction"), 3, w, h, false);
    benchmark::DoNotOptimize(w + h);
  }
}
BENCHMARK(BM_MeasureText);

// A mouse move over a dialog with many controls: the registry is searched
// in order for the control under the pointer (none here: the worst case).
void BM_ControlUnderMouse(benchmark::State& state) {
  BenchDialog dialog;
  for (int made = 0; made < state.range(0);) {
    auto* group = static_cast<CGenericContainer*>(dialog.AddElementSafe(new CGenericContainer(&dialog, nullptr)));
    for (int i = 0; i < 40 && made < state.range(0); ++i, ++made) group->AddElementSafe(new CGenericControl(group, nullptr));
  }
  dialog.CreateControl(false);
  CDPoint p = MakeCDPoint(10, 10);
  for (auto _ : state) benchmark::DoNotOptimize(dialog.GetControlUnderMouse(&p));
  state.SetItemsProcessed(state.iterations() * dialog.GetControlRegistry()->GetControlCount());
}
BENCHMARK(BM_ControlUnderMouse)->Arg(100)->Arg(600);

}  // namespace

BENCHMARK_MAIN();
