/*
 * SettingsOwnership.h - whose settings a settings document holds (C++ only;
 * not part of HostSDK.h).
 *
 * A settings document (a preset file, the last-used document, the text a
 * filter records as 'pdRw') names its values by key ("VM_<key>" blocks,
 * "V_<key>" elements of older documents) or, in the oldest form, by a
 * value's scripting name. Filters that share a framework share some keys,
 * so a document of one filter gives values to another, which then runs
 * with settings nobody chose. Host and filters refuse such a document by
 * one rule:
 *
 *   The document's parameter values are its values less those the filter
 *   declares at another level than a parameter's (2): the preset choice,
 *   group headings, run flags. A value the filter does not declare counts
 *   as a parameter of another filter. The document is the filter's own
 *   when the filter declares at least one of its parameter values, and at
 *   least half of them.
 *
 * A filter's own older documents stay its own: values a newer version
 * added are simply missing, and the few it retired count against it.
 * Each side lists the document's value elements its own way (each value
 * once) and classifies them against the filter's declarations.
 */
#ifndef TVSDK_SETTINGS_OWNERSHIP_H
#define TVSDK_SETTINGS_OWNERSHIP_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tvsdk {

/* The level at which the filters declare their adjustable parameters. */
constexpr int kSettingsParameterLevel = 2;

/* What one value of a document is to a filter. */
enum class SettingsValueClass {
  Parameter,  /* the filter declares it as a parameter */
  Other,      /* the filter declares it at another level: left out */
  Unknown,    /* the filter does not declare it */
};

/* The class of a value the filter declares at level (declared), or does
 * not declare (!declared). */
constexpr SettingsValueClass ClassifySettingsValue(bool declared, int level) {
  if (!declared) return SettingsValueClass::Unknown;
  return level == kSettingsParameterLevel ? SettingsValueClass::Parameter : SettingsValueClass::Other;
}

/* The count of a document's values against one filter. */
struct SettingsOwnership {
  size_t own = 0;        /* parameter values the filter declares */
  size_t parameters = 0; /* parameter values: the filter's and unknown ones */

  void Add(SettingsValueClass value) {
    if (value == SettingsValueClass::Other) return;
    ++parameters;
    if (value == SettingsValueClass::Parameter) ++own;
  }
  bool BelongsToFilter() const { return own > 0 && own * 2 >= parameters; }
};

/* The key of a value element named "VM_<key>" or "V_<key>" (the decimal of
 * the key's low 32 bits, signed, as the writers put it); false for any
 * other name, which is a scripting name. */
template <class Char>
bool SettingsElementKey(std::basic_string_view<Char> name, int32_t& key) {
  size_t at = 0;
  if (name.size() > 3 && name[0] == Char('V') && name[1] == Char('M') && name[2] == Char('_'))
    at = 3;
  else if (name.size() > 2 && name[0] == Char('V') && name[1] == Char('_'))
    at = 2;
  else
    return false;
  bool negative = false;
  if (name[at] == Char('-')) {
    negative = true;
    ++at;
  }
  if (at >= name.size() || name.size() - at > 10) return false;
  // Only the form the writers make: no sign before 0, no leading zeros.
  if (name[at] == Char('0') && (negative || at + 1 < name.size())) return false;
  int64_t value = 0;
  for (; at < name.size(); ++at) {
    if (name[at] < Char('0') || name[at] > Char('9')) return false;
    value = value * 10 + (name[at] - Char('0'));
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  key = static_cast<int32_t>(value);
  return true;
}

/* The names of a document's elements that hold no value: its identifier,
 * texts and (in a preferences document) the preset location. */
template <class Char>
bool IsSettingsHeaderElement(std::basic_string_view<Char> name) {
  static constexpr const char* kHeaders[] = {"ID", "Name", "Group", "Description", "PresetLocation"};
  for (const char* header : kHeaders) {
    size_t i = 0;
    while (header[i] && i < name.size() && name[i] == Char(header[i])) ++i;
    if (!header[i] && i == name.size()) return true;
  }
  return false;
}

}  // namespace tvsdk

#endif
