// The host's own form of action descriptors and references, and their
// serialised form (which descriptor handles and action files hold).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tvsdk/ActionTypes.h"

namespace plughost {

class Descriptor;

struct RefPart {
  HostTypeID classID = 0;
  HostTypeID form = 0;          // kHostForm...
  HostTypeID enumType = 0;      // enumerated form
  HostTypeID enumValue = 0;
  uint32_t number = 0;          // index or identifier form
  std::string name;             // name form
  bool operator==(const RefPart&) const = default;
};

struct Reference {
  std::vector<RefPart> parts;  // innermost first
  bool operator==(const Reference&) const = default;
};

struct UnitFloat {
  HostTypeID unit = 0;
  double value = 0;
  bool operator==(const UnitFloat&) const = default;
};
struct Enumerated {
  HostTypeID type = 0;
  HostTypeID value = 0;
  bool operator==(const Enumerated&) const = default;
};
struct Text {
  std::string utf8;
  bool operator==(const Text&) const = default;
};
struct RawData {
  std::vector<uint8_t> bytes;
  bool operator==(const RawData&) const = default;
};
// A nested descriptor. Shared and never changed once made: putting or
// getting an object copies it.
struct Object {
  HostTypeID classID = 0;
  std::shared_ptr<const Descriptor> value;
  bool operator==(const Object& o) const;
};

using Value = std::variant<int32_t, double, UnitFloat, bool, Text, Enumerated, RawData, Object, Reference>;

HostTypeID TypeOf(const Value& v);

// Entries keep the order they were put in; an index of their keys makes
// putting and finding one a constant-time step, so that a descriptor of a
// million keys is read as fast as it is long.
class Descriptor {
 public:
  // Replaces the key's value in place, or appends the key.
  void put(HostKeyID key, Value value);
  const Value* find(HostKeyID key) const;
  template <typename T>
  const T* get(HostKeyID key) const {
    const Value* v = find(key);
    return v ? std::get_if<T>(v) : nullptr;
  }
  bool erase(HostKeyID key);
  void clear() {
    entries_.clear();
    index_.clear();
  }
  size_t size() const { return entries_.size(); }
  HostKeyID keyAt(size_t i) const { return entries_.at(i).first; }
  const Value& valueAt(size_t i) const { return entries_.at(i).second; }

  bool operator==(const Descriptor& o) const { return entries_ == o.entries_; }

  std::vector<uint8_t> serialize() const;
  // nullopt when the bytes are not a descriptor of this host.
  static std::optional<Descriptor> parse(const uint8_t* data, size_t size);

  // One line per entry, for traces and `plughost show`.
  std::string describe(const std::string& indent = "") const;

 private:
  std::vector<std::pair<HostKeyID, Value>> entries_;
  std::unordered_map<HostKeyID, size_t> index_;  // each key's place in entries_
};

std::string DescribeReference(const Reference& r);
std::string DescribeValue(const Value& v);

}  // namespace plughost
