// A small reader of RTF documents (the licence agreement and other texts
// shipped in the bundle).
//
// CRtfReader walks the document and hands its text to a sink in runs of one
// character format, paragraph by paragraph. It understands groups, the
// character formats \b \i \ul \strike \fs \cf (with the colour table), the
// paragraph formats \ql \qc \qr \qj \li \ri \fi \sb \sa and \pard \plain,
// \par \line \tab, the characters \'hh (Windows-1252), \uN with \ucN, \~ and
// the typographic words (\emdash, \lquote, \bullet ...). Font tables, style
// sheets, document information, pictures and every {\* ...} destination
// are skipped. Unknown control words are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"

typedef struct _GtkTextBuffer GtkTextBuffer;

TARVELLO_NS_BEGIN

struct CRtfCharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int halfPoints = 24;  // \fs: font size in half points
  int color = 0;        // \cf: colour table index, 0 the default colour
  bool operator==(const CRtfCharFormat&) const = default;
};

struct CRtfParagraphFormat {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  int leftIndent = 0;  // twips
  int rightIndent = 0;
  int firstIndent = 0;
  int spaceBefore = 0;
  int spaceAfter = 0;
  bool operator==(const CRtfParagraphFormat&) const = default;
};

struct CRtfColor {
  int red = 0, green = 0, blue = 0;
  bool automatic = true;  // the entry without colour words (the default)
};

class CRtfSink {
 public:
  virtual ~CRtfSink() = default;
  // UTF-8 text in one character format.
  virtual void Text(const std::string& utf8, const CRtfCharFormat& format) = 0;
  // The end of a paragraph, with the paragraph's format.
  virtual void EndParagraph(const CRtfParagraphFormat& format) = 0;
};

class CRtfReader {
 public:
  // False when the text is not an RTF document (it must start with "{\rtf").
  bool Read(const std::string& rtf, CRtfSink& sink);
  const std::vector<CRtfColor>& GetColors() const { return m_colors; }

 private:
  std::vector<CRtfColor> m_colors;
};

// Replaces the buffer's text with the document, formatted with text tags.
// False, and the buffer untouched, when the text is not an RTF document.
bool LoadRtfIntoTextBuffer(const std::string& rtf, GtkTextBuffer* buffer);

TARVELLO_NS_END
