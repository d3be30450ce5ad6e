/*
 * Turns a guide's source file into blocks of text, and a block's words into Pango markup.
 * ReadGuideSource has Expand gather one string from the file and its includes, then puts the Let
 * values in place; ParseGuideText splits such a string into lines and makes blocks of them. The
 * parser leaves ` and ** marks as written, and InlineMarkup turns them into tags, one text at a
 * time.
 */
#include "GuideText.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace userguide {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string Escaped(const std::string& s) {
  gchar* e = g_markup_escape_text(s.c_str(), static_cast<gssize>(s.size()));
  std::string out = e;
  g_free(e);
  return out;
}

// Appends the file's lines to `out`, its includes expanded in place and
// its Let lines moved into `names`.
void Expand(const std::filesystem::path& path, std::vector<std::filesystem::path>& open,
            std::map<std::string, std::string>& names, std::vector<std::string>* files, std::string& out) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  // `open` holds the chain of files now being expanded, not every file read, so two files may both
  // include a third; only a file inside its own expansion is refused. Canonical paths let
  // different spellings of one file compare equal.
  for (const auto& p : open)
    if (p == canonical) throw std::runtime_error(path.string() + " includes itself");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  if (files) files->push_back(path.string());
  open.push_back(canonical);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (StartsWith(line, "Include:")) {
      Expand(path.parent_path() / Trimmed(line.substr(8)), open, names, files, out);
    } else if (StartsWith(line, "Let:")) {
      const std::string definition = line.substr(4);
      const size_t eq = definition.find('=');
      // Splits at the first =, so a value may hold more of them. A later Let of the same name wins
      // for the whole guide, since nothing is replaced until every file is in.
      if (eq != std::string::npos) names[Trimmed(definition.substr(0, eq))] = Trimmed(definition.substr(eq + 1));
    } else {
      // The added line break also ends a last line that had none, so an included text can't run
      // into the line after its Include.
      out += line + "\n";
    }
  }
  open.pop_back();
}

}  // namespace

std::string ReadGuideSource(const std::string& path, std::vector<std::string>* files) {
  std::vector<std::filesystem::path> open;
  std::map<std::string, std::string> names;
  std::string text;
  Expand(path, open, names, files, text);
  for (const auto& [name, value] : names) {
    const std::string mark = "{" + name + "}";
    // The search goes on behind the value just put in; a value that holds its own mark would
    // otherwise be replaced forever.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

GuideText ParseGuideText(const std::string& source) {
  GuideText guide;
  using Kind = GuideBlock::Kind;
  // The block that the next line may continue (null after a blank line or
  // a heading).
  GuideBlock* open = nullptr;
  // Adding a block may move the vector's storage, which leaves older pointers into it dangling.
  // Each use below therefore sets `open` to the returned block or to null.
  auto add = [&](Kind kind, std::string text, std::string term = "") {
    guide.blocks.push_back({kind, std::move(text), std::move(term)});
    return &guide.blocks.back();
  };
  size_t start = 0;
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text = Trimmed(line);

    if (text.empty()) {
      open = nullptr;
      continue;
    }
    if (guide.blocks.empty() && StartsWith(line, "Title:")) {
      guide.title = Trimmed(line.substr(6));
      continue;
    }
    if (guide.blocks.empty() && StartsWith(line, "Subtitle:")) {
      guide.subtitle = Trimmed(line.substr(9));
      continue;
    }
    // Tested before the two-space continuation, which four spaces would also match, so a line
    // indented this far is literal even under an item.
    if (StartsWith(line, "    ")) {
      // Literal lines keep their own indentation beyond the four spaces.
      const std::string literal = line.substr(4);
      if (open && open->kind == Kind::Literal)
        open->text += "\n" + literal;
      else
        open = add(Kind::Literal, literal);
      continue;
    }
    if (StartsWith(line, "## ")) {
      add(Kind::Subsection, text.substr(3));
      open = nullptr;
      continue;
    }
    if (StartsWith(line, "# ")) {
      add(Kind::Section, text.substr(2));
      open = nullptr;
      continue;
    }
    // Tested ahead of the paragraph's run-on, so a list can follow a paragraph with no blank line
    // between.
    if (StartsWith(line, "- ")) {
      open = add(Kind::Item, text.substr(2));
      continue;
    }
    const bool indented = StartsWith(line, "  ");
    if (indented && open && open->kind != Kind::Literal) {
      open->text += " " + text;
      continue;
    }
    // A paragraph runs on over every line up to a blank one, even one that
    // looks like a definition.
    if (open && open->kind == Kind::Paragraph) {
      open->text += " " + text;
      continue;
    }
    const size_t separator = line.find(" :: ");
    if (!indented && separator != std::string::npos) {
      open = add(Kind::Definition, Trimmed(line.substr(separator + 4)), Trimmed(line.substr(0, separator)));
      continue;
    }
    open = add(Kind::Paragraph, text);
  }
  return guide;
}

std::string InlineMarkup(const std::string& text) {
  std::string out;
  bool code = false, bold = false;
  size_t i = 0;
  std::string run;
  // Plain characters gather in `run` and are escaped here, before a tag is added, so the tags
  // themselves stay unescaped.
  auto flush = [&] {
    out += Escaped(run);
    run.clear();
  };
  while (i < text.size()) {
    if (text[i] == '`') {
      flush();
      out += code ? "</span>" : "<span font_family=\"DejaVu Sans Mono\" size=\"92%\">";
      code = !code;
      ++i;
    } else if (!code && text.compare(i, 2, "**") == 0) {
      flush();
      out += bold ? "</b>" : "<b>";
      bold = !bold;
      i += 2;
    } else {
      run += text[i++];
    }
  }
  flush();
  // An unclosed mark ends with the text.
  if (code) out += "</span>";
  // Bold closes last: ** is plain text inside code, so when both are open the code span lies
  // within the bold one.
  if (bold) out += "</b>";
  return out;
}

}  // namespace userguide
