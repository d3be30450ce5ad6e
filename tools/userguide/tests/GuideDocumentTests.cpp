// The pages a guide is set on: the title page with the contents, the
// sections after it, no heading left at the foot of a page, and the PDF
// and PNG files written whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GuideDocument.h"
#include "GuideText.h"

namespace userguide {
namespace {

namespace fs = std::filesystem;

// A guide long enough for several pages: sections of paragraphs, lists,
// definitions and command lines.
GuideText LongGuide() {
  std::string source = "Title: Test Product 1\nSubtitle: A guide of many pages\n\n";
  for (int s = 1; s <= 12; ++s) {
    source += "# Section " + std::to_string(s) + "\n\n";
    for (int p = 0; p < 3; ++p) {
      source += "## Part " + std::to_string(p) + "\n\n";
      for (int w = 0; w < 30 + 7 * p; ++w) source += "words that fill lines ";
      source += "\n\n- an item of a list\n- another item that runs on for a while and wraps over lines\n\n";
      source += "Ctrl+Alt+F :: shows the preview in the whole window, a line long enough to wrap\n\n";
      source += "    plughost run Product photo.jpg photo-out.jpg --preset \"Default\"\n\n";
    }
  }
  return ParseGuideText(source);
}

class Scratch {
 public:
  Scratch() : path_(fs::temp_directory_path() / ("guide-test-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GuideDocument, TheSectionsFollowTheTitlePageInOrderAndNoHeadingEndsAPage) {
  const GuideDocument doc(LongGuide());
  ASSERT_GT(doc.pageCount(), 5);
  ASSERT_EQ(doc.headings().size(), 12u * 4u);
  EXPECT_EQ(doc.headings().front().title, "Section 1");
  EXPECT_EQ(doc.headings().front().page, 1) << "the text begins after the title page";
  for (size_t i = 1; i < doc.headings().size(); ++i) {
    const auto& a = doc.headings()[i - 1];
    const auto& b = doc.headings()[i];
    EXPECT_TRUE(b.page > a.page || (b.page == a.page && b.top > a.top)) << b.title;
  }
  EXPECT_EQ(doc.headings().back().page, doc.pageCount() - 1);
  EXPECT_FALSE(doc.headingEndsAPage());
}

TEST(GuideDocument, ThePdfAndThePagesAreWrittenWhole) {
  Scratch s;
  const GuideDocument doc(LongGuide());
  ASSERT_EQ(doc.writePdf(s.file("guide.pdf")), "");
  const std::string pdf = Bytes(s.file("guide.pdf"));
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  EXPECT_FALSE(fs::exists(s.file("guide.pdf.partial")));
  ASSERT_EQ(doc.writePngs(s.file(""), 0.5), "");
  for (int p = 1; p <= doc.pageCount(); ++p) EXPECT_TRUE(fs::exists(s.file("page-" + std::to_string(p) + ".png")));
  EXPECT_FALSE(fs::exists(s.file("page-" + std::to_string(doc.pageCount() + 1) + ".png")));

  // A folder that cannot take the file: the failure is said, nothing is
  // left behind.
  EXPECT_NE(doc.writePdf(s.file("missing/guide.pdf")), "");
  EXPECT_FALSE(fs::exists(s.file("missing")));
}

}  // namespace
}  // namespace userguide
