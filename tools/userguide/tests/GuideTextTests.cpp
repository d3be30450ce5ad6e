// The user guides' text format: which lines make which blocks, and the
// inline marks as Pango markup.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include "GuideText.h"

namespace userguide {
namespace {

using Kind = GuideBlock::Kind;

struct ParseCase {
  // Becomes the last part of the test's name, for which GoogleTest takes only letters, digits and
  // underscores, and no name twice.
  const char* name;
  std::string source;
  std::vector<GuideBlock> blocks;
};

class GuideTextParsing : public testing::TestWithParam<ParseCase> {};

// Compares whole block lists through GuideBlock's own ==, so a wrong kind, a stray term or an
// extra block fails the case as surely as a wrong word.
TEST_P(GuideTextParsing, LinesMakeTheBlocksTheyRead) {
  const GuideText g = ParseGuideText(GetParam().source);
  EXPECT_EQ(g.blocks, GetParam().blocks);
}

// The cases lean on how a block ends. In the items case "after" is not indented, so it starts a
// paragraph instead of continuing "second"; in the definitions case the second term needs no blank
// line before it, because the open block is a definition and not a paragraph. The literal case
// drops four of the six spaces before --preset and keeps two.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuideTextParsing,
    testing::Values(
        ParseCase{"ParagraphsRunOnUntilABlankLine",
                  "one\ntwo\n\nthree\r\n",
                  {{Kind::Paragraph, "one two", ""}, {Kind::Paragraph, "three", ""}}},
        ParseCase{"Headings", "# Presets\n## Saving\nText\n",
                  {{Kind::Section, "Presets", ""}, {Kind::Subsection, "Saving", ""}, {Kind::Paragraph, "Text", ""}}},
        ParseCase{"ItemsContinueOnIndentedLines",
                  "- first\n  more\n- second\nafter\n",
                  {{Kind::Item, "first more", ""}, {Kind::Item, "second", ""}, {Kind::Paragraph, "after", ""}}},
        ParseCase{"Definitions",
                  "Ctrl+Z :: undo\n  the last change\nCtrl+Y :: redo\n",
                  {{Kind::Definition, "undo the last change", "Ctrl+Z"}, {Kind::Definition, "redo", "Ctrl+Y"}}},
        ParseCase{"LiteralLinesKeepTheirSpacing",
                  "Run it:\n\n    plughost run Zephyra a.jpg b.jpg\n      --preset \"Night Scene\"\n\nDone.\n",
                  {{Kind::Paragraph, "Run it:", ""},
                   {Kind::Literal, "plughost run Zephyra a.jpg b.jpg\n  --preset \"Night Scene\"", ""},
                   {Kind::Paragraph, "Done.", ""}}},
        ParseCase{"ADoubleColonInsideAParagraphLineStaysText", "words\nmore :: here\n",
                  {{Kind::Paragraph, "words more :: here", ""}}},
        ParseCase{"TitleLinesCountOnlyBeforeTheText", "Text\nTitle: not a title\n",
                  {{Kind::Paragraph, "Text Title: not a title", ""}}}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// The blank line between the subtitle and the heading adds no block, so the heading is the only
// one.
TEST(GuideText, TitleAndSubtitleComeFirst) {
  const GuideText g = ParseGuideText("Title: Zephyra 5\nSubtitle: Noise reduction\n\n# One\n");
  EXPECT_EQ(g.title, "Zephyra 5");
  EXPECT_EQ(g.subtitle, "Noise reduction");
  ASSERT_EQ(g.blocks.size(), 1u);
}

TEST(GuideText, InlineMarksBecomeValidMarkup) {
  struct Case {
    std::string text, markup;
  } cases[] = {
      {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
      {"**Bold** then `code`", "<b>Bold</b> then <span font_family=\"DejaVu Sans Mono\" size=\"92%\">code</span>"},
      {"`**not bold**`", "<span font_family=\"DejaVu Sans Mono\" size=\"92%\">**not bold**</span>"},
      {"**open `and code", "<b>open <span font_family=\"DejaVu Sans Mono\" size=\"92%\">and code</span></b>"},
      {"<b>not markup</b>", "&lt;b&gt;not markup&lt;/b&gt;"},
  };
  for (const Case& c : cases) {
    const std::string m = InlineMarkup(c.text);
    EXPECT_EQ(m, c.markup) << c.text;
    // A match with the expected string proves little if that string is itself bad markup, so Pango
    // parses it too; -1 means the text ends at its null character.
    EXPECT_TRUE(pango_parse_markup(m.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) << m;
  }
}

}  // namespace
}  // namespace userguide
