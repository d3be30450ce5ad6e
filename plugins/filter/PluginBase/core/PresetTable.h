// Built-in presets written as one table of (key, value) entries: an entry
// with a key appends that parameter's value to the preset being collected,
// an entry with the key 0 ends the preset and holds its identifier. Each
// product keeps its own table and texts; AddTablePresets turns them into the
// application's built-in presets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CApplicationSettings;

struct PresetTableEntry {
  long key;       // 0: the preset ends here
  int32_t value;  // the parameter's value, or the ended preset's identifier
};

// Name and description of one preset of a table.
struct PresetTableTexts {
  std::wstring name;
  std::wstring description;
};

// What a preset holds of the parameters its entries do not list.
enum class UnlistedPresetValues {
  kLeftOut,   // nothing: applying it leaves them as they are
  kDefaults,  // every other level-2 parameter but the preset identifier, at its default
};

// Appends the first `count` presets of `table` to the application's presets,
// built-in and in `group`, the n-th (from 0) named by texts(n). With
// kDefaults the defaults come from the session's current values and the
// parameter `presetIdKey` is never added.
void AddTablePresets(CApplicationSettings* application, std::span<const PresetTableEntry> table, size_t count,
                     const wchar_t* group, const std::function<PresetTableTexts(size_t)>& texts,
                     UnlistedPresetValues unlisted, long presetIdKey);

TARVELLO_NS_END
