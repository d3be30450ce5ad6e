/*
 * Converts four-character codes to text and back, with the first character in the highest byte:
 * 'pdRw' is 0x70645277.
 */
#include "FourCC.h"

#include <cstdio>

namespace plughost {

std::string FourCCName(uint32_t code) {
  char c[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
               static_cast<char>(code)};
  bool printable = true;
  for (char ch : c) printable = printable && ch >= 0x20 && ch < 0x7f;
  if (printable) return "'" + std::string(c, 4) + "'";
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", code);
  return buf;
}

bool ParseFourCC(const std::string& text, uint32_t& code) {
  if (text.size() != 4) return false;
  // A wrong length leaves code untouched, but a bad character leaves it partly built; use it after
  // true only.
  code = 0;
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch >= 0x7f) return false;
    code = (code << 8) | ch;
  }
  return true;
}

}  // namespace plughost
