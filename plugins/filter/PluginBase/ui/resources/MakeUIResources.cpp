// Draws the bundle images of the user interface at build time:
// image<id>.png in the dark-theme and light-theme variants the theme table
// maps between, the images without a theme variant, and the cursor images
// cursor<id>.png (hot spot at the top-left corner; the hands at their centre).
//
//   tarvello_make_ui_resources [--product <name>] <output folder>
//
// The product name is written into the product logos.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Rgb {
  double r, g, b;
};

// Foreground of icons on the dark and on the light theme, and when disabled.
const Rgb kDarkInk{0.86, 0.86, 0.86};
const Rgb kLightInk{0.16, 0.16, 0.16};
const Rgb kDisabledInk{0.50, 0.50, 0.50};
const Rgb kAccent{0.93, 0.55, 0.13};

using Painter = std::function<void(cairo_t*, int width, int height, Rgb ink)>;

struct Image {
  int id;
  int width;
  int height;
  Rgb ink;
  Painter paint;
};

void Ink(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void Triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

Painter ArrowRight() {
  return [](cairo_t* cr, int w, int h, Rgb ink) {
    Ink(cr, ink);
    Triangle(cr, w * 0.3, h * 0.15, w * 0.8, h * 0.5, w * 0.3, h * 0.85);
  };
}

Painter ArrowLeft() {
  return [](cairo_t* cr, int w, int h, Rgb ink) {
    Ink(cr, ink);
    Triangle(cr, w * 0.7, h * 0.15, w * 0.2, h * 0.5, w * 0.7, h * 0.85);
  };
}

// A curved arrow turning left (undo) or right (redo).
Painter CurvedArrow(bool redo) {
  return [redo](cairo_t* cr, int w, int h, Rgb ink) {
    cairo_save(cr);
    if (redo) {
      cairo_translate(cr, w, 0);
      cairo_scale(cr, -1, 1);
    }
    Ink(cr, ink);
    cairo_set_line_width(cr, std::max(1.5, w / 9.0));
    cairo_arc(cr, w * 0.55, h * 0.62, w * 0.3, M_PI, 2.1 * M_PI);
    cairo_stroke(cr);
    Triangle(cr, w * 0.08, h * 0.62, w * 0.42, h * 0.62, w * 0.25, h * 0.3);
    cairo_restore(cr);
  };
}

// The preview layouts: one pane, two panes side by side, two panes stacked.
Painter Panes(int kind) {
  return [kind](cairo_t* cr, int w, int h, Rgb ink) {
    Ink(cr, ink);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 2.5, 3.5, w - 5, h - 7);
    cairo_stroke(cr);
    if (kind == 1) {
      // Split horizontally: one pane above the other.
      cairo_move_to(cr, 2.5, h / 2.0);
      cairo_line_to(cr, w - 2.5, h / 2.0);
    } else if (kind == 2) {
      // Split vertically: the panes side by side.
      cairo_move_to(cr, w / 2.0, 3.5);
      cairo_line_to(cr, w / 2.0, h - 3.5);
    }
    cairo_stroke(cr);
  };
}

void Text(cairo_t* cr, const std::string& text, double x, double y, double w, double h, double pixels, bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "Sans");
  pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// A word mark in a rounded frame.
Painter Logo(std::string word, bool framed) {
  return [word, framed](cairo_t* cr, int w, int h, Rgb ink) {
    if (framed) {
      double r = h / 5.0;
      cairo_new_sub_path(cr);
      cairo_arc(cr, w - r - 1, r + 1, r, -M_PI / 2, 0);
      cairo_arc(cr, w - r - 1, h - r - 1, r, 0, M_PI / 2);
      cairo_arc(cr, r + 1, h - r - 1, r, M_PI / 2, M_PI);
      cairo_arc(cr, r + 1, r + 1, r, M_PI, 1.5 * M_PI);
      cairo_close_path(cr);
      Ink(cr, kAccent);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
    Ink(cr, ink);
    Text(cr, word, 0, 0, w, h, h * 0.5, true);
  };
}

// The maker's mark: a lens-like emblem (an accent ring around a disc in the
// ink) and the maker's name beside it, spaced out.
Painter MakerMark(std::string word) {
  return [word](cairo_t* cr, int w, int h, Rgb ink) {
    const double r = h / 2.0 - 2, cx = r + 2, cy = h / 2.0;
    cairo_set_line_width(cr, 2.5);
    Ink(cr, kAccent);
    cairo_arc(cr, cx, cy, r - 1.25, 0, 2 * M_PI);
    cairo_stroke(cr);
    Ink(cr, ink);
    cairo_arc(cr, cx, cy, r * 0.45, 0, 2 * M_PI);
    cairo_fill(cr);
    Ink(cr, kAccent, 0.85);
    cairo_arc(cr, cx - r * 0.15, cy - r * 0.15, r * 0.14, 0, 2 * M_PI);
    cairo_fill(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "Sans");
    pango_font_description_set_absolute_size(desc, h * 0.5 * PANGO_SCALE);
    pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(h * 0.08 * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout, word.c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    const double x = 2 * r + 10;
    cairo_move_to(cr, x, (h - th) / 2.0);
    Ink(cr, ink);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    (void)w;
  };
}

Painter Bracketing() {
  return [](cairo_t* cr, int w, int h, Rgb ink) {
    cairo_set_line_width(cr, 1.5);
    for (int i = 0; i < 3; ++i) {
      double s = w * 0.42;
      double x = 3 + i * (w - s - 6) / 2.0, y = 3 + i * (h - s - 6) / 2.0;
      Ink(cr, i == 1 ? kAccent : ink);
      cairo_rectangle(cr, x, y, s, s);
      cairo_stroke(cr);
    }
  };
}

Painter Warning() {
  return [](cairo_t* cr, int w, int h, Rgb) {
    Ink(cr, kAccent);
    Triangle(cr, w / 2.0, 1, w - 1.0, h - 1.0, 1, h - 1.0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, w / 2.0 - 1, h * 0.35, 2, h * 0.32);
    cairo_rectangle(cr, w / 2.0 - 1, h * 0.75, 2, 2);
    cairo_fill(cr);
  };
}

// The mask view modes of the portrait product: a whole and a half disc.
// The picker buttons' eyedropper (with a plus for the one that widens the
// colour): from its tip at the lower left up to the bulb. An enabled one has
// a dark edge under a light line, so it reads on the button face of either
// theme; a disabled one is drawn in the ink alone.
Painter Eyedropper(bool plus, bool enabled) {
  return [plus, enabled](cairo_t* cr, int w, int h, Rgb ink) {
    const double u = std::min(w, h) / 20.0;
    for (int pass = enabled ? 0 : 1; pass < 2; ++pass) {
      const double edge = pass ? 0 : 1.6 * u;
      if (pass)
        Ink(cr, ink);
      else
        cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_width(cr, 2.0 * u + edge);
      cairo_move_to(cr, 4 * u, 16 * u);
      cairo_line_to(cr, 11.5 * u, 8.5 * u);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 4.5 * u + edge);
      cairo_move_to(cr, 12.5 * u, 7.5 * u);
      cairo_line_to(cr, 15.5 * u, 4.5 * u);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 1.4 * u + edge);
      cairo_move_to(cr, 10 * u, 6 * u);
      cairo_line_to(cr, 14 * u, 10 * u);
      cairo_stroke(cr);
      if (plus) {
        cairo_set_line_width(cr, 1.6 * u + edge);
        cairo_move_to(cr, 3 * u, 6 * u);
        cairo_line_to(cr, 9 * u, 6 * u);
        cairo_move_to(cr, 6 * u, 3 * u);
        cairo_line_to(cr, 6 * u, 9 * u);
        cairo_stroke(cr);
      }
    }
  };
}

// Cursors: the active point is the top-left pixel.
Painter Magnifier(int sign) {
  return [sign](cairo_t* cr, int w, int, Rgb) {
    double cx = w * 0.38, cy = w * 0.38, r = w * 0.28;
    for (int pass = 0; pass < 2; ++pass) {
      // A white halo under a black drawing keeps it visible on any image.
      cairo_set_source_rgb(cr, pass ? 0 : 1, pass ? 0 : 1, pass ? 0 : 1);
      cairo_set_line_width(cr, pass ? 2 : 4);
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      cairo_stroke(cr);
      cairo_move_to(cr, cx + r * 0.72, cy + r * 0.72);
      cairo_line_to(cr, w * 0.92, w * 0.92);
      cairo_set_line_width(cr, pass ? 3 : 5);
      cairo_stroke(cr);
      cairo_set_line_width(cr, pass ? 1.5 : 3.5);
      if (sign != 0) {
        cairo_move_to(cr, cx - r * 0.5, cy);
        cairo_line_to(cr, cx + r * 0.5, cy);
      }
      if (sign > 0) {
        cairo_move_to(cr, cx, cy - r * 0.5);
        cairo_line_to(cr, cx, cy + r * 0.5);
      }
      cairo_stroke(cr);
      cairo_move_to(cr, 0.5, 0.5);
      cairo_line_to(cr, cx - r * 0.7, cy - r * 0.7);
      cairo_set_line_width(cr, pass ? 1 : 3);
      cairo_stroke(cr);
    }
  };
}

Painter Picker(bool plus) {
  return [plus](cairo_t* cr, int w, int, Rgb) {
    for (int pass = 0; pass < 2; ++pass) {
      cairo_set_source_rgb(cr, pass ? 0 : 1, pass ? 0 : 1, pass ? 0 : 1);
      cairo_set_line_width(cr, pass ? 2 : 4);
      cairo_move_to(cr, 1, 1);
      cairo_line_to(cr, w * 0.62, w * 0.62);
      cairo_stroke(cr);
      cairo_set_line_width(cr, pass ? 5 : 7);
      cairo_move_to(cr, w * 0.6, w * 0.6);
      cairo_line_to(cr, w * 0.85, w * 0.85);
      cairo_stroke(cr);
      if (plus) {
        cairo_set_line_width(cr, pass ? 1.5 : 3.5);
        cairo_move_to(cr, w * 0.55, w * 0.2);
        cairo_line_to(cr, w * 0.95, w * 0.2);
        cairo_move_to(cr, w * 0.75, 0);
        cairo_line_to(cr, w * 0.75, w * 0.4);
        cairo_stroke(cr);
      }
    }
  };
}

// A hand seen from its back, centred in the image (the hot spot of the pan
// cursors is their centre): open with spread fingers, or closed to a fist.
Painter Hand(bool open) {
  return [open](cairo_t* cr, int w, int h, Rgb) {
    const double cx = w / 2.0, cy = h / 2.0;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double fingers[4] = {-6, -2, 2, 6};
    const double reach[4] = {open ? 11.0 : 5.0, open ? 13.0 : 6.0, open ? 12.0 : 6.0, open ? 9.0 : 5.0};
    for (int pass = 0; pass < 2; ++pass) {
      // A black outline, then the white hand over it.
      const bool outline = pass == 0;
      cairo_set_source_rgb(cr, outline ? 0 : 1, outline ? 0 : 1, outline ? 0 : 1);
      const double grow = outline ? 2.5 : 0;
      cairo_set_line_width(cr, 3.2 + grow);
      for (int f = 0; f < 4; ++f) {
        cairo_move_to(cr, cx + fingers[f], cy);
        cairo_line_to(cr, cx + fingers[f], cy - reach[f]);
      }
      cairo_move_to(cr, cx - 7, cy + 2);
      cairo_line_to(cr, open ? cx - 12 : cx - 9, open ? cy - 3 : cy);
      cairo_stroke(cr);
      cairo_new_path(cr);
      const double r = 4 + grow / 2, left = cx - 8 - grow / 2, top = cy - 3 - grow / 2;
      const double right = cx + 8 + grow / 2, bottom = cy + 9 + grow / 2;
      cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
      cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
      cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  };
}

std::vector<Image> Images(const std::string& product) {
  std::vector<Image> images;
  // Theme pairs: the dark-theme id, then the light-theme id.
  auto themed = [&](int dark, int light, int w, int h, Painter p) {
    images.push_back({dark, w, h, kDarkInk, p});
    images.push_back({light, w, h, kLightInk, p});
  };
  themed(10001, 11001, 130, 40, Logo(product, true));
  themed(10002, 11002, 130, 40, Logo(product, false));
  themed(10003, 11003, 130, 40, Logo(product, true));
  themed(2007, 12007, 16, 16, CurvedArrow(false));
  themed(2008, 12008, 16, 16, CurvedArrow(true));
  images.push_back({2017, 16, 16, kDisabledInk, CurvedArrow(false)});
  images.push_back({12017, 16, 16, kDisabledInk, CurvedArrow(false)});
  images.push_back({2018, 16, 16, kDisabledInk, CurvedArrow(true)});
  images.push_back({12018, 16, 16, kDisabledInk, CurvedArrow(true)});
  themed(601, 10601, 11, 11, ArrowRight());
  themed(602, 10602, 11, 11, ArrowLeft());
  images.push_back({611, 11, 11, kDisabledInk, ArrowRight()});
  images.push_back({612, 11, 11, kDisabledInk, ArrowLeft()});
  themed(203, 10203, 150, 30, MakerMark("TARVELLO"));
  images.push_back({202, 42, 42, kDarkInk, Bracketing()});
  images.push_back({501, 16, 16, kDarkInk, Warning()});
  for (int i = 0; i < 3; ++i) {
    images.push_back({2004 + i, 20, 20, kDarkInk, Panes(i)});
    images.push_back({2014 + i, 20, 20, kDisabledInk, Panes(i)});
  }
  images.push_back({2101, 20, 20, Rgb{0.95, 0.95, 0.95}, Eyedropper(false, true)});
  images.push_back({2102, 20, 20, Rgb{0.95, 0.95, 0.95}, Eyedropper(true, true)});
  images.push_back({2111, 20, 20, kDisabledInk, Eyedropper(false, false)});
  images.push_back({2112, 20, 20, kDisabledInk, Eyedropper(true, false)});
  return images;
}

std::vector<Image> Cursors() {
  return {{129, 32, 32, kDarkInk, Hand(true)},
          {130, 32, 32, kDarkInk, Hand(false)},
          {133, 32, 32, kDarkInk, Magnifier(1)},
          {134, 32, 32, kDarkInk, Magnifier(-1)},
          {136, 32, 32, kDarkInk, Magnifier(0)},
          {139, 32, 32, kDarkInk, Picker(false)},
          {140, 32, 32, kDarkInk, Picker(true)}};
}

bool Write(const Image& image, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_t* cr = cairo_create(s);
  image.paint(cr, image.width, image.height, image.ink);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string product = "Tarvello";
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--product") == 0 && i + 1 < argc)
      product = argv[++i];
    else
      folder = argv[i];
  }
  if (folder.empty()) {
    fprintf(stderr, "usage: %s [--product <name>] <output folder>\n", argv[0]);
    return 2;
  }
  mkdir(folder.c_str(), 0755);
  bool ok = true;
  for (const Image& image : Images(product))
    ok = Write(image, folder + "/image" + std::to_string(image.id) + ".png") && ok;
  for (const Image& cursor : Cursors())
    ok = Write(cursor, folder + "/cursor" + std::to_string(cursor.id) + ".png") && ok;
  return ok ? 0 : 1;
}
