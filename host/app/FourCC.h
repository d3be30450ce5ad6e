// Readable forms of four-character codes for messages and traces.
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

// 'pdRw' for printable codes, else 0x0000012a.
std::string FourCCName(uint32_t code);

// The code of a four-character text ("pdRw"), or nullopt-like false.
bool ParseFourCC(const std::string& text, uint32_t& code);

}  // namespace plughost
