// A small TIFF serialiser for the tests' hand-built files: directories of
// entries given with their values in the file's byte order, linked to each
// other and to pixel data, written as a classic TIFF of either byte order.
// It writes whatever it is given, so that damaged and hostile files can be
// made as easily as sound ones.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plughost::test {

// One entry of a directory being built: its values already in the file's
// byte order, or a pointer to another directory or to the pixel data.
struct Field {
  uint16_t tag, type;
  uint32_t count;
  std::string bytes;
  int pointsToDirectory = -1;
  bool pointsToPixels = false;
};

class TiffBuilder {
 public:
  explicit TiffBuilder(bool little) : little_(little) {}

  std::string u16(uint16_t v) const {
    char b[2] = {static_cast<char>(little_ ? v : v >> 8), static_cast<char>(little_ ? v >> 8 : v)};
    return std::string(b, 2);
  }
  std::string u32(uint32_t v) const {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[little_ ? i : 3 - i] = static_cast<char>(v >> (8 * i));
    return s;
  }

  Field Short(uint16_t tag, std::vector<uint16_t> v) const {
    std::string b;
    for (uint16_t x : v) b += u16(x);
    return {tag, 3, static_cast<uint32_t>(v.size()), b};
  }
  Field Long(uint16_t tag, std::vector<uint32_t> v) const {
    std::string b;
    for (uint32_t x : v) b += u32(x);
    return {tag, 4, static_cast<uint32_t>(v.size()), b};
  }
  Field Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> v) const {
    std::string b;
    for (auto [n, d] : v) b += u32(n) + u32(d);
    return {tag, 5, static_cast<uint32_t>(v.size()), b};
  }
  static Field Ascii(uint16_t tag, const std::string& text) {
    return {tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0'};
  }
  static Field Raw(uint16_t tag, uint16_t type, const std::string& bytes, uint32_t count) {
    return {tag, type, count, bytes};
  }
  Field Pointer(uint16_t tag, int directory) const {
    Field f{tag, 4, 1, u32(0)};
    f.pointsToDirectory = directory;
    return f;
  }
  // An offset of the pixel data (StripOffsets, or another tag's).
  Field Pixels(uint16_t tag = 273) const {
    Field f{tag, 4, 1, u32(0)};
    f.pointsToPixels = true;
    return f;
  }

  // Directory 0 is the first; entries must be given sorted by tag.
  std::vector<std::vector<Field>> directories;
  // The directory that follows directory 0 (a thumbnail's), or -1.
  int afterFirst = -1;
  std::string pixels;

  std::string Build() const {
    // First the places of everything, then the bytes.
    std::vector<uint32_t> at(directories.size());
    uint32_t pos = 8;
    for (size_t d = 0; d < directories.size(); ++d) {
      at[d] = pos;
      pos += 2 + 12 * static_cast<uint32_t>(directories[d].size()) + 4;
      for (const Field& f : directories[d])
        if (f.bytes.size() > 4) pos += static_cast<uint32_t>((f.bytes.size() + 1) / 2 * 2);
    }
    const uint32_t pixelsAt = pos;
    std::string out = std::string(little_ ? "II" : "MM") + u16(42) + u32(at.empty() ? 0 : at[0]);
    for (size_t d = 0; d < directories.size(); ++d) {
      std::string dir = u16(static_cast<uint16_t>(directories[d].size())), values;
      uint32_t valuesAt = at[d] + 2 + 12 * static_cast<uint32_t>(directories[d].size()) + 4;
      for (const Field& f : directories[d]) {
        std::string bytes = f.bytes;
        if (f.pointsToDirectory >= 0) bytes = u32(at[static_cast<size_t>(f.pointsToDirectory)]);
        if (f.pointsToPixels) bytes = u32(pixelsAt);
        dir += u16(f.tag) + u16(f.type) + u32(f.count);
        if (bytes.size() <= 4) {
          dir += bytes + std::string(4 - bytes.size(), '\0');
        } else {
          dir += u32(valuesAt + static_cast<uint32_t>(values.size()));
          values += bytes;
          if (values.size() % 2) values += '\0';
        }
      }
      dir += u32(d == 0 && afterFirst >= 0 ? at[static_cast<size_t>(afterFirst)] : 0);
      out += dir + values;
    }
    return out + pixels;
  }

 private:
  bool little_;
};

}  // namespace plughost::test
