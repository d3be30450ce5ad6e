/*
 * Reads settings documents, the preset files of the filters, by scanning their text for tags
 * instead of using an XML parser. ReadSettingsDocument() checks size, look and values before it
 * fills in name, group and description; BuiltInPresets() runs it over the XML files in a plug-in's
 * bundle and skips those it rejects. SettingsDocumentValues() takes the numeric values out in
 * document order: it lists all tags first, then pairs each opening tag with its closing one.
 */
#include "SettingsDocuments.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "DidYouMean.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "LetterCase.h"
#include "PluginRegistry.h"
#include "tvsdk/SettingsOwnership.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

// Documents are small; anything much larger is not one.
constexpr std::uintmax_t kMaxDocumentBytes = 4u << 20;

// A cheap test for two marks anywhere in the text; the values are looked for separately.
bool LooksLikeSettingsDocument(const std::string& text) {
  return text.find("<rdf:RDF") != std::string::npos && text.find("<zps:") != std::string::npos;
}

}  // namespace

namespace {

// The tags of a document outside its CDATA sections, as the filters find
// them: a tag runs from "<" to the next ">" (a "<" before it starts the next
// one); after a CDATA section that never ends nothing is hidden.
struct DocumentTag {
  size_t at;   // of the "<"
  size_t end;  // after the ">"
  bool closing;
  // Everything between the brackets, attributes included, so an opening tag with attributes does
  // not pair with its closing tag. It views the document's text, which must outlive it.
  std::string_view name;
};

// In "<zps:A>5</zps:A>" the opening tag has at 0 and end 7 and the closing one at 8, so the
// element's text is the one character at 7.
std::vector<DocumentTag> DocumentTags(std::string_view text) {
  static constexpr std::string_view kOpen = "<![CDATA[", kClose = "]]>";
  std::vector<DocumentTag> tags;
  // Set once no "]]>" is left. No later section could close either, so the search is not repeated
  // and the scan stays linear.
  bool sectionsEnded = false;
  for (size_t at = text.find('<'); at != std::string_view::npos;) {
    if (!sectionsEnded && text.compare(at, kOpen.size(), kOpen) == 0) {
      const size_t close = text.find(kClose, at + kOpen.size());
      if (close != std::string_view::npos) {
        at = text.find('<', close + kClose.size());
        continue;
      }
      sectionsEnded = true;
    }
    const size_t stop = text.find_first_of("<>", at + 1);
    if (stop == std::string_view::npos) break;
    // The earlier "<" is dropped as stray text: "<a <b>" gives only the tag "b".
    if (text[stop] == '<') {
      at = stop;
      continue;
    }
    const bool closing = at + 1 < stop && text[at + 1] == '/';
    const size_t nameStart = at + (closing ? 2 : 1);
    tags.push_back({at, stop + 1, closing, text.substr(nameStart, stop - nameStart)});
    at = text.find('<', stop + 1);
  }
  return tags;
}

// A decimal number as the filters read one: leading white space and a sign,
// digits up to the first other character (none: 0), beyond 64 bits the
// nearest. Returns the position after it.
size_t ReadNumber(std::string_view text, size_t at, int64_t& number) {
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  uint64_t magnitude = 0;
  // Past (UINT64_MAX - 9) / 10 another digit might overflow, so the magnitude sticks at UINT64_MAX
  // while the remaining digits are still consumed.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    magnitude = magnitude > (UINT64_MAX - 9) / 10 ? UINT64_MAX : magnitude * 10 + static_cast<uint64_t>(text[at] - '0');
  // The negative side reaches one further than the positive one.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  magnitude = std::min(magnitude, limit);
  // The magnitude of INT64_MIN does not fit in int64_t, so that value is given directly instead of
  // by negation.
  number = negative ? (magnitude == limit ? INT64_MIN : -static_cast<int64_t>(magnitude)) : static_cast<int64_t>(magnitude);
  return at;
}

// The text of an element without a CDATA wrapper at its start.
std::string_view Unwrapped(std::string_view text) {
  static constexpr std::string_view kOpen = "<![CDATA[", kClose = "]]>";
  // Only a wrapper at the very start is removed, along with anything after its "]]>"; an unclosed
  // one leaves the text as it is.
  if (text.substr(0, kOpen.size()) != kOpen) return text;
  const size_t close = text.find(kClose, kOpen.size());
  return close == std::string_view::npos ? text : text.substr(kOpen.size(), close - kOpen.size());
}

// The items of a value block: <rdf:_1>, <rdf:_2>, ... up to the first
// number missing, each "<map key>,<integer>"; an item without a comma is
// skipped. Searching goes on from the item before, so the block is read
// once.
void ReadItems(std::string_view block, DocumentValue& value) {
  // Moves forward only, so an item placed before its predecessor in the text is not found and ends
  // the reading.
  size_t from = 0;
  for (int n = 1;; ++n) {
    const std::string name = "rdf:_" + std::to_string(n);
    const size_t open = block.find("<" + name + ">", from);
    if (open == std::string_view::npos) return;
    // The 2 stands for the "<" and ">" around the name.
    const size_t start = open + name.size() + 2;
    const size_t close = block.find("</" + name + ">", start);
    if (close == std::string_view::npos) return;
    const std::string_view item = block.substr(start, close - start);
    from = close;
    const size_t comma = item.find(',');
    if (comma == std::string_view::npos) continue;
    int64_t mapKey = 0, number = 0;
    // "3,250" becomes the pair 3 and 250. The key is read from the part before the comma, so an
    // empty key gives 0.
    ReadNumber(item.substr(0, comma), 0, mapKey);
    ReadNumber(item, comma + 1, number);
    value.items.emplace_back(mapKey, number);
  }
}

}  // namespace

std::vector<DocumentValue> SettingsDocumentValues(const std::string& text) {
  const std::vector<DocumentTag> tags = DocumentTags(text);
  // Every closing tag of a name, in document order.
  std::map<std::string_view, std::vector<size_t>> closings;
  for (const DocumentTag& tag : tags)
    if (tag.closing) closings[tag.name].push_back(tag.at);
  std::vector<DocumentValue> values;
  // The first element of a name wins. The insertion comes last in the condition below, so header
  // elements never enter the set.
  std::set<std::string_view> seen;
  // A document whose elements overlap could make the items be read again
  // and again; beyond a few times the document's length they are not read.
  size_t budget = 4 * text.size() + 4096;
  for (const DocumentTag& tag : tags) {
    if (tag.closing || tag.name.substr(0, 4) != "zps:") continue;
    const std::string_view name = tag.name.substr(4);
    if (name.empty() || tvsdk::IsSettingsHeaderElement(name) || !seen.insert(tag.name).second) continue;
    auto closing = closings.find(tag.name);
    if (closing == closings.end()) continue;
    // The closing positions are in ascending order, so a binary search finds the first one at or
    // after the end of the opening tag.
    auto after = std::lower_bound(closing->second.begin(), closing->second.end(), tag.end);
    if (after == closing->second.end()) continue;  // no element
    DocumentValue value;
    value.element = std::string(name);
    int32_t key = 0;
    const bool block = name.substr(0, 3) == "VM_";
    if (tvsdk::SettingsElementKey(name, key)) value.key = key;
    const std::string_view inside = std::string_view(text).substr(tag.end, *after - tag.end);
    // An element over the budget is still listed, but with no items.
    if (inside.size() <= budget) {
      budget -= inside.size();
      if (block) {
        ReadItems(inside, value);
      } else {
        int64_t number = 0;
        ReadNumber(Unwrapped(inside), 0, number);
        // A plain element has no map key, and -1 takes its place.
        value.items.emplace_back(-1, number);
      }
    }
    values.push_back(std::move(value));
  }
  return values;
}

// Elements listed without items count as well.
bool SettingsDocumentHoldsValues(const std::string& text) { return !SettingsDocumentValues(text).empty(); }

// Takes the first match in the raw text, CDATA sections included, and returns "" when either tag
// is missing. Entities are not decoded.
std::string SettingsDocumentField(const std::string& text, const std::string& tag) {
  const std::string open = "<zps:" + tag + ">";
  const std::string close = "</zps:" + tag + ">";
  const size_t at = text.find(open);
  if (at == std::string::npos) return "";
  const size_t from = at + open.size();
  const size_t end = text.find(close, from);
  if (end == std::string::npos) return "";
  std::string value = text.substr(from, end - from);
  const std::string cdataOpen = "<![CDATA[", cdataClose = "]]>";
  // Unwrapped only when the wrapper spans the whole value: "<![CDATA[Soft]]>" has 16 characters,
  // and 16 - 9 - 3 leaves the 4 of "Soft".
  if (value.compare(0, cdataOpen.size(), cdataOpen) == 0 && value.size() >= cdataOpen.size() + cdataClose.size() &&
      value.compare(value.size() - cdataClose.size(), cdataClose.size(), cdataClose) == 0)
    value = value.substr(cdataOpen.size(), value.size() - cdataOpen.size() - cdataClose.size());
  return value;
}

SettingsDocument ReadSettingsDocument(const std::string& path) {
  CheckRegularFile(path, kExitInput, "a settings document");
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    throw HostFailure(kExitInput, "cannot read the settings file '" + path + "': no such file");
  // The size is checked before reading, so a huge file is never loaded into memory.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxDocumentBytes)
    throw HostFailure(kExitInput, "'" + path + "' is not a settings document (a preset file)");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) throw HostFailure(kExitInput, "cannot read the settings file '" + path + "'");
  SettingsDocument d;
  d.path = path;
  d.text = bytes.str();
  if (!LooksLikeSettingsDocument(d.text))
    throw HostFailure(kExitInput, "'" + path + "' is not a settings document (a preset file)");
  if (!SettingsDocumentHoldsValues(d.text))
    throw HostFailure(kExitInput, "the settings document '" + path + "' holds no settings values");
  // Missing fields become "". SavedPresets() relies on this to skip documents without a name.
  d.name = SettingsDocumentField(d.text, "Name");
  d.group = SettingsDocumentField(d.text, "Group");
  d.description = SettingsDocumentField(d.text, "Description");
  return d;
}

std::vector<SettingsDocument> BuiltInPresets(const Plugin& plugin) {
  std::vector<SettingsDocument> presets;
  const fs::path folder = fs::path(plugin.bundlePath()) / "Contents" / "Resources" / "Presets";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return presets;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".xml" && entry.is_regular_file(ec)) files.push_back(entry.path());
  // Directory order is unspecified; sorting makes the list the same on every run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    try {
      presets.push_back(ReadSettingsDocument(file.string()));
    } catch (const HostFailure&) {
      // Not a settings document: not a preset.
    }
  }
  return presets;
}

SettingsDocument FindBuiltInPreset(const Plugin& plugin, const std::string& name) {
  std::vector<SettingsDocument> presets = BuiltInPresets(plugin);
  // The first match in path order is returned even when several presets share the name, unlike
  // FindPreset(), which throws then.
  for (SettingsDocument& preset : presets)
    if (Lower(preset.name) == Lower(name)) return preset;
  if (presets.empty())
    throw HostFailure(kExitUsage, "the plug-in '" + plugin.name() + "' has no built-in presets");
  std::vector<std::string> names;
  for (const SettingsDocument& preset : presets) names.push_back(preset.name);
  throw HostFailure(kExitUsage, "the plug-in '" + plugin.name() + "' has no built-in preset '" + name + "'" +
                                    DidYouMean(name, names) + " (see plughost presets " + plugin.name() + ")");
}

std::string FilterSettingsFolder(const Plugin& plugin) {
  const Plugin::ProductNames names = plugin.productNames();
  // Each name has to be a single path component, so that it cannot lead out of the data folder or
  // add levels to it.
  auto plain = [](const std::string& n) { return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos; };
  if (!plain(names.settingsName) || !plain(names.version)) return "";
  const char* data = g_get_user_data_dir();
  // A relative data folder would depend on the current directory, so it counts as none.
  if (!data || data[0] != '/') return "";
  return (fs::path(data) / "Tarvello" / names.settingsName / names.version / "Settings").string();
}

Descriptor SettingsDescriptor(const SettingsDocument& document) {
  Descriptor d;
  // The descriptor carries the document's bytes unchanged, with no terminating zero added.
  d.put(kSettingsDocumentKey, RawData{std::vector<uint8_t>(document.text.begin(), document.text.end())});
  return d;
}

}  // namespace plughost
