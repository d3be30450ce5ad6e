#include "core/LicenseAgreementPrompt.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/PluginMain.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {

// Windows-1252 characters 0x80..0x9F; the rest of the upper half is Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendCodePoint(std::wstring& out, long code) {
  if (code < 0) code += 65536;  // \u takes signed 16-bit values
  if (code <= 0 || code > 0x10FFFF) return;
  out.push_back(static_cast<wchar_t>(code));
}

// Destinations whose content is not document text.
bool IsSkippedDestination(const std::string& word) {
  static const char* const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                                         "footer", "listtable", "listoverridetable", "generator", "themedata"};
  for (const char* name : kSkipped)
    if (word == name) return true;
  return false;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string RtfToPlainText(const std::string& rtf) {
  std::wstring out;
  // Per group: skipped, and the \ucN count of fallback characters after \u.
  struct Group {
    bool skip;
    int unicodeSkip;
  };
  std::vector<Group> groups{{false, 1}};
  int pendingSkip = 0;  // fallback characters still to drop after a \u
  size_t i = 0;
  const size_t n = rtf.size();
  auto emit = [&](wchar_t c) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    if (!groups.back().skip) out.push_back(c);
  };
  while (i < n) {
    const char c = rtf[i];
    if (c == '{') {
      groups.push_back(groups.back());
      ++i;
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      pendingSkip = 0;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      emit(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'\uFFFD');
      ++i;
      continue;
    }
    // A control symbol or control word.
    ++i;
    if (i >= n) break;
    const char s = rtf[i];
    if (s == '\\' || s == '{' || s == '}') {
      emit(static_cast<wchar_t>(s));
      ++i;
      continue;
    }
    if (s == '*') {
      groups.back().skip = true;
      ++i;
      continue;
    }
    if (s == '\'') {
      if (i + 2 < n) {
        const std::string hex = rtf.substr(i + 1, 2);
        const long byte = std::strtol(hex.c_str(), nullptr, 16);
        i += 3;
        if (byte >= 0x80 && byte < 0xA0)
          emit(static_cast<wchar_t>(kCp1252High[byte - 0x80]));
        else if (byte > 0)
          emit(static_cast<wchar_t>(byte));
      } else {
        i = n;
      }
      continue;
    }
    if (s == '~') {
      emit(L'\u00A0');
      ++i;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      ++i;  // other control symbols (\-, \_, \:) carry no text here
      continue;
    }
    std::string word;
    while (i < n && std::isalpha(static_cast<unsigned char>(rtf[i]))) word.push_back(rtf[i++]);
    bool hasParam = false;
    long param = 0;
    if (i < n && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
      const size_t start = i;
      ++i;
      while (i < n && std::isdigit(static_cast<unsigned char>(rtf[i]))) ++i;
      param = std::strtol(rtf.substr(start, i - start).c_str(), nullptr, 10);
      hasParam = true;
    }
    if (i < n && rtf[i] == ' ') ++i;  // the delimiter belongs to the word

    if (IsSkippedDestination(word)) {
      groups.back().skip = true;
    } else if (word == "par" || word == "line") {
      emit(L'\n');
    } else if (word == "tab") {
      emit(L'\t');
    } else if (word == "uc" && hasParam) {
      groups.back().unicodeSkip = static_cast<int>(param);
    } else if (word == "u" && hasParam) {
      if (!groups.back().skip) AppendCodePoint(out, param);
      pendingSkip = groups.back().unicodeSkip;
    }
  }
  return WideToUtf8(out);
}

std::string LoadLicenseAgreementText() {
  if (!ZephyraPrefName || gPlugInFSRef.path[0] == 0) return std::string();
  const std::string path = std::string(gPlugInFSRef.path) + "/Contents/Resources/" + WideToUtf8(ZephyraPrefName) +
                           "license.rtf";
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::string();
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return Trim(RtfToPlainText(bytes.str()));
}

bool AskLicenseAgreement(const std::string& productName, const std::string& text, std::FILE* in, std::FILE* out,
                         bool interactive) {
  if (!interactive) {
    std::fprintf(out,
                 "%s: the licence agreement has not been accepted yet. Run the filter once with its dialog, "
                 "or from a terminal, to read and accept it.\n",
                 productName.c_str());
    std::fflush(out);
    return false;
  }
  std::fprintf(out, "%s - License Agreement\n\n%s\n\n", productName.c_str(),
               text.empty() ? "(The agreement text could not be read from the plug-in bundle.)" : text.c_str());
  for (;;) {
    std::fprintf(out, "Accept or Decline the agreement? [a/d] ");
    std::fflush(out);
    char line[256];
    if (!std::fgets(line, sizeof(line), in)) {
      std::fprintf(out, "\n");
      return false;
    }
    std::string answer = Trim(line);
    for (char& ch : answer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (answer == "a" || answer == "accept") return true;
    if (answer == "d" || answer == "decline") return false;
  }
}

bool AskLicenseAgreementOnTerminal() {
  const std::string product = ZephyraName ? WideToUtf8(ZephyraName) : std::string("The filter");
  const bool interactive = isatty(STDIN_FILENO) == 1;
  return AskLicenseAgreement(product, interactive ? LoadLicenseAgreementText() : std::string(), stdin, stderr,
                             interactive);
}

TARVELLO_NS_END
