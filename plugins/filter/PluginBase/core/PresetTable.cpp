/*
 * Walks the table once, gathering keyed entries in one list until an entry with key 0 turns them
 * into a preset, then empties that list for the next.
 */
#include "core/PresetTable.h"

#include <vector>

#include "core/ApplicationSettings.h"
#include "core/Preset.h"
#include "core/Session.h"
#include "core/Value.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

void AddTablePresets(CApplicationSettings* application, std::span<const PresetTableEntry> table, size_t count,
                     const wchar_t* group, const std::function<PresetTableTexts(size_t)>& texts,
                     UnlistedPresetValues unlisted, long presetIdKey) {
  if (application == nullptr) return;
  CValueList* current = application->GetSession()->GetCurrent();
  std::vector<CPreset>* presets = application->GetPresets();
  CValueDataList values;
  size_t built = 0;
  for (const PresetTableEntry& entry : table) {
    // Tested before the entry is used, so a count of 0 adds nothing. Keyed entries with no closing
    // entry after them are dropped.
    if (built == count) break;
    if (entry.key != 0) {
      values.Add(CValueData(entry.key, entry.value));
      continue;
    }
    if (unlisted == UnlistedPresetValues::kDefaults) {
      for (CValue& value : current->GetValues()) {
        const long key = value.GetValueKey();
        // The lookup in values lets a listed value win over the default.
        if (value.GetValueLevel() != 2 || key == presetIdKey || values.GetByKey(key)) continue;
        values.Add(CValueData(key, value.GetDefaultValue()));
      }
    }
    const PresetTableTexts text = texts(built);
    CPreset preset(application, text.name.c_str(), group, text.description.c_str(), &values);
    preset.SetPredefined(true);
    preset.SetId(static_cast<long>(entry.value));
    presets->push_back(preset);
    // Otherwise the next preset would start with this one's values.
    values.GetValues().clear();
    ++built;
  }
}

TARVELLO_NS_END
