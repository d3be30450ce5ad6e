// Letter case of names the host compares without regard to it: plug-in and
// preset names, image modes, file extensions.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace plughost {

// The text with every byte put through the C library's tolower.
inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace plughost
