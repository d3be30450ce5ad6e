// A filter's parameter table: every value of its settings as its dialog
// names and shows it, read from the bundle (Contents/Resources/
// Parameters.ini, written from the product's own table when the bundle is
// built) without loading the plug-in. The host tells a filter's settings
// documents from another filter's with it and shows their values by name.
//
// A key file: group [Parameters] (Version=1, Product, PresetIdentifierKey,
// BuiltInPresetsGroup, UngroupedPresetsGroup), then one group per value in
// table order, [Value <key>] with the key as settings documents write it
// (the decimal of its 32 bits, signed): Name, Level (0 the preset choice and
// other run values, 1 a group of the dialog, 2 a parameter), Parent (the
// group's key), Format, Minimum, Maximum, Default, Step, Mapped, ScriptingName and
// Choices (the texts of a choice, in order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

class Plugin;

// How the dialog shows a value's number (the framework's display formats).
enum class ParameterFormat : int { Plain = 0, Percent = 1, Signed = 2, SignedPercent = 3, Choice = 4 };

struct FilterParameter {
  int32_t key = 0;
  std::string name;
  std::string toolTip;      // the text the dialog shows over the control
  std::string description;  // the longest form of the name
  int level = -1;
  int32_t parent = -1;
  ParameterFormat format = ParameterFormat::Plain;
  int32_t minimum = 0, maximum = 0, defaultValue = 0;
  int32_t step = 1;  // older recordings store the value times the step
  bool mapped = false;
  std::string scriptingName;
  std::vector<std::string> choices;
};

class FilterParameters {
 public:
  // Whether the bundle has a table; without one the host cannot tell the
  // filter's settings from another's, and shows values by key.
  bool known() const { return known_; }
  const std::string& product() const { return product_; }
  const std::vector<FilterParameter>& values() const { return values_; }
  const FilterParameter* find(int32_t key) const;
  const FilterParameter* findByScriptingName(const std::string& name) const;
  // The key of the value that holds the identifier of the preset last
  // applied ('stvS'); 0 when the table names none.
  int32_t presetIdentifierKey() const { return presetIdentifierKey_; }
  // The group of the built-in presets and the one shown for a saved preset
  // without a group, as the dialog's preset lists name them.
  const std::string& builtInPresetsGroup() const { return builtInGroup_; }
  const std::string& ungroupedPresetsGroup() const { return ungroupedGroup_; }

  // The bundle's table; an empty one (known() false) when it has none or
  // the file is no table this host reads.
  static FilterParameters Of(const Plugin& plugin);
  // The table in a key file's text (tests).
  static FilterParameters Parse(const std::string& text);

 private:
  bool known_ = false;
  std::string product_, builtInGroup_ = "Generic Presets", ungroupedGroup_ = "Custom Presets";
  int32_t presetIdentifierKey_ = 0;
  std::vector<FilterParameter> values_;
};

// Whether the dialog shows the value as a switch: no choice, and a range of
// 0..1.
bool IsSwitch(const FilterParameter& parameter);

// The value as the filter's dialog shows it: the chosen text of a choice,
// "On" or "Off" for a switch, otherwise the number, with "+" before a
// positive one of a signed format and "%" after a percentage. The value is
// first clamped into the parameter's range, as the filter reads it.
std::string ParameterValueText(const FilterParameter& parameter, int64_t value);

}  // namespace plughost
