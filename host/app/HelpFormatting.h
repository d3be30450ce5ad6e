// Layout of help texts and manual pages, shared by plughost and the plug-in
// installer so that both print and document their options alike: words
// wrapped to the terminal's width beside a column of names, and the same
// texts escaped for man(7).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plughost {

// A name and its description, as exit codes, environment variables and
// files are listed.
struct HelpTerm {
  const char* name;
  const char* text;
};

// The width help texts are wrapped to.
inline constexpr size_t kHelpWidth = 79;

// The pieces of text between the separators (a text without one is one
// piece).
std::vector<std::string> Split(const std::string& text, char separator);

// The words of text in lines of at most `width` columns, each line after
// the first indented by `indent` columns.
std::string Wrap(const std::string& text, size_t indent, size_t width = kHelpWidth);

// "head    text": the text wrapped beside the head from `column` on; a head
// that reaches the column gets the text on the next line.
std::string HelpLine(const std::string& head, const std::string& text, size_t column);

// "  NAME  text", the text wrapped at `column` (a long name is followed by
// one space).
std::string TermLine(const HelpTerm& t, size_t column);

// Text for a manual page: backslashes, dashes and line-initial control
// characters escaped.
std::string Roff(const std::string& text);

// Help text as man-page paragraphs: lines indented by two spaces are shown
// as they are (examples), the others are filled; an empty line starts a
// new paragraph.
std::string RoffParagraphs(const std::string& text);

// The terms as a man-page list (.TP, the name in bold).
std::string RoffTerms(const HelpTerm* terms, size_t count);

// The body of a program the build runs to write a manual page: writes
// page(version) to the file named by its one argument; the exit status.
int WriteManPage(int argc, char** argv, std::string (*page)(const std::string& version), const char* version);

}  // namespace plughost
