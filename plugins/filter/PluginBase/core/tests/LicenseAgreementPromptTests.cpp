// The licence agreement on the terminal, and the agreement's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/LicenseAgreementPrompt.h"

// Checks the conversion of RTF to plain text and the question that accepts or declines the
// agreement. Prompt replaces the terminal with in-memory streams, so each test supplies the typed
// answers and inspects what was shown.
TARVELLO_USING_NS

namespace {

TEST(RtfToPlainText, KeepsTheTextAndEndsParagraphs) {
  // The font table yields no text, the escaped e9 becomes two UTF-8 bytes, and each \par ends a
  // line.
  EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Caf\\'e9\\par \\b World\\b0\\par}"),
            "Caf\xC3\xA9\nWorld\n");
  EXPECT_EQ(RtfToPlainText("not rtf"), "");
}

std::string Prompt(const char* input, bool interactive, bool* accepted) {
  std::FILE* in = fmemopen(const_cast<char*>(input), std::char_traits<char>::length(input), "r");
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  *accepted = AskLicenseAgreement("Zephyra", "The agreement.", in, out, interactive);
  // The buffer and size are only valid once the stream is flushed or closed, so this precedes
  // building the string. The buffer then belongs to the caller, who frees it.
  std::fclose(out);
  std::fclose(in);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

TEST(AskLicenseAgreement, AnswersOnTheTerminal) {
  struct Case {
    const char* input;
    bool accepted;
  };
  // Case and surrounding blanks do not matter. An unknown answer leads to another read: "maybe"
  // then "A" accepts, while "x" and "y" run into the end of input.
  const Case cases[] = {{"a\n", true},        {"Accept\n", true}, {"d\n", false},
                        {" DECLINE \n", false}, {"maybe\nA\n", true}, {"", false},  // end of input declines
                        {"x\ny\n", false}};
  for (const Case& c : cases) {
    // Starting from the opposite answer exposes a call that never sets the result.
    bool accepted = !c.accepted;
    const std::string shown = Prompt(c.input, true, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.input;
    EXPECT_NE(shown.find("The agreement."), std::string::npos);
    EXPECT_NE(shown.find("[a/d]"), std::string::npos);
  }
}

TEST(AskLicenseAgreement, WithoutATerminalItIsDeclinedAndSaysWhy) {
  bool accepted = true;
  const std::string shown = Prompt("a\n", false, &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_NE(shown.find("Zephyra: the licence agreement has not been accepted yet"), std::string::npos);
  EXPECT_EQ(shown.find("The agreement."), std::string::npos);
}

}  // namespace
