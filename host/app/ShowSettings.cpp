#include "ShowSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "ActionFile.h"
#include "ForeignSettings.h"
#include "FourCC.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "PluginRegistry.h"
#include "SavedPresets.h"
#include "SettingsDocuments.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

using Items = std::vector<std::pair<int64_t, int64_t>>;

// A label without the colon and the spaces around it.
std::string Trimmed(std::string name) {
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  return name;
}

// A value's name as the dialog labels it.
std::string ShownName(const FilterParameter& p) {
  const std::string name = Trimmed(p.name);
  return name.empty() ? FourCCName(static_cast<uint32_t>(p.key)) : name;
}

// The name of a value whose label another value of its group shares (the
// dialog sets them apart by captions of its own): its tool tip or its
// description, the first that says more than the label.
std::string DistinctName(const FilterParameter& p) {
  const std::string name = ShownName(p);
  for (const std::string* longer : {&p.toolTip, &p.description})
    if (const std::string t = Trimmed(*longer); !t.empty() && t != name) return t;
  return name + " (" + FourCCName(static_cast<uint32_t>(p.key)) + ")";
}

std::string ItemsText(const Items& items) {
  std::string text;
  for (const auto& [mapKey, number] : items)
    text += (text.empty() ? "" : ", ") + std::to_string(mapKey) + "," + std::to_string(number);
  return text;
}

// What the filter takes of a value's items: the last item's integer, or for
// a value with several entries (mapped) each entry.
std::string ValueText(const FilterParameter& p, const Items& items) {
  if (!p.mapped || items.size() == 1) return ParameterValueText(p, items.back().second);
  std::map<int64_t, int64_t> entries;
  for (const auto& [mapKey, number] : items) entries[mapKey] = number;
  std::string text;
  for (const auto& [mapKey, number] : entries)
    text += (text.empty() ? "" : ", ") + (mapKey == -1 ? std::string("current") : std::to_string(mapKey)) + ": " +
            ParameterValueText(p, number);
  return text;
}

// The values a document and the descriptor entries beside it give the
// filter, by key, as the filter reads them (an older element first, a value
// block over it, then the descriptor's entries), and the ones it does not
// have, described.
struct FilterValues {
  std::map<int32_t, Items> byKey;
  std::vector<std::string> others;
};

FilterValues ValuesFor(const std::string& text, const Descriptor& overrides, const FilterParameters& table) {
  FilterValues shown;
  std::map<int32_t, Items> blocks, keyed, named;
  for (const DocumentValue& v : SettingsDocumentValues(text)) {
    const FilterParameter* p = v.key ? table.find(*v.key) : table.findByScriptingName(v.element);
    if (!p) {
      const std::string name = v.key ? FourCCName(static_cast<uint32_t>(*v.key)) : "<" + v.element + ">";
      shown.others.push_back(name + " = " + ItemsText(v.items));
      continue;
    }
    if (v.items.empty()) continue;
    const bool block = v.element.compare(0, 3, "VM_") == 0;
    std::map<int32_t, Items>& into = block ? blocks : v.key ? keyed : named;
    into.emplace(p->key, v.items);
  }
  for (auto* source : {&named, &keyed, &blocks})
    for (auto& [key, items] : *source) shown.byKey[key] = items;
  for (size_t i = 0; i < overrides.size(); ++i) {
    const HostKeyID key = overrides.keyAt(i);
    if (key == kSettingsDocumentKey) continue;
    const Value& value = overrides.valueAt(i);
    const FilterParameter* p = table.find(static_cast<int32_t>(key));
    const int64_t step = p && p->step != 0 ? p->step : 1;
    std::optional<int64_t> number;
    if (const int32_t* n = std::get_if<int32_t>(&value)) number = *n / step;
    else if (const bool* b = std::get_if<bool>(&value)) number = *b ? 1 : 0;
    else if (const UnitFloat* u = std::get_if<UnitFloat>(&value); u && !std::isnan(u->value))
      number = static_cast<int64_t>(std::clamp(u->value / static_cast<double>(step), -2147483648.0, 2147483647.0));
    if (p && number)
      shown.byKey[p->key] = {{-1, *number}};
    else
      shown.others.push_back(FourCCName(key) + " = " + DescribeValue(value));
  }
  return shown;
}

// The name and group of the preset whose identifier the settings carry,
// among the filter's presets; "" when none has it.
std::string PresetWithIdentifier(int64_t id, const std::vector<NamedPreset>& presets) {
  if (id == 0) return "";
  for (const NamedPreset& p : presets) {
    const std::string own = SettingsDocumentField(p.document.text, "ID");
    if (!own.empty() && std::strtoll(own.c_str(), nullptr, 10) == id) return p.document.name + " (" + p.group + ")";
  }
  return "";
}

// The presets of a filter, for naming the one a step's settings came from;
// the saved ones only when the plug-in can be loaded (their folder is its).
std::vector<NamedPreset> PresetsOf(Plugin& filter, const FilterParameters& table) {
  try {
    filter.load();
    return FilterPresets(filter, table);
  } catch (const HostFailure&) {
    return BuiltInNamedPresets(filter);
  }
}

// A document's name and group, or the preset its identifier names.
std::string NameLines(const std::string& text, const FilterParameters& table, const std::vector<NamedPreset>& presets,
                      const std::string& indent) {
  const std::string name = SettingsDocumentField(text, "Name");
  if (!name.empty()) {
    std::string lines = indent + "name: " + name + "\n";
    const std::string group = SettingsDocumentField(text, "Group");
    lines += indent + "group: " + (group.empty() ? table.ungroupedPresetsGroup() : group) + "\n";
    const std::string description = SettingsDocumentField(text, "Description");
    if (!description.empty()) lines += indent + "description: " + description + "\n";
    return lines;
  }
  const std::string id = SettingsDocumentField(text, "ID");
  const std::string preset = id.empty() ? "" : PresetWithIdentifier(std::strtoll(id.c_str(), nullptr, 10), presets);
  return preset.empty() ? "" : indent + "chosen preset: " + preset + "\n";
}

// The document's values by key, as stored.
std::string RawValues(const std::string& text, const std::string& indent) {
  std::string lines;
  for (const DocumentValue& v : SettingsDocumentValues(text))
    lines += indent + (v.key ? FourCCName(static_cast<uint32_t>(*v.key)) + " (" + v.element + ")" : "<" + v.element + ">") +
             ": " + ItemsText(v.items) + "\n";
  return lines;
}

// Whether the file is a preset file: named as one, or starting as a
// settings document does (an action file is a key file).
bool LooksLikeSettingsDocument(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  if (extension == ".xml" || extension == ".zps") return true;
  std::ifstream in(path, std::ios::binary);
  std::string start(64 * 1024, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<size_t>(in.gcount()));
  return start.find("<rdf:RDF") != std::string::npos && start.find("<zps:") != std::string::npos;
}

bool IsInside(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(path, ec);
  const fs::path dir = fs::weakly_canonical(folder, ec);
  auto f = file.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++f)
    if (f == file.end() || *f != *d) return false;
  return true;
}

int ShowPreset(const Options& o, const PluginRegistry& plugins, const std::string& path) {
  const SettingsDocument document = ReadSettingsDocument(path);
  if (o.raw) {
    std::printf("%s:\n", path.c_str());
    for (const char* field : {"Name", "Group", "Description"})
      std::printf("  %s: %s\n", field, SettingsDocumentField(document.text, field).c_str());
    std::fputs(RawValues(document.text, "  ").c_str(), stdout);
    return kExitOk;
  }
  Plugin* filter = nullptr;
  std::string alsoOf;
  if (o.arguments.size() == 2) {
    filter = plugins.find(o.arguments[1]);
    if (!filter) throw HostFailure(kExitPluginLoad, "no plug-in named '" + o.arguments[1] + "' was found (see plughost list)");
  } else {
    std::vector<Plugin*> owners = FiltersOwningSettings(SettingsDocumentValues(document.text), plugins);
    // A built-in preset is its bundle's, whoever else shares its keys.
    for (size_t i = 0; i < owners.size(); ++i)
      if (IsInside(path, owners[i]->bundlePath())) std::rotate(owners.begin(), owners.begin() + i, owners.begin() + i + 1);
    if (!owners.empty()) filter = owners.front();
    for (size_t i = 1; i < owners.size(); ++i) alsoOf += (alsoOf.empty() ? "" : ", ") + owners[i]->name();
  }
  const FilterParameters table = filter ? FilterParameters::Of(*filter) : FilterParameters();
  if (!filter || !table.known()) {
    std::printf("%s: the settings of no installed filter; its values by key:\n", path.c_str());
    std::fputs(RawValues(document.text, "  ").c_str(), stdout);
    return kExitOk;
  }
  std::printf("%s: %s of %s%s\n", path.c_str(), document.name.empty() ? "settings" : "a preset",
              filter->name().c_str(),
              alsoOf.empty() ? "" : (" (also " + alsoOf + "'s: plughost show FILE PLUGIN shows them as another's)").c_str());
  std::fputs(NameLines(document.text, table, PresetsOf(*filter, table), "  ").c_str(), stdout);
  std::fputs(DescribeSettingsValues(document.text, Descriptor(), table, "  ").c_str(), stdout);
  return kExitOk;
}

int ShowAction(const Options& o, const PluginRegistry& plugins, const std::string& path) {
  const ActionFile a = ReadActionFile(path);
  for (size_t i = 0; i < a.steps.size(); ++i) {
    const ActionStep& s = a.steps[i];
    std::printf("step %zu: %s (event %s)%s\n", i + 1, s.plugin.c_str(), s.event.empty() ? "-" : s.event.c_str(),
                s.dialog ? ", with dialog" : "");
    if (!s.settings) {
      std::printf("  no settings: replays the filter's last-used settings\n");
      continue;
    }
    Plugin* filter = s.event.empty() ? nullptr : plugins.findByEvent(s.event);
    if (!filter && !s.plugin.empty()) filter = plugins.find(s.plugin);
    const FilterParameters table = filter ? FilterParameters::Of(*filter) : FilterParameters();
    if (o.raw || !table.known()) {
      if (!o.raw) std::printf("  (%s is not installed with its parameter table: the entries as stored)\n", s.plugin.c_str());
      std::fputs(s.settings->describe("  ").c_str(), stdout);
      continue;
    }
    const RawData* raw = s.settings->get<RawData>(kSettingsDocumentKey);
    const std::string text = raw ? std::string(raw->bytes.begin(), raw->bytes.end()) : std::string();
    std::fputs(NameLines(text, table, PresetsOf(*filter, table), "  ").c_str(), stdout);
    std::fputs(DescribeSettingsValues(text, *s.settings, table, "  ").c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace

std::string DescribeSettingsValues(const std::string& text, const Descriptor& overrides,
                                   const FilterParameters& table, const std::string& indent) {
  const FilterValues values = ValuesFor(text, overrides, table);
  auto present = [&](const FilterParameter& p) { return values.byKey.count(p.key) > 0; };
  std::map<int32_t, const FilterParameter*> groups;
  for (const FilterParameter& p : table.values())
    if (p.level == 1) groups[p.key] = &p;
  // Names that two values of one group share (the dialog sets them apart
  // by captions of its own): such values go by their tool tips.
  std::map<std::pair<int32_t, std::string>, int> named;
  for (const FilterParameter& p : table.values()) ++named[{p.parent, ShownName(p)}];
  auto line = [&](const FilterParameter& p, const std::string& in) {
    const bool shared = named[{p.parent, ShownName(p)}] > 1;
    return in + (shared ? DistinctName(p) : ShownName(p)) + ": " + ValueText(p, values.byKey.at(p.key)) + "\n";
  };
  std::string lines;
  // Values outside the dialog's groups first (the preset choice is the
  // document's identifier, shown with its name).
  for (const FilterParameter& p : table.values())
    if (p.level != 1 && !groups.count(p.parent) && p.key != table.presetIdentifierKey() && present(p))
      lines += line(p, indent);
  for (const FilterParameter& group : table.values()) {
    if (group.level != 1) continue;
    std::string members;
    for (const FilterParameter& p : table.values())
      if (p.level != 1 && p.parent == group.key && present(p)) members += line(p, indent + "  ");
    if (members.empty() && !present(group)) continue;
    lines += indent + ShownName(group);
    if (present(group) && IsSwitch(group)) lines += ": " + ValueText(group, values.byKey.at(group.key));
    lines += "\n" + members;
  }
  if (!values.others.empty()) {
    lines += indent + "not " + (table.product().empty() ? std::string("the filter") : table.product()) +
             "'s, left alone by it:\n";
    for (const std::string& other : values.others) lines += indent + "  " + other + "\n";
  }
  return lines;
}

int ShowSettings(const Options& o, const PluginRegistry& plugins) {
  if (o.arguments.empty() || o.arguments.size() > 2) UsageError("show needs ACTION, or PRESET [PLUGIN]", "show");
  const std::string& path = o.arguments[0];
  const bool document = LooksLikeSettingsDocument(path);
  if (!document && o.arguments.size() == 2) UsageError("a PLUGIN is named only for a preset file", "show");
  return document ? ShowPreset(o, plugins, path) : ShowAction(o, plugins, path);
}

}  // namespace plughost
