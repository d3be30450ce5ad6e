/*
 * Decides whose parameters a set of settings values names, and stops a run whose settings belong
 * elsewhere. Both checks parse or walk the settings first, measure them against the filter's
 * parameter table, and throw HostFailure if the measure fails. CheckStepSettings hands an embedded
 * settings document on to RefuseOtherFiltersSettings, which ranks the installed filters to name
 * the owner in its message. Nothing here changes the settings or the plug-ins.
 */
#include "ForeignSettings.h"

#include <algorithm>
#include <set>
#include <utility>

#include "FourCC.h"
#include "HostFailure.h"
#include "PluginRegistry.h"

namespace plughost {

namespace {

// "11 of its 37 values are Kestrix's", for the message of a refusal.
std::string Share(const tvsdk::SettingsOwnership& o, const std::string& filter) {
  if (o.own == 0) return "none of its " + std::to_string(o.parameters) + " values is " + filter + "'s";
  return "only " + std::to_string(o.own) + " of its " + std::to_string(o.parameters) + " values " +
         (o.own == 1 ? "is " : "are ") + filter + "'s";
}

}  // namespace

tvsdk::SettingsOwnership MeasureSettingsOwnership(const std::vector<DocumentValue>& values,
                                                  const FilterParameters& table) {
  // Three sets keep the kinds of identity apart. A block and a scripting name that resolve to the
  // same parameter both insert p->key, so the pair adds one to the measure, not two.
  tvsdk::SettingsOwnership ownership;
  // Each value once: a declared one by its key (a block, an older element of
  // the same key and its scripting name are one value), another by its key
  // or its element's name.
  std::set<int32_t> declared, unknownKeys;
  std::set<std::string> unknownNames;
  for (const DocumentValue& v : values) {
    // A value that has a key is looked up by that key alone; its element name is tried only when
    // there is no key.
    const FilterParameter* p = v.key ? table.find(*v.key) : table.findByScriptingName(v.element);
    if (p && v.items.empty()) continue;  // the filter reads no value from it
    const bool first = p ? declared.insert(p->key).second
                     : v.key ? unknownKeys.insert(*v.key).second
                             : unknownNames.insert(v.element).second;
    // An undeclared value has no level, so 0 is passed with the false flag. It is still added, so
    // foreign values weigh in the measure as well as the filter's own.
    if (first) ownership.Add(tvsdk::ClassifySettingsValue(p != nullptr, p ? p->level : 0));
  }
  return ownership;
}

std::vector<Plugin*> FiltersOwningSettings(const std::vector<DocumentValue>& values, const PluginRegistry& plugins) {
  std::vector<std::pair<double, Plugin*>> owners;
  for (const auto& p : plugins.plugins()) {
    if (p->manifest().kind != PluginKind::Filter) continue;
    const FilterParameters table = FilterParameters::Of(*p);
    if (!table.known()) continue;
    const tvsdk::SettingsOwnership o = MeasureSettingsOwnership(values, table);
    // The share is relative to the document's values, not to the size of the filter's table: 30
    // own values of 40 rank as 0.75, ahead of 11 of 37 at about 0.30.
    if (o.BelongsToFilter()) owners.emplace_back(static_cast<double>(o.own) / static_cast<double>(o.parameters), p.get());
  }
  // The sort is stable, so filters with equal shares keep the registry's order and the message
  // names the same one each time.
  std::stable_sort(owners.begin(), owners.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Plugin*> filters;
  for (const auto& [share, p] : owners) filters.push_back(p);
  return filters;
}

void RefuseOtherFiltersSettings(const std::string& text, const Plugin& filter, const PluginRegistry& plugins,
                                const std::string& what) {
  const FilterParameters table = FilterParameters::Of(filter);
  if (!table.known()) return;
  const std::vector<DocumentValue> values = SettingsDocumentValues(text);
  const tvsdk::SettingsOwnership ownership = MeasureSettingsOwnership(values, table);
  if (ownership.BelongsToFilter()) return;
  std::string owner;
  // The owners come sorted by share, so the first that is not this filter is the best match. If
  // there is none, owner stays empty and the message says "another filter".
  for (const Plugin* p : FiltersOwningSettings(values, plugins))
    if (p != &filter) {
      owner = p->name();
      break;
    }
  throw HostFailure(kExitInput, what + " holds " + (owner.empty() ? std::string("another filter") : owner) +
                                    "'s settings, not " + filter.name() + "'s (" + Share(ownership, filter.name()) +
                                    "); nothing was filtered");
}

void CheckStepSettings(const ActionStep& step, size_t index, const Plugin& filter, const PluginRegistry& plugins,
                       const std::string& actionPath) {
  if (!step.settings) return;
  const Descriptor& settings = *step.settings;
  // index counts from 0 and the message from 1, so index 0 is reported as [Step 1].
  const std::string where = "[Step " + std::to_string(index + 1) + "] of the action file '" + actionPath + "'";
  const FilterParameters table = FilterParameters::Of(filter);
  // The entries the filter takes its values from: the settings document,
  // and the older one-entry-per-value form (the output choice among them).
  bool holdsSettings = false;
  // One entry that counts is enough, so the loop stops there. Empty settings never enter it and
  // are refused below, even for a filter without a table.
  for (size_t i = 0; i < settings.size() && !holdsSettings; ++i) {
    const HostKeyID key = settings.keyAt(i);
    if (key == kSettingsDocumentKey) {
      // The key alone is not enough: the entry must hold raw data, the type the document is read
      // as further down.
      holdsSettings = settings.get<RawData>(key) != nullptr;
    } else if (!table.known()) {
      holdsSettings = true;  // its keys are the filter's to judge
    } else if (const FilterParameter* p = table.find(static_cast<int32_t>(key))) {
      // A declared key at another level does not count, so the search goes on to the next entry.
      holdsSettings = p->level == tvsdk::kSettingsParameterLevel;
    }
  }
  if (!holdsSettings) {
    std::string keys;
    for (size_t i = 0; i < settings.size(); ++i) keys += (keys.empty() ? "" : ", ") + FourCCName(settings.keyAt(i));
    throw HostFailure(kExitAction, where + " holds no settings of " + filter.name() + " (" +
                                       (keys.empty() ? std::string("its settings are empty")
                                                     : "its settings hold only " + keys + ", none of them " +
                                                           filter.name() + "'s") +
                                       "): the step would replay " + filter.name() + " with its last-used settings");
  }
  // This runs even if an older entry already satisfied the loop, so a document of another filter
  // is refused beside valid single values.
  if (const RawData* document = settings.get<RawData>(kSettingsDocumentKey))
    RefuseOtherFiltersSettings(std::string(document->bytes.begin(), document->bytes.end()), filter, plugins,
                               "the settings document of " + where);
}

}  // namespace plughost
