/*
 * Turns an RTF string into tagged text in a GTK text buffer. Parser walks the string once with a
 * stack of group states and hands the sink runs of equally formatted text, then a paragraph end.
 * TextBufferSink holds the runs until that end, then inserts them with a character tag and a
 * paragraph tag. The reader keeps the colours that Parser adds and the sink looks up, so the
 * colour table has to come before the text that uses it. LoadRtfIntoTextBuffer checks the
 * signature, empties the buffer and joins the three.
 */
#include "ui/RtfReader.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

TARVELLO_NS_BEGIN

namespace {

// Windows-1252 characters 0x80..0x9F; the rest of the upper half is Latin-1.
const uint16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so the output is valid UTF-8 without
// zero bytes. The buffer is larger than the six bytes g_unichar_to_utf8 can write.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  char buf[8];
  int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
  out.append(buf, static_cast<size_t>(n));
}

// Names the groups whose content is not body text. For a field, the instruction (fldinst) is
// listed but its result is not, so the result's text is still shown.
bool IsSkippedDestination(const std::string& word) {
  static const char* const kSkipped[] = {"fonttbl", "stylesheet", "info", "pict", "header", "footer",
                                         "headerl", "headerr", "footerl", "footerr", "listtable",
                                         "listoverridetable", "generator", "themedata", "colorschememapping",
                                         "latentstyles", "datastore", "xmlnstbl", "rsidtbl", "object", "fldinst"};
  for (const char* name : kSkipped)
    if (word == name) return true;
  return false;
}

// The settings that last until the end of a group. Run copies the top entry at an opening brace
// and drops it at the closing one, so in "{\b x} y" the x is bold and the y has its former format
// again.
struct GroupState {
  CRtfCharFormat chars;
  CRtfParagraphFormat paragraph;
  bool skip = false;
  bool colorTable = false;
  int unicodeSkip = 1;
};

// Serves for one pass over one string. It keeps references only, so the string, the sink and the
// colour vector must outlive it.
class Parser {
 public:
  Parser(const std::string& rtf, CRtfSink& sink, std::vector<CRtfColor>& colors)
      : m_rtf(rtf), m_sink(sink), m_colors(colors) {}

  void Run() {
    m_groups.push_back(GroupState{});
    size_t n = m_rtf.size();
    while (m_pos < n) {
      char c = m_rtf[m_pos];
      if (c == '{') {
        Flush();
        GroupState copy = m_groups.back();
        // A nested group inherits skip but not colorTable, so a semicolon inside it does not end a
        // colour entry.
        copy.colorTable = false;
        m_groups.push_back(copy);
        ++m_pos;
      } else if (c == '}') {
        Flush();
        // Keeps a last colour that has a component but no closing semicolon.
        if (m_groups.back().colorTable && !m_color.automatic) EndColor();
        // The entry pushed by Run is never removed, so State() has an entry to return even after
        // surplus closing braces.
        if (m_groups.size() > 1) m_groups.pop_back();
        m_pendingSkip = 0;
        ++m_pos;
      } else if (c == '\\') {
        ++m_pos;
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        // Bare line ends only break up the RTF source; paragraphs come from \par or from a
        // backslash before the line end.
        ++m_pos;
      } else {
        if (m_groups.back().colorTable) {
          if (c == ';') EndColor();
        } else {
          Emit(static_cast<unsigned char>(c) < 0x80 ? static_cast<uint32_t>(c) : 0xFFFD);
        }
        ++m_pos;
      }
    }
    Flush();
    // A last paragraph without \par still ends.
    if (m_paragraphOpen) m_sink.EndParagraph(m_groups.back().paragraph);
  }

 private:
  GroupState& State() { return m_groups.back(); }

  void Emit(uint32_t c) {
    if (m_pendingSkip > 0) {
      --m_pendingSkip;
      return;
    }
    if (State().skip) return;
    if (!(State().chars == m_runFormat)) Flush();
    m_runFormat = State().chars;
    AppendUtf8(m_run, c);
    m_paragraphOpen = true;
  }

  void Flush() {
    if (m_run.empty()) return;
    m_sink.Text(m_run, m_runFormat);
    m_run.clear();
  }

  // Flushes first, so that the sink has the whole paragraph before its end. Inside a skipped group
  // \par does nothing, and so adds no blank line.
  void EndParagraph() {
    if (State().skip) return;
    Flush();
    m_sink.EndParagraph(State().paragraph);
    m_paragraphOpen = false;
  }

  void EndColor() {
    m_colors.push_back(m_color);
    m_color = CRtfColor{};
  }

  void ControlWord() {
    size_t n = m_rtf.size();
    if (m_pos >= n) return;
    char s = m_rtf[m_pos];
    if (s == '\\' || s == '{' || s == '}') {
      Emit(static_cast<uint32_t>(s));
      ++m_pos;
      return;
    }
    if (s == '*') {
      // \* marks a destination that readers may ignore. The whole rest of the group is dropped,
      // whatever its name, until the closing brace restores the outer state.
      State().skip = true;
      ++m_pos;
      return;
    }
    if (s == '\'') {
      if (m_pos + 2 < n && std::isxdigit(static_cast<unsigned char>(m_rtf[m_pos + 1])) &&
          std::isxdigit(static_cast<unsigned char>(m_rtf[m_pos + 2]))) {
        // For example \'85 gives 0x85, slot 5 of the table, hence 0x2026, while \'e9 is sent
        // unchanged as 0xE9. A zero byte sends nothing.
        long byte = std::strtol(m_rtf.substr(m_pos + 1, 2).c_str(), nullptr, 16);
        m_pos += 3;
        if (byte >= 0x80 && byte < 0xA0)
          Emit(kCp1252High[byte - 0x80]);
        else if (byte > 0)
          Emit(static_cast<uint32_t>(byte));
      } else {
        // Without two hex digits only the apostrophe is passed over, and what follows is read as
        // ordinary text.
        m_pos = std::min(n, m_pos + 1);
      }
      return;
    }
    if (s == '~') {
      Emit(0x00A0);
      ++m_pos;
      return;
    }
    if (s == '_') {
      Emit(0x2011);
      ++m_pos;
      return;
    }
    if (s == '\r' || s == '\n') {
      // A backslash before a line end is a paragraph end.
      EndParagraph();
      ++m_pos;
      return;
    }
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      ++m_pos;  // \- \: and other symbols carry no text
      return;
    }
    std::string word;
    while (m_pos < n && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])) && word.size() < 32)
      word.push_back(m_rtf[m_pos++]);
    bool hasParam = false;
    long param = 0;
    if (m_pos < n && (m_rtf[m_pos] == '-' || std::isdigit(static_cast<unsigned char>(m_rtf[m_pos])))) {
      size_t start = m_pos++;
      while (m_pos < n && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos])) && m_pos - start < 10) ++m_pos;
      param = std::strtol(m_rtf.substr(start, m_pos - start).c_str(), nullptr, 10);
      hasParam = true;
    }
    // One space after a control word belongs to it: "\b text" sends "text", and a second space
    // would be sent as text.
    if (m_pos < n && m_rtf[m_pos] == ' ') ++m_pos;
    Apply(word, hasParam, param);
  }

  // Words not handled here have no effect, and the text after them is still shown. The reference g
  // stays valid throughout, since only Run pushes or pops groups.
  void Apply(const std::string& w, bool hasParam, long param) {
    GroupState& g = State();
    // A toggle without a number switches on, as does any number but zero: \b starts bold and \b0
    // ends it.
    bool on = !hasParam || param != 0;
    if (w == "colortbl") {
      g.colorTable = true;
      // Skipping keeps stray characters of the table out of the text; Run still sees the
      // semicolons, because it tests colorTable before it calls Emit.
      g.skip = true;
      m_color = CRtfColor{};
    } else if (g.colorTable && (w == "red" || w == "green" || w == "blue")) {
      int v = static_cast<int>(std::clamp(param, 0L, 255L));
      (w == "red" ? m_color.red : w == "green" ? m_color.green : m_color.blue) = v;
      // Any component makes the entry a real colour. In "{\colortbl;\red255;}" the first semicolon
      // stores an entry with CRtfColor's defaults at index 0, and the second stores red at index
      // 1, which \cf1 selects.
      m_color.automatic = false;
    } else if (IsSkippedDestination(w)) {
      g.skip = true;
    } else if (w == "par") {
      EndParagraph();
    } else if (w == "line") {
      Emit('\n');
    } else if (w == "tab") {
      Emit('\t');
    } else if (w == "b") {
      g.chars.bold = on;
    } else if (w == "i") {
      g.chars.italic = on;
    } else if (w == "ul") {
      g.chars.underline = on;
    } else if (w == "ulnone") {
      g.chars.underline = false;
    } else if (w == "strike") {
      g.chars.strike = on;
    } else if (w == "fs" && hasParam) {
      g.chars.halfPoints = static_cast<int>(std::clamp(param, 2L, 400L));
    } else if (w == "cf" && hasParam) {
      g.chars.color = static_cast<int>(std::clamp(param, 0L, 1000L));
    } else if (w == "plain") {
      g.chars = CRtfCharFormat{};
    } else if (w == "pard") {
      g.paragraph = CRtfParagraphFormat{};
    } else if (w == "ql") {
      g.paragraph.align = 0;
    } else if (w == "qc") {
      g.paragraph.align = 1;
    } else if (w == "qr") {
      g.paragraph.align = 2;
    } else if (w == "qj") {
      g.paragraph.align = 3;
    } else if (w == "li" && hasParam) {
      g.paragraph.leftIndent = static_cast<int>(std::clamp(param, -31680L, 31680L));
    } else if (w == "ri" && hasParam) {
      g.paragraph.rightIndent = static_cast<int>(std::clamp(param, -31680L, 31680L));
    } else if (w == "fi" && hasParam) {
      g.paragraph.firstIndent = static_cast<int>(std::clamp(param, -31680L, 31680L));
    } else if (w == "sb" && hasParam) {
      g.paragraph.spaceBefore = static_cast<int>(std::clamp(param, 0L, 31680L));
    } else if (w == "sa" && hasParam) {
      g.paragraph.spaceAfter = static_cast<int>(std::clamp(param, 0L, 31680L));
    } else if (w == "uc" && hasParam) {
      g.unicodeSkip = static_cast<int>(std::clamp(param, 0L, 8L));
    } else if (w == "u" && hasParam) {
      // The parameter is a signed 16-bit number, so larger codes are written negative: -3913 +
      // 65536 = 61623, or 0xF0B7.
      long code = param < 0 ? param + 65536 : param;
      Emit(static_cast<uint32_t>(code));
      m_pendingSkip = g.unicodeSkip;
    } else if (w == "emdash") {
      Emit(0x2014);
    } else if (w == "endash") {
      Emit(0x2013);
    } else if (w == "bullet") {
      Emit(0x2022);
    } else if (w == "lquote") {
      Emit(0x2018);
    } else if (w == "rquote") {
      Emit(0x2019);
    } else if (w == "ldblquote") {
      Emit(0x201C);
    } else if (w == "rdblquote") {
      Emit(0x201D);
    }
  }

  const std::string& m_rtf;
  CRtfSink& m_sink;
  std::vector<CRtfColor>& m_colors;
  std::vector<GroupState> m_groups;
  size_t m_pos = 0;
  int m_pendingSkip = 0;
  std::string m_run;
  CRtfCharFormat m_runFormat;
  // Set by the first character sent after a paragraph end, so Run closes a last paragraph only
  // when it has text.
  bool m_paragraphOpen = false;
  CRtfColor m_color;
};

// Collects one paragraph's runs and writes them into the buffer with tags
// made on demand (one per distinct format).
class TextBufferSink : public CRtfSink {
 public:
  TextBufferSink(GtkTextBuffer* buffer, const CRtfReader& reader) : m_buffer(buffer), m_reader(reader) {}

  void Text(const std::string& utf8, const CRtfCharFormat& format) override { m_runs.push_back({utf8, format}); }

  void EndParagraph(const CRtfParagraphFormat& format) override {
    // The format in force at the paragraph's end applies to all of its runs, which is why they are
    // held until now.
    GtkTextTag* paragraph = ParagraphTag(format);
    GtkTextIter end;
    for (const Run& run : m_runs) {
      gtk_text_buffer_get_end_iter(m_buffer, &end);
      gtk_text_buffer_insert_with_tags(m_buffer, &end, run.text.c_str(), -1, CharTag(run.format), paragraph,
                                       nullptr);
    }
    gtk_text_buffer_get_end_iter(m_buffer, &end);
    // The line end carries the paragraph tag too, so an empty paragraph keeps its spacing.
    gtk_text_buffer_insert_with_tags(m_buffer, &end, "\n", -1, paragraph, nullptr);
    m_runs.clear();
  }

 private:
  struct Run {
    std::string text;
    CRtfCharFormat format;
  };

  // Sets created when the tag is new and its properties have still to be set by the caller.
  GtkTextTag* Lookup(const std::string& name, bool& created) {
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(m_buffer);
    GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.c_str());
    created = tag == nullptr;
    if (!tag) tag = gtk_text_buffer_create_tag(m_buffer, name.c_str(), nullptr);
    return tag;
  }

  // The name holds every field of the format, so equal formats share one tag. Sizes are in half
  // points: 23 gives 11.5 points.
  GtkTextTag* CharTag(const CRtfCharFormat& f) {
    std::string name = "rtf-c-" + std::to_string(f.bold) + std::to_string(f.italic) + std::to_string(f.underline) +
                       std::to_string(f.strike) + "-" + std::to_string(f.halfPoints) + "-" + std::to_string(f.color);
    bool created;
    GtkTextTag* tag = Lookup(name, created);
    if (!created) return tag;
    g_object_set(tag, "weight", f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, "style",
                 f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL, "underline",
                 f.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, "strikethrough", f.strike ? TRUE : FALSE,
                 "size-points", f.halfPoints / 2.0, nullptr);
    const auto& colors = m_reader.GetColors();
    // Index 0, an index beyond the table and an automatic entry set no foreground, which leaves
    // the view's own text colour.
    if (f.color > 0 && f.color < static_cast<int>(colors.size()) && !colors[static_cast<size_t>(f.color)].automatic) {
      const CRtfColor& c = colors[static_cast<size_t>(f.color)];
      GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1};
      g_object_set(tag, "foreground-rgba", &rgba, nullptr);
    }
    return tag;
  }

  // Converts twips to whole pixels: a left indent of 720 gives 48. Margins are held at zero or
  // more, but the first-line indent may be negative, as -360 gives -24, a hanging indent.
  GtkTextTag* ParagraphTag(const CRtfParagraphFormat& f) {
    std::string name = "rtf-p-" + std::to_string(f.align) + "-" + std::to_string(f.leftIndent) + "-" +
                       std::to_string(f.rightIndent) + "-" + std::to_string(f.firstIndent) + "-" +
                       std::to_string(f.spaceBefore) + "-" + std::to_string(f.spaceAfter);
    bool created;
    GtkTextTag* tag = Lookup(name, created);
    if (!created) return tag;
    GtkJustification justification = f.align == 1   ? GTK_JUSTIFY_CENTER
                                     : f.align == 2 ? GTK_JUSTIFY_RIGHT
                                     : f.align == 3 ? GTK_JUSTIFY_FILL
                                                    : GTK_JUSTIFY_LEFT;
    // 15 twips to a pixel at 96 pixels per inch.
    g_object_set(tag, "justification", justification, "left-margin", std::max(0, f.leftIndent / 15), "right-margin",
                 std::max(0, f.rightIndent / 15), "indent", f.firstIndent / 15, "pixels-above-lines",
                 f.spaceBefore / 15, "pixels-below-lines", f.spaceAfter / 15, nullptr);
    return tag;
  }

  GtkTextBuffer* m_buffer;
  const CRtfReader& m_reader;
  std::vector<Run> m_runs;
};

}  // namespace

bool CRtfReader::Read(const std::string& rtf, CRtfSink& sink) {
  m_colors.clear();
  size_t start = 0;
  while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start]))) ++start;
  // start is at most the string's size, so compare cannot throw; empty or blank input simply fails
  // to match.
  if (rtf.compare(start, 5, "{\\rtf") != 0) return false;
  Parser parser(rtf, sink, m_colors);
  parser.Run();
  return true;
}

bool LoadRtfIntoTextBuffer(const std::string& rtf, GtkTextBuffer* buffer) {
  if (!buffer) return false;
  size_t start = 0;
  while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start]))) ++start;
  // Tested here as well as in Read, because the buffer is emptied before Read is called; other
  // input thus leaves the old text in place.
  if (rtf.compare(start, 5, "{\\rtf") != 0) return false;
  gtk_text_buffer_set_text(buffer, "", 0);
  CRtfReader reader;
  TextBufferSink sink(buffer, reader);
  reader.Read(rtf, sink);
  // The document's last paragraph end is not a line of its own.
  GtkTextIter end, last;
  gtk_text_buffer_get_end_iter(buffer, &end);
  // A copy steps back over the last character, leaving end as the other limit of the deletion. In
  // an empty buffer the step fails and nothing is deleted.
  last = end;
  if (gtk_text_iter_backward_char(&last) && gtk_text_iter_get_char(&last) == '\n')
    gtk_text_buffer_delete(buffer, &last, &end);
  return true;
}

TARVELLO_NS_END
