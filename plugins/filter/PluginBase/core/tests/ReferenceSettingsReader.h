// The settings documents' reader as first written: every element's text is
// copied out and searched again on its own. It is slow on hostile documents
// (quadratic in their length) but plain, so the tests and the fuzz target
// check the tag index against it on small documents: both must read every
// document alike.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Value.h"
#include "core/XMLFormatter.h"

namespace reference_reader {

TARVELLO_USING_NS

struct Tag {
  size_t position;
  bool closing;
  std::wstring name;
};

const std::wstring kOpen = L"<![CDATA[";
const std::wstring kClose = L"]]>";

// Every candidate "<...>" outside CDATA sections, in document order; a "<"
// inside a candidate starts a candidate of its own.
inline std::vector<Tag> Tags(const std::wstring& text) {
  std::vector<Tag> tags;
  bool sectionsEnded = false;
  for (size_t at = text.find(L'<'); at != std::wstring::npos; at = text.find(L'<', at + 1)) {
    if (!sectionsEnded && text.compare(at, kOpen.size(), kOpen) == 0) {
      const size_t close = text.find(kClose, at + kOpen.size());
      if (close != std::wstring::npos) {
        at = close + kClose.size() - 1;
        continue;
      }
      sectionsEnded = true;
    }
    const size_t end = text.find(L'>', at + 1);
    if (end == std::wstring::npos) break;
    const bool closing = at + 1 < end && text[at + 1] == L'/';
    const size_t nameStart = at + (closing ? 2 : 1);
    tags.push_back({at, closing, text.substr(nameStart, end - nameStart)});
  }
  return tags;
}

inline size_t First(const std::vector<Tag>& tags, const std::wstring& name, bool closing, size_t from) {
  for (const Tag& tag : tags)
    if (tag.closing == closing && tag.name == name && tag.position >= from) return tag.position;
  return std::wstring::npos;
}

inline bool GetTagText(std::wstring& out, const std::wstring& text, const std::wstring& prefix,
                       const std::wstring& name) {
  const std::vector<Tag> tags = Tags(text);
  const std::wstring fullName = prefix.empty() ? name : prefix + L":" + name;
  const size_t opening = First(tags, fullName, false, 0);
  if (opening == std::wstring::npos) return false;
  const size_t start = opening + fullName.size() + 2;
  if (text.compare(start, kOpen.size(), kOpen) == 0) {
    std::wstring joined;
    size_t pos = start;
    bool complete = true;
    while (text.compare(pos, kOpen.size(), kOpen) == 0) {
      const size_t end = text.find(kClose, pos + kOpen.size());
      if (end == std::wstring::npos) {
        complete = false;
        break;
      }
      joined.append(text, pos + kOpen.size(), end - pos - kOpen.size());
      pos = end + kClose.size();
    }
    if (complete && First(tags, fullName, true, pos) != std::wstring::npos) {
      out = joined;
      return true;
    }
  }
  const size_t close = First(tags, fullName, true, 0);
  if (close == std::wstring::npos || close < start) return false;
  XMLFormatter::UpwrapCDATA(out, text.substr(start, close - start));
  return true;
}

inline int Clamp(long value, CValue& master) {
  if (value > master.GetMaxValue()) value = master.GetMaxValue();
  if (value < master.GetMinValue()) value = master.GetMinValue();
  return static_cast<int>(value);
}

// One value read into data with master's definition, as CValueSerializer
// reads it; whether it was found.
inline bool ReadValue(const std::wstring& text, CValueData& data, CValue& master) {
  const std::wstring key = std::to_wstring(ValueKeyToInt32(data.GetValueKey()));
  bool found = false;
  std::wstring legacy;
  const std::wstring scriptingName = master.GetValueScriptingName();
  if (GetTagText(legacy, text, L"zps", L"V_" + key) ||
      (!scriptingName.empty() && GetTagText(legacy, text, L"zps", scriptingName))) {
    data.SetMapKey(kUnmappedKey);
    data.SetInt(Clamp(XMLFormatter::StringToLong(legacy), master));
    found = true;
  }
  std::wstring block;
  if (GetTagText(block, text, L"zps", L"VM_" + key)) {
    for (int n = 1;; ++n) {
      std::wstring item;
      if (!GetTagText(item, block, L"rdf", L"_" + std::to_wstring(n))) break;
      const size_t comma = item.find(L',');
      if (comma == std::wstring::npos) continue;
      data.SetMapKey(XMLFormatter::StringToLong(item.substr(0, comma)));
      data.SetInt(Clamp(XMLFormatter::StringToLong(item.substr(comma + 1)), master));
      found = true;
    }
  }
  if (!master.IsMapped()) data.RemoveAllMappedInts(kUnmappedKey);
  data.SetMapKey(kUnmappedKey);
  return found;
}

}  // namespace reference_reader
