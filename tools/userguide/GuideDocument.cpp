#include "GuideDocument.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace userguide {

namespace {

// The page's text area, in points.
constexpr double kLeft = 66, kRight = 66, kTop = 64, kBottom = 70;
constexpr double kTextWidth = GuideDocument::kPageWidth - kLeft - kRight;
constexpr double kTextBottom = GuideDocument::kPageHeight - kBottom;
constexpr double kFooterBaseline = GuideDocument::kPageHeight - 38;

// Definitions: the term in a column of its own, the meaning beside it.
constexpr double kTermWidth = 120, kMeaningIndent = 132;
// List items: the bullet, then the text.
constexpr double kItemIndent = 16;
// Literal blocks: the text inset in its shaded box.
constexpr double kLiteralInset = 8, kLiteralPadding = 4;

constexpr const char* kBodyFont = "DejaVu Sans 9.5";
constexpr const char* kMonoFont = "DejaVu Sans Mono 8.5";

struct Color {
  double r, g, b;
};
constexpr Color kText{0.10, 0.10, 0.12};
constexpr Color kHeading{0.10, 0.27, 0.40};
constexpr Color kQuiet{0.42, 0.44, 0.48};
constexpr Color kShade{0.93, 0.94, 0.95};
constexpr Color kRule{0.70, 0.74, 0.78};

void SetColor(cairo_t* cr, const Color& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

using LayoutPtr = std::shared_ptr<PangoLayout>;

LayoutPtr NewLayout(PangoContext* context, const std::string& markup, const char* font, double width,
                    PangoAlignment alignment = PANGO_ALIGN_LEFT) {
  PangoLayout* l = pango_layout_new(context);
  PangoFontDescription* d = pango_font_description_from_string(font);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  if (width > 0) {
    pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(l, alignment);
  pango_layout_set_line_spacing(l, 1.22f);
  pango_layout_set_markup(l, markup.c_str(), -1);
  return LayoutPtr(l, g_object_unref);
}

// Where each line of a layout lies: its top, height and baseline, in
// points from the layout's top.
struct LineMetrics {
  double top, height, baseline;
};

std::vector<LineMetrics> MeasureLines(PangoLayout* layout) {
  std::vector<LineMetrics> lines;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    lines.push_back({static_cast<double>(logical.y) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE,
                     static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE});
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  // A line reaches down to where the next one begins (the line spacing
  // belongs to the line above it).
  for (size_t i = 0; i + 1 < lines.size(); ++i) lines[i].height = lines[i + 1].top - lines[i].top;
  return lines;
}

std::string Escaped(const std::string& s) {
  gchar* e = g_markup_escape_text(s.c_str(), static_cast<gssize>(s.size()));
  std::string out = e;
  g_free(e);
  return out;
}

double TextWidth(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

}  // namespace

// One line of the guide across its columns (a definition's term and
// meaning, an item's bullet and text), placed on a page as a whole.
struct GuideDocument::Row {
  enum class Kind { Text, Title, Section, Subsection, Literal, Contents };
  struct Piece {
    LayoutPtr layout;
    int line;
    double x;
  };
  Kind kind = Kind::Text;
  std::vector<Piece> pieces;
  Color color = kText;
  double height = 0, baseline = 0;
  // Space above the row unless it opens a page.
  double spaceBefore = 0;
  // How many rows after this one must share its page (headings keep their
  // first lines of text, blocks keep their first and last two lines).
  int keep = 0;
  bool pageBreakBefore = false;
  // Headings: their entry in headings_; contents rows: the heading named.
  int heading = -1;
  int page = 0;
  double top = 0;
};

GuideDocument::GuideDocument(const GuideText& text) {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // Points as the layout unit, and outlines that scale exactly: the PDF
  // and the PNG pages break lines in the same places.
  pango_cairo_context_set_resolution(context_, 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_context_set_language(context_, pango_language_from_string("en"));
  build(text);
  paginate();
}

GuideDocument::~GuideDocument() { g_object_unref(context_); }

void GuideDocument::build(const GuideText& text) {
  title_ = text.title;
  subtitle_ = text.subtitle;
  struct Column {
    LayoutPtr layout;
    double x;
  };
  // The rows of one block: line i of every column side by side, baselines
  // aligned.
  auto addRows = [&](Row::Kind kind, const std::vector<Column>& columns, double spaceBefore, Color color) {
    std::vector<std::vector<LineMetrics>> metrics;
    size_t lines = 0;
    for (const Column& c : columns) {
      metrics.push_back(MeasureLines(c.layout.get()));
      lines = std::max(lines, metrics.back().size());
    }
    const size_t first = rows_.size();
    for (size_t i = 0; i < lines; ++i) {
      auto row = std::make_shared<Row>();
      row->kind = kind;
      row->color = color;
      double above = 0, below = 0;
      for (size_t c = 0; c < columns.size(); ++c) {
        if (i >= metrics[c].size()) continue;
        const LineMetrics& m = metrics[c][i];
        row->pieces.push_back({columns[c].layout, static_cast<int>(i), columns[c].x});
        above = std::max(above, m.baseline - m.top);
        below = std::max(below, m.top + m.height - m.baseline);
      }
      row->baseline = above;
      row->height = above + below;
      if (i == 0) row->spaceBefore = spaceBefore;
      rows_.push_back(row);
    }
    // No lone first or last line of a block at a page's edge.
    const size_t n = rows_.size() - first;
    if (n >= 2) rows_[first]->keep = 1;
    if (n >= 3) rows_[rows_.size() - 2]->keep = 1;
    return first;
  };

  // The title page: the title, the line under it, the contents.
  addRows(Row::Kind::Title, {{NewLayout(context_, "<b>" + Escaped(title_) + "</b>", "DejaVu Sans 26", kTextWidth), kLeft}},
          40, kHeading);
  if (!subtitle_.empty())
    addRows(Row::Kind::Text, {{NewLayout(context_, Escaped(subtitle_), "DejaVu Sans 13", kTextWidth), kLeft}}, 8,
            kQuiet);
  addRows(Row::Kind::Section, {{NewLayout(context_, "<b>Contents</b>", "DejaVu Sans 15", kTextWidth), kLeft}}, 44,
          kHeading);

  // Every heading, numbered in the order it comes.
  std::vector<PlacedHeading> headings;
  for (const GuideBlock& b : text.blocks)
    if (b.kind == GuideBlock::Kind::Section || b.kind == GuideBlock::Kind::Subsection)
      headings.push_back({b.text, b.kind == GuideBlock::Kind::Section ? 1 : 2, 0, 0});
  // The contents list the sections; the PDF's bookmarks hold their parts
  // too.
  for (size_t h = 0; h < headings.size(); ++h) {
    if (headings[h].level != 1) continue;
    const size_t r = addRows(Row::Kind::Contents,
                             {{NewLayout(context_, Escaped(headings[h].title), "DejaVu Sans 10.5", kTextWidth - 40),
                               kLeft}},
                             6, kText);
    rows_[r]->heading = static_cast<int>(h);
  }
  headings_ = headings;

  int heading = 0;
  bool firstBody = true;
  GuideBlock::Kind previous = GuideBlock::Kind::Section;
  for (const GuideBlock& b : text.blocks) {
    const size_t before = rows_.size();
    switch (b.kind) {
      case GuideBlock::Kind::Section:
      case GuideBlock::Kind::Subsection: {
        const bool section = b.kind == GuideBlock::Kind::Section;
        const size_t r = addRows(
            section ? Row::Kind::Section : Row::Kind::Subsection,
            {{NewLayout(context_, "<b>" + Escaped(b.text) + "</b>", section ? "DejaVu Sans 15" : "DejaVu Sans 11.5",
                        kTextWidth),
              kLeft}},
            section ? 22 : 14, kHeading);
        rows_[r]->heading = heading++;
        // A heading stays with the first lines of what it heads.
        for (size_t i = r; i < rows_.size(); ++i) rows_[i]->keep = static_cast<int>(rows_.size() - i) + 1;
        break;
      }
      case GuideBlock::Kind::Paragraph:
        addRows(Row::Kind::Text, {{NewLayout(context_, InlineMarkup(b.text), kBodyFont, kTextWidth), kLeft}}, 7, kText);
        break;
      case GuideBlock::Kind::Item:
        addRows(Row::Kind::Text,
                {{NewLayout(context_, "\u2022", kBodyFont, 0), kLeft + 4},
                 {NewLayout(context_, InlineMarkup(b.text), kBodyFont, kTextWidth - kItemIndent), kLeft + kItemIndent}},
                previous == GuideBlock::Kind::Item ? 3 : 7, kText);
        break;
      case GuideBlock::Kind::Definition:
        addRows(Row::Kind::Text,
                {{NewLayout(context_, "<b>" + InlineMarkup(b.term) + "</b>", kBodyFont, kTermWidth), kLeft},
                 {NewLayout(context_, InlineMarkup(b.text), kBodyFont, kTextWidth - kMeaningIndent),
                  kLeft + kMeaningIndent}},
                previous == GuideBlock::Kind::Definition ? 4 : 7, kText);
        break;
      case GuideBlock::Kind::Literal: {
        const size_t r = addRows(Row::Kind::Literal,
                                 {{NewLayout(context_, Escaped(b.text), kMonoFont, kTextWidth - 2 * kLiteralInset),
                                   kLeft + kLiteralInset}},
                                 7, kText);
        rows_[r]->height += kLiteralPadding;
        rows_[r]->baseline += kLiteralPadding;
        rows_.back()->height += kLiteralPadding;
        break;
      }
    }
    if (firstBody && rows_.size() > before) {
      rows_[before]->pageBreakBefore = true;
      firstBody = false;
    }
    previous = b.kind;
  }
}

void GuideDocument::paginate() {
  int page = 0;
  double y = kTop;
  bool atTop = true;
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& r = *rows_[i];
    if (r.pageBreakBefore && !atTop) {
      ++page;
      y = kTop;
      atTop = true;
    }
    // The row and those it keeps with it.
    double need = (atTop ? 0 : r.spaceBefore) + r.height;
    for (size_t j = i + 1; j <= i + static_cast<size_t>(r.keep) && j < rows_.size(); ++j)
      need += rows_[j]->spaceBefore + rows_[j]->height;
    if (!atTop && y + need > kTextBottom) {
      ++page;
      y = kTop;
      atTop = true;
    }
    r.page = page;
    r.top = y + (atTop ? 0 : r.spaceBefore);
    y = r.top + r.height;
    atTop = false;
    if (r.heading >= 0 && r.kind != Row::Kind::Contents) {
      headings_[static_cast<size_t>(r.heading)].page = page;
      headings_[static_cast<size_t>(r.heading)].top = r.top;
    }
  }
  pageCount_ = page + 1;
}

bool GuideDocument::headingEndsAPage() const {
  for (size_t i = 0; i + 1 < rows_.size(); ++i) {
    const Row::Kind k = rows_[i]->kind;
    if ((k == Row::Kind::Section || k == Row::Kind::Subsection) && rows_[i + 1]->page != rows_[i]->page) return true;
  }
  return false;
}

void GuideDocument::drawPage(cairo_t* cr, int page) const {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const auto& row : rows_) {
    const Row& r = *row;
    if (r.page != page) continue;
    if (r.kind == Row::Kind::Literal) {
      SetColor(cr, kShade);
      cairo_rectangle(cr, kLeft, r.top, kTextWidth, r.height);
      cairo_fill(cr);
    }
    SetColor(cr, r.color);
    for (const Row::Piece& p : r.pieces) {
      cairo_move_to(cr, p.x, r.top + r.baseline);
      pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(p.layout.get(), p.line));
    }
    if (r.kind == Row::Kind::Section) {
      SetColor(cr, kRule);
      cairo_set_line_width(cr, 0.6);
      cairo_move_to(cr, kLeft, r.top + r.height + 1.5);
      cairo_line_to(cr, kLeft + kTextWidth, r.top + r.height + 1.5);
      cairo_stroke(cr);
    }
    if (r.kind == Row::Kind::Contents && r.heading >= 0) {
      // The page number at the right, dots leading to it, and the whole
      // line a link to the heading.
      const PlacedHeading& h = headings_[static_cast<size_t>(r.heading)];
      LayoutPtr number = NewLayout(context_, std::to_string(h.page + 1), kBodyFont, 0);
      const double numberWidth = TextWidth(number.get());
      const double right = kLeft + kTextWidth;
      SetColor(cr, kText);
      cairo_move_to(cr, right - numberWidth, r.top + r.baseline);
      pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(number.get(), 0));
      const Row::Piece& title = r.pieces.front();
      const double from = title.x + TextWidth(title.layout.get()) + 6, to = right - numberWidth - 6;
      SetColor(cr, kQuiet);
      for (double x = std::ceil(from / 4) * 4; x < to; x += 4) {
        cairo_rectangle(cr, x, r.top + r.baseline - 0.8, 0.8, 0.8);
      }
      cairo_fill(cr);
      char link[160];
      std::snprintf(link, sizeof link, "rect=[%.2f %.2f %.2f %.2f] page=%d pos=[%.2f %.2f]", title.x, r.top,
                    right - title.x, r.height, h.page + 1, kLeft, std::max(0.0, h.top - 6));
      cairo_tag_begin(cr, CAIRO_TAG_LINK, link);
      cairo_tag_end(cr, CAIRO_TAG_LINK);
    }
  }
  if (page > 0) {
    // The foot of every page but the title page: the guide, the number.
    LayoutPtr left = NewLayout(context_, Escaped(title_ + " User Guide"), "DejaVu Sans 8", 0);
    LayoutPtr number = NewLayout(context_, std::to_string(page + 1), "DejaVu Sans 8", 0);
    SetColor(cr, kQuiet);
    cairo_move_to(cr, kLeft, kFooterBaseline);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(left.get(), 0));
    cairo_move_to(cr, kLeft + kTextWidth - TextWidth(number.get()), kFooterBaseline);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(number.get(), 0));
  }
  cairo_restore(cr);
}

std::string GuideDocument::writePdf(const std::string& path) const {
  // Written beside its place and put there whole: a build stopped half way
  // leaves no half guide that looks finished.
  const std::string partial = path + ".partial";
  cairo_surface_t* surface = cairo_pdf_surface_create(partial.c_str(), kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, (title_ + " User Guide").c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Tarvello user guide writer");
  cairo_t* cr = cairo_create(surface);
  std::vector<int> outline;
  for (const PlacedHeading& h : headings_) {
    char link[80];
    std::snprintf(link, sizeof link, "page=%d pos=[%.2f %.2f]", h.page + 1, kLeft, std::max(0.0, h.top - 6));
    const int parent = h.level == 1 || outline.empty() ? CAIRO_PDF_OUTLINE_ROOT : outline.back();
    const int id = cairo_pdf_surface_add_outline(surface, parent, h.title.c_str(), link,
                                                 static_cast<cairo_pdf_outline_flags_t>(0));
    if (h.level == 1) outline.push_back(id);
  }
  for (int p = 0; p < pageCount_; ++p) {
    drawPage(cr, p);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  std::error_code ec;
  if (status != CAIRO_STATUS_SUCCESS) {
    std::filesystem::remove(partial, ec);
    return std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    return "cannot write " + path + ": " + ec.message();
  }
  return "";
}

std::string GuideDocument::writePngs(const std::string& folder, double scale) const {
  for (int p = 0; p < pageCount_; ++p) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kPageWidth * scale),
                                                          static_cast<int>(kPageHeight * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawPage(cr, p);
    cairo_destroy(cr);
    const std::string path = folder + "/page-" + std::to_string(p + 1) + ".png";
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return "cannot write " + path + ": " + cairo_status_to_string(status);
  }
  return "";
}

}  // namespace userguide
