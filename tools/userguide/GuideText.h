// The text source of a product's user guide, as the build reads it before
// setting it as a PDF. A small plain-text format that reads well as it
// stands:
//
//   Title: Zephyra 5                  the guide's title (first lines only)
//   Subtitle: Noise reduction          a line under the title
//   # Section                          a section, listed in the contents
//   ## Part of a section
//   A paragraph runs on over lines until a blank line.
//   - A list item; lines indented by two spaces continue it.
//   Term :: what it means; lines indented by two spaces continue it
//                                      (after a blank line or another
//                                      definition: a paragraph runs on)
//       A line indented by four spaces is shown as it stands, in a
//       fixed-width font (command lines, file names).
//
// Inside text, `words` are set in the fixed-width font and **words** in
// bold.
//
// A source file may share text with others: a line "Include: FILE" stands
// for the text of FILE (named relative to the including file's folder),
// and a line "Let: NAME = VALUE" makes "{NAME}" stand for VALUE everywhere
// in the guide (so that shared text can name the product).
#pragma once

#include <string>
#include <vector>

namespace userguide {

struct GuideBlock {
  enum class Kind { Section, Subsection, Paragraph, Item, Definition, Literal };
  Kind kind = Kind::Paragraph;
  // The text: a heading's title, a paragraph's or an item's words, a
  // definition's meaning, a literal block's lines (joined by line breaks).
  std::string text;
  // A definition's term.
  std::string term;

  bool operator==(const GuideBlock&) const = default;
};

struct GuideText {
  std::string title;
  std::string subtitle;
  std::vector<GuideBlock> blocks;
};

// The whole source of the guide in the file at `path`: its includes put in
// place, its Let lines applied and removed. files receives the path of
// every file read (for the build's dependencies). Throws
// std::runtime_error naming a file that cannot be read, or an include
// that includes itself.
std::string ReadGuideSource(const std::string& path, std::vector<std::string>* files = nullptr);

// Reads the source text. Unknown lines are paragraphs; nothing is refused.
GuideText ParseGuideText(const std::string& source);

// The text of a paragraph, item or definition as Pango markup: the
// characters markup gives a meaning to escaped, `code` and **bold** marked.
std::string InlineMarkup(const std::string& text);

}  // namespace userguide
