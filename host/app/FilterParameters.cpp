/*
 * Builds a filter's parameter table from the key file in its bundle and formats values with it. Of
 * reads the file and hands the text to Parse, which returns a table with known() false when the
 * text is too large, is no key file or has another version. Once the version is accepted, a
 * missing or malformed field takes a default instead of failing the table. The pointers that the
 * lookups return lead into the table and last no longer than it does.
 */
#include "FilterParameters.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "PluginRegistry.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTableGroup = "Parameters";
constexpr int kVersion = 1;
constexpr const char* kValuePrefix = "Value ";
// A table holds a few hundred values at most; anything much larger is none.
constexpr gsize kMaxTableBytes = 1u << 20;

std::string Text(GKeyFile* kf, const char* group, const char* key) {
  gchar* v = g_key_file_get_string(kf, group, key, nullptr);
  std::string s = v ? v : "";
  g_free(v);
  return s;
}

int64_t Number(GKeyFile* kf, const char* group, const char* key, int64_t otherwise) {
  GError* err = nullptr;
  const gint64 v = g_key_file_get_int64(kf, group, key, &err);
  // GLib returns 0 for a missing or malformed number as well as for a real 0, so the error decides
  // which it was.
  if (err) {
    g_clear_error(&err);
    return otherwise;
  }
  return v;
}

// Values out of range stop at the limits: 3000000000 becomes 2147483647 instead of wrapping.
int32_t Int32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

const FilterParameter* FilterParameters::find(int32_t key) const {
  for (const FilterParameter& p : values_)
    if (p.key == key) return &p;
  return nullptr;
}

const FilterParameter* FilterParameters::findByScriptingName(const std::string& name) const {
  // Without this test an empty name would match the first parameter that has no scripting name.
  if (name.empty()) return nullptr;
  for (const FilterParameter& p : values_)
    if (p.scriptingName == name) return &p;
  return nullptr;
}

FilterParameters FilterParameters::Parse(const std::string& text) {
  FilterParameters table;
  GKeyFile* kf = g_key_file_new();
  // Frees the key file on every way out, early returns included.
  struct Free {
    GKeyFile* kf;
    ~Free() { g_key_file_free(kf); }
  } guard{kf};
  if (text.size() > kMaxTableBytes || !g_key_file_load_from_data(kf, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
    return table;
  if (Number(kf, kTableGroup, "Version", 0) != kVersion) return table;
  table.known_ = true;
  table.product_ = Text(kf, kTableGroup, "Product");
  table.presetIdentifierKey_ = Int32(Number(kf, kTableGroup, "PresetIdentifierKey", 0));
  if (std::string g = Text(kf, kTableGroup, "BuiltInPresetsGroup"); !g.empty()) table.builtInGroup_ = g;
  if (std::string g = Text(kf, kTableGroup, "UngroupedPresetsGroup"); !g.empty()) table.ungroupedGroup_ = g;
  gsize count = 0;
  gchar** groups = g_key_file_get_groups(kf, &count);
  for (gsize i = 0; i < count; ++i) {
    const std::string group = groups[i];
    if (group.rfind(kValuePrefix, 0) != 0) continue;
    char* end = nullptr;
    const long long key = std::strtoll(group.c_str() + std::char_traits<char>::length(kValuePrefix), &end, 10);
    // "Value -5" gives key -5, while "Value 12x" is skipped because the number does not end the
    // name. strtoll saturates on overflow, so such a key fails the range test.
    if (!end || *end || key < INT32_MIN || key > INT32_MAX) continue;
    const char* g = groups[i];
    FilterParameter p;
    p.key = static_cast<int32_t>(key);
    p.name = Text(kf, g, "Name");
    p.toolTip = Text(kf, g, "ToolTip");
    p.description = Text(kf, g, "Description");
    p.level = Int32(Number(kf, g, "Level", -1));
    p.parent = Int32(Number(kf, g, "Parent", -1));
    const int64_t format = Number(kf, g, "Format", 0);
    p.format = format >= 0 && format <= 4 ? static_cast<ParameterFormat>(format) : ParameterFormat::Plain;
    p.minimum = Int32(Number(kf, g, "Minimum", 0));
    p.maximum = Int32(Number(kf, g, "Maximum", 0));
    p.defaultValue = Int32(Number(kf, g, "Default", 0));
    p.step = Int32(Number(kf, g, "Step", 1));
    p.mapped = g_key_file_get_boolean(kf, g, "Mapped", nullptr);
    p.scriptingName = Text(kf, g, "ScriptingName");
    gsize n = 0;
    if (gchar** choices = g_key_file_get_string_list(kf, g, "Choices", &n, nullptr)) {
      for (gsize c = 0; c < n; ++c) p.choices.emplace_back(choices[c]);
      g_strfreev(choices);
    }
    // The first group with a key wins; "Value 5" and "Value 05" are separate groups with the same
    // key.
    if (!table.find(p.key)) table.values_.push_back(std::move(p));
  }
  g_strfreev(groups);
  return table;
}

FilterParameters FilterParameters::Of(const Plugin& plugin) {
  const fs::path path = fs::path(plugin.bundlePath()) / "Contents" / "Resources" / "Parameters.ini";
  std::error_code ec;
  // With an error code passed in, a check that fails counts as no table and does not throw.
  if (!fs::is_regular_file(path, ec)) return FilterParameters();
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return FilterParameters();
  const std::string text(contents, length);
  g_free(contents);
  return Parse(text);
}

bool IsSwitch(const FilterParameter& parameter) {
  return parameter.format != ParameterFormat::Choice && parameter.minimum == 0 && parameter.maximum == 1;
}

std::string ParameterValueText(const FilterParameter& parameter, int64_t value) {
  // Clamped as the filter reads it: to the maximum, then to the minimum.
  if (value > parameter.maximum) value = parameter.maximum;
  // The minimum is applied last and wins if the two limits are crossed.
  if (value < parameter.minimum) value = parameter.minimum;
  const ParameterFormat f = parameter.format;
  // A choice without a text (a separator of the menu) shows its number.
  if (f == ParameterFormat::Choice && value >= 0 && static_cast<size_t>(value) < parameter.choices.size() &&
      !parameter.choices[static_cast<size_t>(value)].empty())
    return parameter.choices[static_cast<size_t>(value)];
  // After the clamp a switch holds 0 or 1, so a stored 7 reads On.
  if (IsSwitch(parameter)) return value ? "On" : "Off";
  // With SignedPercent, 25 becomes +25%, 0 becomes 0% and -25 becomes -25%.
  std::string text = std::to_string(value);
  if ((f == ParameterFormat::Signed || f == ParameterFormat::SignedPercent) && value > 0) text = "+" + text;
  if (f == ParameterFormat::Percent || f == ParameterFormat::SignedPercent) text += "%";
  return text;
}

}  // namespace plughost
