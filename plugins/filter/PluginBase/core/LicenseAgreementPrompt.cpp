/*
 * Gets a yes or no to the product's licence agreement without a window.
 * AskLicenseAgreementOnTerminal opens the controlling terminal, loads the agreement from the
 * bundle, reduces it from RTF to plain text and passes it to AskLicenseAgreement, which runs the
 * question loop on the streams it is given. LicenseAcceptedByEnvironment is a separate path that
 * reads a variable and asks nothing. A text that cannot be loaded travels as an empty string, and
 * a missing answer counts as a refusal.
 */
#include "core/LicenseAgreementPrompt.h"

#include <cctype>
#include <cstdlib>

#include "core/FileSystem.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "ui/BundleResources.h"
#include "ui/RtfReader.h"

TARVELLO_NS_BEGIN

namespace {

// Collects a document's text: paragraphs end with a line end.
class CPlainTextSink : public CRtfSink {
 public:
  void Text(const std::string& utf8, const CRtfCharFormat&) override { text += utf8; }
  void EndParagraph(const CRtfParagraphFormat&) override { text += '\n'; }
  std::string text;
};

// The casts matter because std::isspace is undefined for negative char values, which UTF-8 bytes
// above 127 can be. An all-blank string makes both indexes meet and gives an empty result.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string RtfToPlainText(const std::string& rtf) {
  CPlainTextSink sink;
  CRtfReader reader;
  // A failed read discards whatever the sink has collected by then, so the caller gets the whole
  // text or nothing.
  if (!reader.Read(rtf, sink)) return std::string();
  return sink.text;
}

std::string LicenseAgreementResourceName() {
  return ZephyraPrefName ? WideToUtf8(ZephyraPrefName) + "license.rtf" : std::string();
}

std::string LoadLicenseAgreementText() {
  const std::string name = LicenseAgreementResourceName();
  if (name.empty()) return std::string();
  const std::string path = CPluginBundle::GetResourcePath(name.c_str());
  std::string bytes;
  if (path.empty() || !ReadWholeFile(path, bytes)) return std::string();
  return Trim(RtfToPlainText(bytes));
}

bool AskLicenseAgreement(const std::string& productName, const std::string& text, std::FILE* in, std::FILE* out,
                         bool interactive) {
  // This branch reads neither the text nor the input stream. It adds the agreement's path in
  // parentheses only when the bundle yields one.
  if (!interactive) {
    const std::string name = LicenseAgreementResourceName();
    const std::string path = name.empty() ? std::string() : CPluginBundle::GetResourcePath(name.c_str());
    std::fprintf(out,
                 "%s: the licence agreement has not been accepted yet. Run the filter once with its dialog, "
                 "or from a terminal, to read and accept it; for runs that cannot ask, set %s=%s once you "
                 "have read it%s%s%s.\n",
                 productName.c_str(), kAcceptLicenseVariable, kAcceptLicenseValue, path.empty() ? "" : " (",
                 path.c_str(), path.empty() ? "" : ")");
    std::fflush(out);
    return false;
  }
  std::fprintf(out, "%s - License Agreement\n\n%s\n\n", productName.c_str(),
               text.empty() ? "(The agreement text could not be read from the plug-in bundle.)" : text.c_str());
  for (;;) {
    std::fprintf(out, "Accept or Decline the agreement? [a/d] ");
    // The prompt has no line end, so without the flush it could stay in the buffer while fgets
    // waits.
    std::fflush(out);
    char line[256];
    // End of input or a read error must leave the loop here, or the prompt would repeat forever.
    if (!std::fgets(line, sizeof(line), in)) {
      std::fprintf(out, "\n");
      return false;
    }
    // fgets keeps the line end, which Trim removes: " Accept\n" becomes "Accept" and then
    // "accept".
    std::string answer = Trim(line);
    for (char& ch : answer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (answer == "a" || answer == "accept") return true;
    if (answer == "d" || answer == "decline") return false;
  }
}

namespace {

std::string ProductNameText() { return ZephyraName ? WideToUtf8(ZephyraName) : std::string("The filter"); }

}  // namespace

bool LicenseAcceptedByEnvironment() {
  const char* value = std::getenv(kAcceptLicenseVariable);
  if (!value) return false;
  // " YES " is trimmed and lowered to "yes" and matches; "1" or "true" does not.
  std::string answer = Trim(value);
  for (char& ch : answer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (answer != kAcceptLicenseValue) return false;
  std::fprintf(stderr, "%s: the licence agreement is accepted through %s=%s.\n", ProductNameText().c_str(),
               kAcceptLicenseVariable, kAcceptLicenseValue);
  std::fflush(stderr);
  return true;
}

bool AskLicenseAgreementOnTerminal() {
  const std::string product = ProductNameText();
  // The controlling terminal, whatever standard input and output are.
  std::FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return AskLicenseAgreement(product, std::string(), stdin, stderr, false);
  // A progress line the host may have left on the terminal is cleared first.
  std::fputs("\r\033[K", tty);
  const bool accepted = AskLicenseAgreement(product, LoadLicenseAgreementText(), tty, tty, true);
  std::fclose(tty);
  return accepted;
}

TARVELLO_NS_END
