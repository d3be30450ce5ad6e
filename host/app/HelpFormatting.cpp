/*
 * Builds plain help lines and man-page source from the same strings. Split feeds both sides: Wrap
 * takes its words from it and RoffParagraphs its lines. Text bound for a manual page passes
 * through Roff before requests such as .PP are put around it, so the requests themselves stay
 * unescaped. WriteManPage puts a finished page into a file.
 */
#include "HelpFormatting.h"

#include <cstdio>

namespace plughost {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    // Adjacent separators give empty pieces. Wrap skips them, while RoffParagraphs needs them as
    // paragraph breaks.
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

std::string Wrap(const std::string& text, size_t indent, size_t width) {
  std::string out, line;
  for (const std::string& word : Split(text, ' ')) {
    if (word.empty()) continue;
    // The first line is also counted from indent, as callers put a head there. With indent 24 and
    // width 79, a line of 50 takes a 4-letter word (24+50+1+4 = 79) but not a 5-letter one. A word
    // too long for any line stands alone, unbroken.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

std::string HelpLine(const std::string& head, const std::string& text, size_t column) {
  std::string line = head;
  // At least two spaces separate head and text: for column 24 a head of 22 is padded, one of 23
  // moves the text down.
  line += line.size() + 1 < column ? std::string(column - line.size(), ' ') : std::string("\n") + std::string(column, ' ');
  return line + Wrap(text, column) + "\n";
}

std::string TermLine(const HelpTerm& t, size_t column) {
  std::string head = std::string("  ") + t.name;
  head += head.size() + 1 < column ? std::string(column - head.size(), ' ') : " ";
  return head + Wrap(t.text, column) + "\n";
}

std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // roff reads a leading dot or apostrophe as a request; the zero-width \& prevents that. Only the
  // start of text is checked, so pass one output line at a time.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string RoffParagraphs(const std::string& text) {
  std::string out, paragraph;
  bool literal = false;
  auto flush = [&] {
    if (!paragraph.empty()) out += Roff(paragraph) + "\n";
    paragraph.clear();
  };
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the text's own last line end
  for (const std::string& line : lines) {
    const bool indented = line.compare(0, 2, "  ") == 0;
    // The pending paragraph must be flushed before the block opens, or it would land inside the
    // example. An empty line counts as not indented, so it closes an open example too.
    if (indented != literal) {
      flush();
      out += indented ? ".PP\n.RS\n.nf\n" : ".fi\n.RE\n";
      literal = indented;
    }
    if (literal) {
      out += Roff(line.substr(2)) + "\n";
    } else if (line.empty()) {
      flush();
      out += ".PP\n";
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + line;
    }
  }
  flush();
  if (literal) out += ".fi\n.RE\n";
  return out;
}

std::string RoffTerms(const HelpTerm* terms, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += ".TP\n.B " + Roff(terms[i].name) + "\n" + Roff(terms[i].text) + "\n";
  return out;
}

int WriteManPage(int argc, char** argv, std::string (*page)(const std::string& version), const char* version) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  const std::string text = page(version);
  std::FILE* f = std::fopen(argv[1], "w");
  // fclose counts as part of the write, because buffered data may fail to reach the disk only
  // then.
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace plughost
