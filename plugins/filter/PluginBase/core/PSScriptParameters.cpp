// The host action descriptor of the filters.
//
// After a dialog run the filter records 'pdOu' (output target), 'pdRw' (the
// whole settings document, one byte per character) and 'pdNo' (new-layer
// opacity). At start it reads 'pdRw' and the run-from-console flag 'cnRn',
// then the entries of older recordings, one per parameter, through the host's
// read procedures. The automation console reads and replays the same keys.
// A product without output options records and reads 'pdRw' alone.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/HostResult.h"
#include "core/HostSuites.h"
#include "core/PSPluginApplication.h"
#include "core/PluginMain.h"
#include "core/Preset.h"
#include "tvsdk/HostErrors.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kRawSettingsKey = 'pdRw';
constexpr long kOpacityKey = 'pdNo';
constexpr HostKeyID kLegacyExtraKey = 0x6E705948;
constexpr int kScriptingKind = 4;
constexpr int kDefaultOpacity = 100;

// Enumerated values of older recordings, as a value index.
int16_t EnumIndex(HostTypeID type, HostTypeID value) {
  struct Entry {
    HostTypeID type, value;
    int index;
  };
  static const Entry kTable[] = {
      {'tpPd', 'pdHi', 1}, {'tpPd', 'pdNm', 2}, {'tpPd', 'pdLw', 3}, {'tpPs', 'psSm', 1}, {'tpPs', 'psMd', 2},
      {'tpPs', 'psLg', 3}, {'tpPt', 'dtFi', 1}, {'tpPt', 'dtMe', 2}, {'tpPt', 'dtML', 3}, {'tpPt', 'dtLg', 4},
      {'tpPu', 'slLO', 1}, {'tpPu', 'slAO', 2}, {'tpPu', 'slDs', 3}, {'tpMm', 'mmWt', 1}, {'tpMm', 'mmBl', 2},
      {'tpGs', 'gsDn', 1}, {'tpOt', 'otBw', 1},
  };
  // Numbered enumerations: the value counts up from a first code.
  struct Numbered {
    HostTypeID type, first;
    int below;
  };
  static const Numbered kNumbered[] = {{'tpFc', 'fcC1', 8}, {'tpFf', 'ffC1', 0}, {'tpNt', 'tnTa', 0}};
  for (const Numbered& n : kNumbered) {
    if (type != n.type) continue;
    if (value < n.first) return static_cast<int16_t>(n.below);
    return static_cast<int16_t>(static_cast<uint32_t>(value - n.first));
  }
  for (const Entry& e : kTable)
    if (e.type == type && e.value == value) return static_cast<int16_t>(e.index);
  return 0;
}

// Gives the host's descriptor handle back through the filter record's handle
// procedures and clears it.
void DisposeDescriptorHandle(HostDescriptorParameters* params) {
  if (!params->descriptor) return;
  if (gFilterRecord->handleProcs && gFilterRecord->handleProcs->disposeProc)
    gFilterRecord->handleProcs->disposeProc(params->descriptor);
  params->descriptor = nullptr;
}

void Clamp(CValue* value) {
  int v = value->GetInt();
  v = std::min(v, value->GetMaxValue());
  v = std::max(v, value->GetMinValue());
  value->SetInt(v);
}

}  // namespace

int16_t CPSPluginApplication::ReadScriptParameters(bool* showDialog) {
  m_UnusableSettings = false;
  if (!showDialog) return kHostErrMissingParameter;
  *showDialog = true;
  HostDescriptorParameters* params = gFilterRecord ? gFilterRecord->descriptorParameters : nullptr;
  if (!params) return 0;

  const HostActionDescriptorSuite* suite = sPSActionDescriptor.Get();
  HostActionDescriptor descriptor = nullptr;
  HostStatus status = 0;
  if (params->descriptor) status = suite->HandleToDescriptor(params->descriptor, &descriptor);

  std::wstring text;
  bool haveRaw = false, rawPresent = false;
  int32_t runFromConsole = 0;
  if (descriptor) {
    haveRaw = ReadSettingsText(descriptor, text, rawPresent);
    if (HasOutputOptions()) {
      HostBool has = 0;
      status = suite->HasKey(descriptor, kRunFromConsoleKey, &has);
      if (status == 0 && has) suite->GetInteger(descriptor, kRunFromConsoleKey, &runFromConsole);
    }
  }
  m_DescriptorOutputTarget = 0;
  m_DescriptorFromConsole = runFromConsole == 1;

  if (haveRaw) {
    CPreset preset(this, nullptr, nullptr, nullptr, nullptr);
    CValueList* current = GetSession()->GetCurrent();
    preset.FromXML(text, current);  // false for every document without a name; the values tell
    if (preset.GetValues().empty()) {
      m_UnusableSettings = true;
    } else {
      for (CValue& value : current->GetValues())
        if (CValueData* recorded = preset.GetByKey(value.GetValueKey())) value.CopyDataFrom(recorded);
      if (CValue* id = CurrentValue(GetPresetIDKey())) id->SetInt(static_cast<int>(preset.GetId()));
    }
  } else if (rawPresent) {
    m_UnusableSettings = true;  // empty, or the host could not hand it over
  }
  if (runFromConsole == 1)
    if (CValue* flag = CurrentValue(kRunFromConsoleKey)) flag->SetInt(1);
  if (descriptor && HasOutputOptions()) ReadOutputTarget(descriptor);

  *showDialog = params->playInfo == kHostPlayShowDialog;
  if (descriptor) suite->Free(descriptor);

  if (!params->readDescriptorProcs || !params->descriptor) return HostResultFromCode(status);
  return ReadLegacyParameters();
}

bool CPSPluginApplication::ReadSettingsText(HostActionDescriptor descriptor, std::wstring& text, bool& present) {
  const HostActionDescriptorSuite* suite = sPSActionDescriptor.Get();
  present = false;
  HostBool has = 0;
  if (suite->HasKey(descriptor, kRawSettingsKey, &has) != 0 || !has) return false;
  present = true;
  int32_t length = 0;
  if (suite->GetDataLength(descriptor, kRawSettingsKey, &length) != 0 || length <= 0) return false;
  std::vector<char> raw(static_cast<size_t>(length) + 1, 0);
  if (suite->GetData(descriptor, kRawSettingsKey, raw.data(), length) != 0) return false;
  raw.resize(static_cast<size_t>(length));
  // One character per byte, sign-extended as the document was narrowed.
  text.clear();
  text.reserve(raw.size());
  for (char byte : raw) text.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
  return true;
}

bool CPSPluginApplication::CheckGivenSettings() {
  HostDescriptorParameters* params = gFilterRecord ? gFilterRecord->descriptorParameters : nullptr;
  if (!params || !params->descriptor) return true;
  const HostActionDescriptorSuite* suite = sPSActionDescriptor.Get();
  HostActionDescriptor descriptor = nullptr;
  if (suite->HandleToDescriptor(params->descriptor, &descriptor) != 0 || !descriptor) return true;
  std::wstring text;
  bool present = false;
  const bool read = ReadSettingsText(descriptor, text, present);
  suite->Free(descriptor);
  if (!present) return true;
  CPreset preset(this, nullptr, nullptr, nullptr, nullptr);
  if (read) preset.FromXML(text, GetSession()->GetCurrent());
  if (!preset.GetValues().empty()) return true;
  RefuseGivenSettings();
  return false;
}

void CPSPluginApplication::ReadOutputTarget(HostActionDescriptor descriptor) {
  const HostActionDescriptorSuite* suite = sPSActionDescriptor.Get();
  // The entries the filter records beside its settings; a missing one, or
  // one of another type, leaves the value as the settings made it.
  auto read = [&](long key, CValue* value) {
    HostBool has = 0;
    int32_t number = 0;
    if (suite->HasKey(descriptor, static_cast<HostKeyID>(key), &has) != 0 || !has) return false;
    if (suite->GetInteger(descriptor, static_cast<HostKeyID>(key), &number) != 0) return false;
    if (value) {
      value->SetInt(number);
      Clamp(value);
    }
    return true;
  };
  CValue* target = CurrentValue(kOutputTargetKey);
  if (read(kOutputTargetKey, target)) m_DescriptorOutputTarget = target ? target->GetInt() : 0;
  read(kOpacityKey, CurrentValue(kOpacityKey));
}

int16_t CPSPluginApplication::ReadLegacyParameters() {
  HostDescriptorParameters* params = gFilterRecord->descriptorParameters;
  const HostReadDescriptorProcs* procs = params->readDescriptorProcs;
  const HostActionDescriptorSuite* suite = sPSActionDescriptor.Get();
  HostActionDescriptor descriptor = nullptr;
  if (suite->HandleToDescriptor(params->descriptor, &descriptor) != 0) descriptor = nullptr;

  std::vector<HostKeyID> keys;
  for (CValue& value : GetSession()->GetCurrent()->GetValues()) keys.push_back(static_cast<HostKeyID>(value.GetValueKey()));
  keys.push_back(kLegacyExtraKey);
  keys.push_back(0);

  int16_t error = 0;
  HostReadDescriptorRef reader = procs->openReadDescriptorProc(params->descriptor, keys.data());
  if (reader) {
    HostKeyID key = 0;
    HostTypeID type = 0;
    int32_t flags = 0;
    while (error == 0 && procs->getKeyProc(reader, &key, &type, &flags)) {
      CValue* value = CurrentValue(static_cast<long>(static_cast<int32_t>(key)));
      if (!value) break;  // a key this product does not know ends the read
      value->ResetDefault();
      const int step = value->GetValueStep() != 0 ? value->GetValueStep() : 1;
      HostTypeID reported = type;
      if (descriptor) suite->GetType(descriptor, key, &reported);
      if (value->GetFormat() == 1) {
        HostTypeID unit = 0;
        double number = 0;
        error = procs->getUnitFloatProc(reader, &unit, &number);
        if (error == 0) {
          // A recorded number beyond every integer takes the nearest one
          // (the range clamp below then applies); no number leaves the
          // default.
          const double scaled = number / step;
          if (!std::isnan(scaled))
            value->SetInt(static_cast<int>(std::clamp(scaled, static_cast<double>(INT_MIN),
                                                      static_cast<double>(INT_MAX))));
        }
      } else if (value->GetMinValue() == 0 && value->GetMaxValue() == 1) {
        HostBool flag = 0;
        error = procs->getBooleanProc(reader, &flag);
        if (error == 0) value->SetInt(flag ? 1 : 0);
      } else if (reported == kHostTypeEnumerated) {
        HostTypeID enumType = 0, enumValue = 0;
        error = procs->getEnumeratedProc(reader, &enumType, &enumValue);
        if (error == 0) value->SetInt(EnumIndex(enumType, enumValue));
      } else {
        int32_t number = 0;
        error = procs->getIntegerProc(reader, &number);
        if (error == 0) value->SetInt(number / step);
      }
      Clamp(value);
    }
    const int16_t closed = procs->closeReadDescriptorProc(reader);
    if (error == 0) error = closed;
  }
  if (descriptor) suite->Free(descriptor);
  DisposeDescriptorHandle(params);
  return error;
}

int16_t CPSPluginApplication::WriteScriptParameters() {
  HostDescriptorParameters* params = gFilterRecord ? gFilterRecord->descriptorParameters : nullptr;
  if (!params || !params->writeDescriptorProcs) return 0;

  const HostActionDescriptorSuite* suite = sPSActionDescriptor.Get();
  HostActionDescriptor descriptor = nullptr;
  HostStatus first = suite->Make(&descriptor);
  if (first != 0 || !descriptor) return HostResultFromCode(first != 0 ? first : kHostErrParam);
  auto keep = [&first](HostStatus status) {
    if (first == 0) first = status;
  };

  const bool outputOptions = HasOutputOptions();
  if (outputOptions) {
    CValue* output = CurrentValue(kOutputTargetKey);
    keep(suite->PutInteger(descriptor, kOutputTargetKey, output ? output->GetInt() : 0));
  }

  CValueList* current = GetSession()->GetCurrent();
  CValueDataList values;
  for (CValue& value : current->GetValues()) values.Add(value);
  CPreset preset(this, nullptr, nullptr, nullptr, &values);
  CValue* id = CurrentValue(GetPresetIDKey());
  preset.SetId(id ? id->GetInt() : 0);
  std::wstring document;
  preset.ToXML(document, current, kScriptingKind);
  std::string bytes;
  bytes.reserve(document.size());
  for (wchar_t c : document) bytes.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFF));
  keep(suite->PutData(descriptor, kRawSettingsKey, static_cast<int32_t>(bytes.size()), bytes.data()));

  if (outputOptions) {
    CValue* opacity = CurrentValue(kOpacityKey);
    keep(suite->PutInteger(descriptor, kOpacityKey, opacity ? opacity->GetInt() : kDefaultOpacity));
  }

  HostHandle handle = nullptr;
  const HostStatus converted = suite->AsHandle(descriptor, &handle);
  keep(converted);
  if (converted == 0) {
    // The handle handed in is still ours when no per-value read disposed of
    // it (no read procedures): it goes before the new one replaces it.
    DisposeDescriptorHandle(params);
    params->descriptor = handle;
  }
  params->recordInfo = 0;
  suite->Free(descriptor);
  return HostResultFromCode(first);
}

TARVELLO_NS_END
