/*
 * Paints the header band of the installer window with cairo and Pango. setSteps stores the step
 * names and the current index and asks for a redraw; GTK then emits "draw", and OnDraw passes the
 * widget's present size to draw(). Nothing is cached between paints: the background, mark, title
 * and steps are laid out afresh from steps_ and current_. Steps are measured in a first pass and
 * painted in a second, so both passes must choose the same font for a step.
 */
#include "InstallerBanner.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "InstallerPlaces.h"

namespace installer {

namespace {

// Leaves the outline as the current path for the caller to fill. cairo_arc joins the current point
// to the start of its arc, so the four quarter circles bring the straight edges with them; the new
// sub-path stops a stray line from wherever the pen was before.
void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The installer's mark: a lens aperture on a blue tile.
void DrawMark(cairo_t* cr, double x, double y, double size) {
  // Saved and restored so that the source and line widths set here do not leak into what the
  // caller draws next.
  cairo_save(cr);
  RoundedRectangle(cr, x, y, size, size, size * 0.22);
  cairo_pattern_t* tile = cairo_pattern_create_linear(x, y, x, y + size);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0.36, 0.67, 0.90);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0.13, 0.38, 0.66);
  cairo_set_source(cr, tile);
  cairo_fill(cr);
  cairo_pattern_destroy(tile);

  const double cx = x + size / 2, cy = y + size / 2, r = size * 0.31;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  cairo_set_line_width(cr, size * 0.055);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_stroke(cr);
  // Six blades: each edge runs from a point of the ring towards the open
  // centre, turned a sixth of a circle from the last.
  cairo_set_line_width(cr, size * 0.04);
  // At the banner's size of 46 the ring radius is 46 * 0.31 = 14.26 and the blades end about 5.99
  // from the centre.
  const double inner = r * 0.42;
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 3;
    const double b = a + M_PI / 3;
    cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    cairo_line_to(cr, cx + inner * std::cos(b), cy + inner * std::sin(b));
  }
  // One stroke draws all six blades; stroking the ring above had already cleared its path.
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A line of text at (x, y), its top-left corner; returns its width.
int DrawText(cairo_t* cr, const std::string& text, const char* font, double x, double y, double r, double g, double b,
             bool measureOnly = false) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* fd = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Measuring skips colour and position but still needs cr, because the layout takes its
  // resolution and font options from it.
  if (!measureOnly) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
  return w;
}

}  // namespace

InstallerBanner::InstallerBanner() : area_(gtk_drawing_area_new()) {
  // Sinking the floating reference makes this object an owner, so area_ stays valid whatever
  // happens to the container it is packed in.
  g_object_ref_sink(area_);
  gtk_widget_set_size_request(area_, -1, kHeight);
  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
}

InstallerBanner::~InstallerBanner() {
  // The container may still hold the widget after this object is gone; without the disconnect a
  // later "draw" would reach a dangling pointer.
  g_signal_handlers_disconnect_by_data(area_, this);
  g_object_unref(area_);
}

void InstallerBanner::setSteps(std::vector<std::string> steps, int current) {
  steps_ = std::move(steps);
  current_ = current;
  gtk_widget_queue_draw(area_);
}

gboolean InstallerBanner::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  static_cast<InstallerBanner*>(self)->draw(cr, gtk_widget_get_allocated_width(widget),
                                            gtk_widget_get_allocated_height(widget));
  return TRUE;
}

void InstallerBanner::draw(cairo_t* cr, int width, int height) const {
  cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(band, 0, 0.17, 0.20, 0.25);
  cairo_pattern_add_color_stop_rgb(band, 1, 0.11, 0.13, 0.17);
  cairo_set_source(cr, band);
  cairo_paint(cr);
  cairo_pattern_destroy(band);
  // A fine light edge at the bottom sets the band off the page.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
  cairo_rectangle(cr, 0, height - 1, width, 1);
  cairo_fill(cr);

  const double mark = 46;
  DrawMark(cr, 22, (height - mark) / 2, mark);
  DrawText(cr, kInstallerTitle, "Sans Bold 14", 84, height / 2.0 - 22, 1, 1, 1);
  DrawText(cr, "Image-filter plug-ins for photographers", "Sans 9.5", 84, height / 2.0 + 3, 0.66, 0.71, 0.77);

  // The steps, right-aligned: "1  Plug-ins   2  Hosts   3  Install".
  const char* font = "Sans 10";
  const char* bold = "Sans Bold 10";
  const double gap = 22, badge = 20;
  double total = 0;
  std::vector<int> widths;
  for (size_t i = 0; i < steps_.size(); ++i) {
    // The current step is measured in bold, as it is painted below; the regular width would shift
    // the steps after it.
    widths.push_back(DrawText(cr, steps_[i], static_cast<int>(i) == current_ ? bold : font, 0, 0, 0, 0, 0, true));
    // The gap counts only between steps. Three names 50 wide give 3 * 77 + 2 * 22 = 275, so in a
    // band 800 wide the first badge starts at 800 - 24 - 275 = 501.
    total += badge + 7 + widths.back() + (i + 1 < steps_.size() ? gap : 0);
  }
  double x = width - 24 - total;
  const double cy = height / 2.0;
  for (size_t i = 0; i < steps_.size(); ++i) {
    const bool now = static_cast<int>(i) == current_;
    const bool done = static_cast<int>(i) < current_;
    cairo_arc(cr, x + badge / 2, cy, badge / 2, 0, 2 * M_PI);
    if (now)
      cairo_set_source_rgb(cr, 0.29, 0.60, 0.88);
    else if (done)
      cairo_set_source_rgba(cr, 0.29, 0.60, 0.88, 0.45);
    else
      cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_fill(cr);
    const std::string number = std::to_string(i + 1);
    const int nw = DrawText(cr, number, "Sans Bold 8.5", 0, 0, 0, 0, 0, true);
    // Centres the number in its badge: one 6 pixels wide starts (20 - 6) / 2 = 7 from the badge's
    // left edge.
    DrawText(cr, number, "Sans Bold 8.5", x + (badge - nw) / 2, cy - 7, 1, 1, 1);
    // Blue is raised by 4% for a cool tint and capped at 1: a finished step gets 0.78 and 0.81,
    // the current one pure white.
    const double shade = now ? 1.0 : done ? 0.78 : 0.58;
    DrawText(cr, steps_[i], now ? bold : font, x + badge + 7, cy - 8.5, shade, shade,
             shade * 1.04 > 1 ? 1 : shade * 1.04);
    x += badge + 7 + widths[i] + gap;
  }
}

}  // namespace installer
