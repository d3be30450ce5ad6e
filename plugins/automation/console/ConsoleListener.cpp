// The all-events listener: a filter event whose descriptor sends the result
// to a new layer or document is turned into a duplicate and a silent replay
// of the filter on it, once per settings document of the event.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ConsoleSuites.h"
#include "HostActions.h"
#include "TarvelloConsole.h"
#include "core/PluginMain.h"
#include "core/XMLFormatter.h"

TARVELLO_NS_BEGIN

bool handlerInstalled = false;

const char* const kFilterEvents[kFilterEventCount] = {
    "df04cbe7-7dc2-436c-b010-4d0d39758adf",
    "20aaaca7-3fdf-4855-9bfe-93aa9e773cc0",
    "8db7970f-1a73-4426-b762-89bd34743970",
};

namespace {

constexpr HostKeyID kOutputTargetKey = 'pdOu';
constexpr HostKeyID kOpacityKey = 'pdNo';
constexpr HostKeyID kSettingsKey = 'pdRw';
constexpr size_t kEventNameSize = 255;

enum OutputTarget { kCurrentLayer = 0, kNewLayer = 1, kNewDocument = 2 };

const char* const kReadError = "Error reading filtering data!";
const char* const kDuplicateLayerError = "Error duplicating layer!";
const char* const kOpacityError = "Error setting layer opacity!";
const char* const kFilterError = "Error filtering image!";
const char* const kDuplicateDocumentError = "Error duplicating document!";

const char* RecognisedEvent(HostTypeID event) {
  char name[kEventNameSize] = {};
  if (sPSActionControl->TypeIDToStringID(event, name, sizeof name) != 0) return nullptr;
  for (const char* known : kFilterEvents)
    if (std::strcmp(name, known) == 0) return known;
  return nullptr;
}

// One settings document: a duplicate of the current layer, at the event's
// opacity when it names one, filtered with the document. A duplicate that
// could not be given its opacity or filtered is removed again, so a failure
// leaves the layers as they were. Answers whether the source layer is
// known, so that it can be selected again for the next document.
bool ReplayOnNewLayer(const char* event, HostActionDescriptor descriptor, const std::string& record,
                      const std::string& name) {
  int32_t source = -1;
  const bool known = GetLayerIndex(source);
  if (!DuplicateLayer(-1, name.c_str())) {
    ShowConsoleAlert(kDuplicateLayerError);
  } else {
    bool made = true;
    HostBool hasOpacity = 0;
    int32_t opacity = 0;
    if (sPSActionDescriptor->HasKey(descriptor, kOpacityKey, &hasOpacity) == 0 && hasOpacity &&
        sPSActionDescriptor->GetInteger(descriptor, kOpacityKey, &opacity) == 0 && !SetLayerOpacity(opacity)) {
      ShowConsoleAlert(kOpacityError);
      made = false;
    }
    if (made && !PlayPlugin(event, record.data(), static_cast<int32_t>(record.size()), false)) {
      ShowConsoleAlert(kFilterError);
      made = false;
    }
    if (!made) DeleteLayer();
  }
  SetLayerIndex(source);
  return known;
}

// One settings document: a duplicate of the current document (named after
// the document, or by the host), filtered with it; closed again when the
// filter fails.
bool ReplayOnNewDocument(const char* event, const std::string& record, const std::string& name) {
  int32_t source = -1;
  const bool known = GetImageIndex(source);
  if (!DuplicateDocument(name.empty() ? nullptr : name.c_str())) {
    ShowConsoleAlert(kDuplicateDocumentError);
  } else if (!PlayPlugin(event, record.data(), static_cast<int32_t>(record.size()), false)) {
    ShowConsoleAlert(kFilterError);
    CloseDocument();
  }
  SetImageIndex(source);
  return known;
}

void HandleEvent(HostTypeID event, HostActionDescriptor descriptor) {
  const char* filter = RecognisedEvent(event);
  if (!filter) return;
  int32_t target = kCurrentLayer;
  if (sPSActionDescriptor->GetInteger(descriptor, kOutputTargetKey, &target) != 0 || target == kCurrentLayer) return;

  char* raw = nullptr;
  int32_t length = 0;
  if (!ReadFilteringData(descriptor, raw, length)) {
    ShowConsoleAlert(kReadError);
    return;
  }
  std::unique_ptr<char, decltype(&std::free)> data(raw, &std::free);
  // Records are NUL-separated settings documents; the byte at length is the
  // NUL added after the last one.
  const char* const end = data.get() + length;
  for (const char* position = data.get(); position <= end;) {
    const std::string record(position);
    position += record.size() + 1;
    // An empty record (data ending in a NUL) holds no settings: a replay of
    // it would filter a duplicate with whatever settings the filter used
    // last.
    if (record.empty()) continue;
    std::string name;
    XMLFormatter::GetTagText(name, record, "zps", "Name");
    bool sourceKnown = true;
    if (target == kNewLayer)
      sourceKnown = ReplayOnNewLayer(filter, descriptor, record, name);
    else if (target == kNewDocument)
      sourceKnown = ReplayOnNewDocument(filter, record, name);
    // Without the source's position the next record would start from the
    // filtered duplicate and filter it twice.
    if (!sourceKnown) break;
  }
}

}  // namespace

void StartTarvelloConsole() {
  if (handlerInstalled) return;
  if (sPSActionControl->AddNotify(gPlugInRef, kHostEventClassAll, TarvelloEventHandler, nullptr) == 0)
    handlerInstalled = true;
}

void StopTarvelloConsole() {
  if (!handlerInstalled) return;
  if (sPSActionControl->RemoveNotify(gPlugInRef, kHostEventClassAll) == 0) handlerInstalled = false;
}

void TarvelloEventHandler(HostTypeID event, HostActionDescriptor descriptor, int32_t, void*) {
  // The host calls the listener outside the entry point's guard: a suite
  // that cannot be acquired ends the handling of this event, and nothing
  // thrown reaches the host.
  try {
    HandleEvent(event, descriptor);
  } catch (...) {
  }
}

bool ReadFilteringData(HostActionDescriptor descriptor, char*& data, int32_t& length) {
  data = nullptr;
  HostBool has = 0;
  if (sPSActionDescriptor->HasKey(descriptor, kSettingsKey, &has) != 0 || !has) return false;
  if (sPSActionDescriptor->GetDataLength(descriptor, kSettingsKey, &length) != 0) return false;
  if (length <= 0) return false;
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!buffer) return false;
  if (sPSActionDescriptor->GetData(descriptor, kSettingsKey, buffer, length) != 0) {
    std::free(buffer);
    return false;
  }
  buffer[length] = '\0';
  data = buffer;
  return true;
}

TARVELLO_NS_END
