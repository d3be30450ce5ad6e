// Settings documents a filter can be run with: the preset files users keep
// and the built-in presets a plug-in ships in its bundle, one document per
// preset in Contents/Resources/Presets/*.xml (listed in file-name order).
//
// A settings document is the filters' preset document (RDF/XML, element
// prefix "zps"). The host hands it to the filter as the raw-data entry
// 'pdRw' of the filter's descriptor, exactly as a recorded action step does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Descriptor.h"

namespace plughost {

class Plugin;

struct SettingsDocument {
  std::string path;
  std::string name;         // the document's zps:Name, "" when it has none
  std::string group;        // zps:Group
  std::string description;  // zps:Description
  std::string text;         // the whole document, as stored
};

// The key the settings document travels under in a filter's descriptor.
constexpr HostKeyID kSettingsDocumentKey = 'pdRw';

// Reads a settings document. Throws HostFailure(kExitInput) when the file
// cannot be read, holds no settings document, or one without values.
SettingsDocument ReadSettingsDocument(const std::string& path);

// One value of a settings document, as the filters read it: its element
// ("VM_<key>" blocks, "V_<key>" elements of older documents, or in the
// oldest form a value's scripting name), the key the element names, and its
// items (map key, integer) in order; an older element's text is one item
// under the map key -1.
struct DocumentValue {
  std::string element;
  std::optional<int32_t> key;
  std::vector<std::pair<int64_t, int64_t>> items;
};

// The values of a settings document, each element once, in the order of
// their first opening tag. An element is an opening tag <zps:X> (X none of
// the document's identifier, name, group, description and preset location)
// with a closing tag after it; tags inside CDATA sections (the free texts)
// are none.
std::vector<DocumentValue> SettingsDocumentValues(const std::string& text);

// Whether the text holds a value. A filter given settings without one would
// run with its last-used values.
bool SettingsDocumentHoldsValues(const std::string& text);

// The plug-in's built-in presets; empty when it ships none. Files that are
// no settings document are skipped.
std::vector<SettingsDocument> BuiltInPresets(const Plugin& plugin);

// The built-in preset of that name (letter case ignored). Throws
// HostFailure(kExitUsage) naming the presets there are.
SettingsDocument FindBuiltInPreset(const Plugin& plugin, const std::string& name);

// The descriptor that runs a filter with the document.
Descriptor SettingsDescriptor(const SettingsDocument& document);

// The entries beside the settings with which a filter that offers an output
// choice records where its result goes: 0 the current layer, 1 a new layer,
// 2 a new document; and the new layer's opacity in percent.
constexpr HostKeyID kOutputTargetKey = 'pdOu';
constexpr HostKeyID kNewLayerOpacityKey = 'pdNo';
constexpr int32_t kOutputOnNewLayer = 1;
constexpr int32_t kOutputOnNewDocument = 2;

// The folder where the filter keeps its preferences and last-used settings
// (<XDG data folder>/Tarvello/<short name>/<version>/Settings), from the
// names the loaded plug-in exports; "" when it exports none.
std::string FilterSettingsFolder(const Plugin& plugin);

// The text of the first element <zps:tag>, without a CDATA wrapper; "" when
// there is none.
std::string SettingsDocumentField(const std::string& text, const std::string& tag);

}  // namespace plughost
