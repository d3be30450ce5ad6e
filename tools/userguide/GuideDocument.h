// A user guide set on A4 pages with pango and cairo: a title page with the
// contents, then the sections, each page with its number at the foot. The
// same drawing makes the PDF that ships beside the bundle (with its
// contents linked and the sections as bookmarks) and, for a look at the
// pages, PNG images.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "GuideText.h"

namespace userguide {

class GuideDocument {
 public:
  explicit GuideDocument(const GuideText& text);
  ~GuideDocument();
  GuideDocument(const GuideDocument&) = delete;
  GuideDocument& operator=(const GuideDocument&) = delete;

  static constexpr double kPageWidth = 595.28;  // A4, in points
  static constexpr double kPageHeight = 841.89;

  int pageCount() const { return pageCount_; }

  // A heading as it was placed: its title, level (1 section, 2 part of a
  // section), page (0 is the title page) and top on the page.
  struct PlacedHeading {
    std::string title;
    int level = 1;
    int page = 0;
    double top = 0;
  };
  const std::vector<PlacedHeading>& headings() const { return headings_; }

  // Whether some page's last line is a heading (the text it heads was put
  // on the next page).
  bool headingEndsAPage() const;

  // Draws one page at 72 units per inch (scale the context for more).
  void drawPage(cairo_t* cr, int page) const;

  // The whole guide as a PDF file; "" or why it failed.
  std::string writePdf(const std::string& path) const;
  // Each page as <folder>/page-<n>.png at `scale` pixels per point.
  std::string writePngs(const std::string& folder, double scale) const;

 private:
  struct Row;
  void build(const GuideText& text);
  void paginate();

  PangoContext* context_ = nullptr;
  std::string title_, subtitle_;
  std::vector<std::shared_ptr<Row>> rows_;
  std::vector<PlacedHeading> headings_;
  int pageCount_ = 0;
};

}  // namespace userguide
