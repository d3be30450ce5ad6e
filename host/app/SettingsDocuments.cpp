#include "SettingsDocuments.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "DidYouMean.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "LetterCase.h"
#include "PluginRegistry.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

// Documents are small; anything much larger is not one.
constexpr std::uintmax_t kMaxDocumentBytes = 4u << 20;

bool LooksLikeSettingsDocument(const std::string& text) {
  return text.find("<rdf:RDF") != std::string::npos && text.find("<zps:") != std::string::npos;
}

}  // namespace

bool SettingsDocumentHoldsValues(const std::string& text) {
  static const std::set<std::string> kNoValue = {"ID", "Name", "Group", "Description", "PresetLocation"};
  // One pass: the first opening tag of every name, then whether a closing
  // tag of that name follows it.
  std::map<std::string, size_t> firstOpening;
  std::vector<std::pair<std::string, size_t>> closings;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const size_t stop = text.find_first_of("<>", at + 1);
    if (stop == std::string::npos) break;
    if (text[stop] == '<') continue;
    const bool closing = text.compare(at + 1, 1, "/") == 0;
    const size_t nameStart = at + (closing ? 2 : 1);
    if (text.compare(nameStart, 4, "zps:") != 0) continue;
    std::string name = text.substr(nameStart + 4, stop - nameStart - 4);
    if (name.empty() || kNoValue.count(name)) continue;
    if (closing)
      closings.emplace_back(std::move(name), at);
    else
      firstOpening.emplace(std::move(name), at);
  }
  for (const auto& [name, at] : closings) {
    auto opening = firstOpening.find(name);
    if (opening != firstOpening.end() && opening->second < at) return true;
  }
  return false;
}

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
  auto plain = [](const std::string& n) { return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos; };
  if (!plain(names.settingsName) || !plain(names.version)) return "";
  const char* data = g_get_user_data_dir();
  if (!data || data[0] != '/') return "";
  return (fs::path(data) / "Tarvello" / names.settingsName / names.version / "Settings").string();
}

Descriptor SettingsDescriptor(const SettingsDocument& document) {
  Descriptor d;
  d.put(kSettingsDocumentKey, RawData{std::vector<uint8_t>(document.text.begin(), document.text.end())});
  return d;
}

}  // namespace plughost
