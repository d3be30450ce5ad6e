// Drawing the toolkit's controls into an image surface, measuring text, and
// finding the control under the pointer: the work of one repaint and of one
// mouse move in a dialog with many controls.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <functional>

#include "GalleryDialog.h"
#include "ui/CocoaUI.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/TabBar.h"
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

// Whether a control has a view of its own when its dialog is on screen (and
// so draws itself): every control but containers, blank spacers, tab strips
// and native text fields; bordered groups and tab bars draw their frame.
bool DrawsItself(CGenericControl* c) {
  if (c->GetPlatformControlType() == PLATFORM_VIEW_TEXT_FIELD) return false;
  if (auto* group = dynamic_cast<CFilterParamGroup*>(c)) return group->HasBorder();
  if (dynamic_cast<CTabBar*>(c)) return true;
  if (dynamic_cast<CGenericContainer*>(c) || dynamic_cast<CBlankControl*>(c) || dynamic_cast<CTabStrip*>(c))
    return false;
  return true;
}

// Draws a control tree as its views stack on screen: each control before
// its children. Without views the controls draw at their dialog positions.
void DrawTree(CGenericControl* c) {
  if (!c->IsVisible()) return;
  if (DrawsItself(c)) {
    MacControlDC dc(c);
    c->OnDraw(&dc);
  }
  for (CGenericControl* e = c->GetFirstElement(); e; e = e->GetNextSibling()) DrawTree(e);
}

// The gallery of every control, laid out, and an image surface of its size
// at a device scale (2: a high-resolution display such as a 4K monitor).
struct GalleryCanvas {
  CGalleryValues values;
  CGalleryDialog dialog{&values};
  cairo_surface_t* surface;
  cairo_t* cr;
  explicit GalleryCanvas(int scale) {
    dialog.LayOut();
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, CGalleryDialog::kWidth * scale,
                                         CGalleryDialog::kHeight * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cr = cairo_create(surface);
  }
  ~GalleryCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// A whole redraw of the gallery: every control of the toolkit once.
void BM_GalleryFullRedraw(benchmark::State& state) {
  GalleryCanvas g(static_cast<int>(state.range(0)));
  CDrawTarget target(g.cr);
  for (auto _ : state) {
    cairo_set_source_rgb(g.cr, 0, 0, 0);
    cairo_paint(g.cr);
    DrawTree(&g.dialog);
  }
  cairo_surface_flush(g.surface);
  benchmark::DoNotOptimize(cairo_image_surface_get_data(g.surface));
  // GALLERY_PNG=file.png keeps what was drawn, to look at.
  if (const char* out = getenv("GALLERY_PNG")) cairo_surface_write_to_png(g.surface, out);
}
BENCHMARK(BM_GalleryFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One step of a drag of a slider's thumb: the pointer moves, the value
// follows, the slider is drawn again (the rest of the dialog is not).
void BM_GallerySliderDragStep(benchmark::State& state) {
  GalleryCanvas g(static_cast<int>(state.range(0)));
  CDrawTarget target(g.cr);
  CFilterSlider* slider = g.dialog.sliders[0];
  CDRect r = *slider->GetRect();
  int from = r.left + 80, to = r.right - 66, x = from;
  CDPoint press = MakeCDPoint(r.top + 10, from);
  slider->OnMouseDown(&press);
  for (auto _ : state) {
    x = x + 7 > to ? from : x + 7;
    CDPoint p = MakeCDPoint(r.top + 10, x);
    slider->OnMouseTrack(&p);
    MacControlDC dc(slider);
    slider->OnDraw(&dc);
  }
  slider->OnMouseUp(&press);
  benchmark::DoNotOptimize(g.values.Get(kGalleryDetail)->GetInt());
}
BENCHMARK(BM_GallerySliderDragStep)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The gallery as GTK draws its window on screen (every view in its own
// place, with GTK's own work around them); skipped without a display.
void BM_GalleryWindowRedraw(benchmark::State& state) {
  if (!CCocoaUI::IsDisplayAvailable()) {
    state.SkipWithError("no display");
    return;
  }
  CCocoaUI::Begin();
  {
    CGalleryValues values;
    CGalleryDialog dialog(&values);
    dialog.DoModeless(nullptr, nullptr, false, false);
    dialog.ShowControl(true);
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());
    for (int i = 0; i < 2000 && !(gtk_widget_get_mapped(window) && gtk_widget_get_allocated_width(window) > 1); ++i)
      g_main_context_iteration(nullptr, FALSE);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, CGalleryDialog::kWidth, CGalleryDialog::kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  CCocoaUI::End();
}
BENCHMARK(BM_GalleryWindowRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
