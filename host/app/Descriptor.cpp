/*
 * Keeps keyed values in the order they were first put, turns them into bytes and back, and prints
 * them as indented text. The entries sit in a list with an index from key to place beside it, and
 * put and erase have to change the two together. Serialising runs a descriptor through Writer and
 * parsing runs bytes through Reader; both recurse for nested objects, so a layout change in one
 * needs the same change in the other. Parsing is all or nothing: the first failed read ends it and
 * no descriptor comes back.
 */
#include "Descriptor.h"

#include <cstring>
#include <sstream>

#include "FourCC.h"
#include "tvsdk/ActionReferenceSuite.h"

namespace plughost {

// Nested descriptors are compared by content, not by pointer. A null value equals only another
// null, so it differs from an object that holds an empty descriptor.
bool Object::operator==(const Object& o) const {
  if (classID != o.classID) return false;
  if (!value || !o.value) return value == o.value;
  return *value == *o.value;
}

// The case numbers are the positions of the alternatives in the Value variant, so reordering those
// alternatives means renumbering here. The result is also the type code that Writer stores in
// front of each value.
HostTypeID TypeOf(const Value& v) {
  switch (v.index()) {
    case 0: return kHostTypeInteger;
    case 1: return kHostTypeFloat;
    case 2: return kHostTypeUnitFloat;
    case 3: return kHostTypeBoolean;
    case 4: return kHostTypeText;
    case 5: return kHostTypeEnumerated;
    case 6: return kHostTypeRawData;
    case 7: return kHostTypeObject;
    case 8: return kHostTypeReference;
  }
  // Reached when the variant has lost its value to an exception, as index() is then variant_npos.
  return 0;
}

// The index entry is tried first, with the place a new entry would get. If the key is already
// there, its value is replaced where it stands: after A, B, C, putting B again leaves it at place
// 1.
void Descriptor::put(HostKeyID key, Value value) {
  const auto [at, added] = index_.try_emplace(key, entries_.size());
  if (!added) {
    entries_[at->second].second = std::move(value);
    return;
  }
  // If the append throws, the index would be left naming a place that doesn't exist, so the key is
  // taken out again before the exception goes on.
  try {
    entries_.emplace_back(key, std::move(value));
  } catch (...) {
    index_.erase(at);
    throw;
  }
}

// The pointer leads into the entry list itself, so don't hold it across a later put or erase.
const Value* Descriptor::find(HostKeyID key) const {
  const auto at = index_.find(key);
  return at == index_.end() ? nullptr : &entries_[at->second].second;
}

bool Descriptor::erase(HostKeyID key) {
  const auto at = index_.find(key);
  if (at == index_.end()) return false;
  // Copied out first, because erasing from the index invalidates the iterator.
  const size_t place = at->second;
  index_.erase(at);
  // With four entries, erasing place 1 moves places 2 and 3 to 1 and 2, and their index values
  // have to follow.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(place));
  // The entries after it move up one place.
  for (size_t i = place; i < entries_.size(); ++i) index_[entries_[i].first] = i;
  return true;
}

// ------------------------------------------------------------ serialising
//
// Little-endian: "TVDS", version 1, then a body: entry count, and per entry
// key, type and the value. Nested objects repeat the body; references are a
// part count and per part class, form and the form's data.

namespace {

constexpr uint32_t kMagic = 0x53445654;  // "TVDS" read little-endian
constexpr uint32_t kVersion = 1;
// Bounds the recursion in Reader::body. The outermost body is depth 0, so 32 levels of nesting
// inside it are accepted and a 33rd fails the parse.
constexpr int kMaxDepth = 32;

class Writer {
 public:
  void u8(uint8_t v) { out.push_back(v); }
  void u32(uint32_t v) {
    // Shifting gives the same order on any host: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The length goes first, as there is no terminator; zero bytes inside the data survive.
  void bytes(const void* p, size_t n) {
    u32(static_cast<uint32_t>(n));
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void reference(const Reference& r) {
    u32(static_cast<uint32_t>(r.parts.size()));
    for (const RefPart& p : r.parts) {
      u32(p.classID);
      u32(p.form);
      if (p.form == kHostFormEnumerated) {
        u32(p.enumType);
        u32(p.enumValue);
      } else if (p.form == kHostFormName) {
        bytes(p.name.data(), p.name.size());
      } else {
        u32(p.number);
      }
    }
  }
  void body(const Descriptor& d) {
    u32(static_cast<uint32_t>(d.size()));
    for (size_t i = 0; i < d.size(); ++i) {
      const Value& v = d.valueAt(i);
      u32(d.keyAt(i));
      u32(TypeOf(v));
      // What each branch writes must match what Reader::body reads for the type code just stored.
      // An object with a null value is written as an empty body, so it reads back holding an empty
      // descriptor.
      std::visit(
          [this](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, int32_t>) u32(static_cast<uint32_t>(x));
            else if constexpr (std::is_same_v<T, double>) f64(x);
            else if constexpr (std::is_same_v<T, UnitFloat>) { u32(x.unit); f64(x.value); }
            else if constexpr (std::is_same_v<T, bool>) u8(x ? 1 : 0);
            else if constexpr (std::is_same_v<T, Text>) bytes(x.utf8.data(), x.utf8.size());
            else if constexpr (std::is_same_v<T, Enumerated>) { u32(x.type); u32(x.value); }
            else if constexpr (std::is_same_v<T, RawData>) bytes(x.bytes.data(), x.bytes.size());
            else if constexpr (std::is_same_v<T, Object>) { u32(x.classID); body(x.value ? *x.value : Descriptor()); }
            else if constexpr (std::is_same_v<T, Reference>) reference(x);
          },
          v);
    }
  }
  std::vector<uint8_t> out;
};

class Reader {
 public:
  // The bytes are borrowed, not copied, and must outlive the reader.
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool u8(uint8_t& v) {
    // Comparing the distance left avoids forming a pointer beyond the end of the buffer.
    if (end_ - p_ < 1) return false;
    v = *p_++;
    return true;
  }
  bool u32(uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 | static_cast<uint32_t>(p_[2]) << 16 |
        static_cast<uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool f64(double& d) {
    if (end_ - p_ < 8) return false;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p_[i];
    p_ += 8;
    std::memcpy(&d, &v, 8);
    return true;
  }
  bool bytes(std::vector<uint8_t>& b) {
    uint32_t n;
    // The length is checked against what is left before anything is allocated, so a huge false
    // length fails cheaply.
    if (!u32(n) || static_cast<size_t>(end_ - p_) < n) return false;
    b.assign(p_, p_ + n);
    p_ += n;
    return true;
  }
  bool text(std::string& s) {
    std::vector<uint8_t> b;
    if (!bytes(b)) return false;
    s.assign(b.begin(), b.end());
    return true;
  }
  bool reference(Reference& r) {
    uint32_t n;
    if (!u32(n) || n > static_cast<size_t>(end_ - p_) / 8) return false;
    for (uint32_t i = 0; i < n; ++i) {
      RefPart part;
      if (!u32(part.classID) || !u32(part.form)) return false;
      if (part.form == kHostFormEnumerated) {
        if (!u32(part.enumType) || !u32(part.enumValue)) return false;
      } else if (part.form == kHostFormName) {
        if (!text(part.name)) return false;
      } else if (part.form == kHostFormIndex || part.form == kHostFormIdentifier) {
        if (!u32(part.number)) return false;
      } else {
        // The size of an unknown form's data can't be told, so the next part couldn't be found.
        return false;
      }
      r.parts.push_back(std::move(part));
    }
    return true;
  }
  // A repeated key goes through put, so the later value wins in the earlier one's place. On
  // failure d keeps what was read so far, and parse discards it.
  bool body(Descriptor& d, int depth) {
    if (depth > kMaxDepth) return false;
    uint32_t n;
    // An entry takes at least 8 bytes, for key and type. With 20 bytes left, a count of 3 is
    // refused before the loop starts.
    if (!u32(n) || n > static_cast<size_t>(end_ - p_) / 8) return false;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t key, type;
      if (!u32(key) || !u32(type)) return false;
      switch (type) {
        case kHostTypeInteger: {
          uint32_t v;
          if (!u32(v)) return false;
          // The cast brings back the sign: 0xFFFFFFFF becomes -1.
          d.put(key, static_cast<int32_t>(v));
          break;
        }
        case kHostTypeFloat: {
          double v;
          if (!f64(v)) return false;
          d.put(key, v);
          break;
        }
        case kHostTypeUnitFloat: {
          UnitFloat u;
          if (!u32(u.unit) || !f64(u.value)) return false;
          d.put(key, u);
          break;
        }
        case kHostTypeBoolean: {
          uint8_t b;
          if (!u8(b) || b > 1) return false;
          d.put(key, b == 1);
          break;
        }
        case kHostTypeText: {
          Text t;
          if (!text(t.utf8)) return false;
          d.put(key, std::move(t));
          break;
        }
        case kHostTypeEnumerated: {
          Enumerated e;
          if (!u32(e.type) || !u32(e.value)) return false;
          d.put(key, e);
          break;
        }
        case kHostTypeRawData: {
          RawData r;
          if (!bytes(r.bytes)) return false;
          d.put(key, std::move(r));
          break;
        }
        case kHostTypeObject: {
          Object o;
          auto nested = std::make_shared<Descriptor>();
          if (!u32(o.classID) || !body(*nested, depth + 1)) return false;
          o.value = std::move(nested);
          d.put(key, std::move(o));
          break;
        }
        case kHostTypeReference: {
          Reference r;
          if (!reference(r)) return false;
          d.put(key, std::move(r));
          break;
        }
        default: return false;
      }
    }
    return true;
  }
  bool atEnd() const { return p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

std::vector<uint8_t> Descriptor::serialize() const {
  Writer w;
  w.u32(kMagic);
  w.u32(kVersion);
  w.body(*this);
  // A member isn't moved out implicitly on return, so without std::move the buffer would be
  // copied.
  return std::move(w.out);
}

std::optional<Descriptor> Descriptor::parse(const uint8_t* data, size_t size) {
  if (!data) return std::nullopt;
  Reader r(data, size);
  uint32_t magic, version;
  if (!r.u32(magic) || magic != kMagic || !r.u32(version) || version != kVersion) return std::nullopt;
  Descriptor d;
  // Bytes left over after the body fail the parse too. The shortest accepted input is 12 bytes:
  // magic, version and a count of 0.
  if (!r.body(d, 0) || !r.atEnd()) return std::nullopt;
  return d;
}

// ------------------------------------------------------------ describing

std::string DescribeReference(const Reference& r) {
  std::ostringstream s;
  for (size_t i = 0; i < r.parts.size(); ++i) {
    const RefPart& p = r.parts[i];
    // Parts are joined in stored order, giving for two parts the shape "class index 2 of class id
    // 7".
    if (i) s << " of ";
    s << FourCCName(p.classID) << ' ';
    if (p.form == kHostFormEnumerated) s << FourCCName(p.enumType) << '/' << FourCCName(p.enumValue);
    else if (p.form == kHostFormIndex) s << "index " << p.number;
    else if (p.form == kHostFormIdentifier) s << "id " << p.number;
    else if (p.form == kHostFormName) s << "named \"" << p.name << '"';
  }
  return s.str();
}

// Gives one line: raw data shows only its size and an object only its class. Descriptor::describe
// adds the object's contents.
std::string DescribeValue(const Value& v) {
  std::ostringstream s;
  std::visit(
      [&s](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int32_t>) s << "integer " << x;
        else if constexpr (std::is_same_v<T, double>) s << "float " << x;
        else if constexpr (std::is_same_v<T, UnitFloat>) s << "unit float " << x.value << ' ' << FourCCName(x.unit);
        else if constexpr (std::is_same_v<T, bool>) s << "boolean " << (x ? "true" : "false");
        else if constexpr (std::is_same_v<T, Text>) s << "text \"" << x.utf8 << '"';
        else if constexpr (std::is_same_v<T, Enumerated>) s << "enumerated " << FourCCName(x.type) << ' ' << FourCCName(x.value);
        else if constexpr (std::is_same_v<T, RawData>) s << "data, " << x.bytes.size() << " bytes";
        else if constexpr (std::is_same_v<T, Object>) s << "object " << FourCCName(x.classID);
        else if constexpr (std::is_same_v<T, Reference>) s << "reference " << DescribeReference(x);
      },
      v);
  return s.str();
}

std::string Descriptor::describe(const std::string& indent) const {
  std::ostringstream s;
  for (const auto& [key, value] : entries_) {
    s << indent << FourCCName(key) << ": " << DescribeValue(value) << '\n';
    // Each level of nesting indents by two more spaces. An object with a null value gets just its
    // own line.
    if (const Object* o = std::get_if<Object>(&value); o && o->value) s << o->value->describe(indent + "  ");
  }
  return s.str();
}

}  // namespace plughost
