// Fuzz target of the settings document reader (presets, last-used values,
// the descriptor's settings text, preferences).
//
// Every input is read as a preset document against a small table of values
// (plain, mapped, and one with an older scripting name) and as a
// preferences document. Besides the sanitizers it checks that:
// - small documents read exactly as the plain reader that copies every
//   element out and searches it again (ReferenceSettingsReader.h);
// - what was read, written as a preset document again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ApplicationSettings.h"
#include "core/TextUtils.h"
#include "core/ValueSerializer.h"
#include "core/XMLFormatter.h"
#include "FuzzCheck.h"
#include "ReferenceSettingsReader.h"

TARVELLO_USING_NS

namespace {

class FuzzApplication : public CApplicationSettings {
 public:
  FuzzApplication() {
    struct Row {
      long key;
      int min, max;
      bool mapped;
      const wchar_t* scripting;
      int level;
    } rows[] = {
        {1, 0, 100, false, L"", 2}, {2, -50, 50, false, L"", 2}, {3, 0, 100, true, L"", 2},
        {4, 0, 1, false, L"level", 2}, {'stvS', 0, 1 << 30, false, L"", 0},
        // (the preset choice is no parameter: level 0, as the products declare it)
    };
    for (const Row& r : rows)
      m_Session.GetCurrent()->Add(
          CValue(r.key, L"Value", L"", L"", r.min, r.max, 0, 1, 100, VF_Plain, r.level, -1, -1, r.scripting, r.mapped));
    m_Preferences.Add(CValue('prLa', L"Licence", L"", L"", 0, 1, 0, 1, 0, VF_Plain, 0, -1, -1, L"", false));
  }
  long GetPresetIDKey() override { return 'stvS'; }
};

void Check(bool condition, const char* what) { FuzzCheck(condition, "settings document fuzzer", what); }

// Documents the plain reader can take in a moment (it is quadratic).
constexpr size_t kReferenceLimit = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzApplication* app = new FuzzApplication();
  CValueList* definitions = app->GetSession()->GetCurrent();

  // The first byte picks the way the bytes become text: as a file is read
  // (UTF-8, malformed bytes as U+FFFD) or as the descriptor's raw data is
  // (one character per byte, sign-extended).
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::wstring text;
  if (data[0] & 1) {
    text = Utf8ToWide(bytes);
  } else {
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
  }

  const XMLTagIndex index(text);
  if (text.size() <= kReferenceLimit) {
    for (CValue& definition : definitions->GetValues()) {
      CValueData ours(definition), theirs(definition);
      const bool found = CValueSerializer(&ours, &definition).FromXML(index);
      Check(found == reference_reader::ReadValue(text, theirs, definition), "a value is found by one reader only");
      Check(ours.GetMappedInts() == theirs.GetMappedInts(), "the readers read a value differently");
    }
    for (const wchar_t* name : {L"ID", L"Name", L"Group", L"Description", L"PresetLocation"}) {
      std::wstring ours = L"-", theirs = L"-";
      Check(index.GetTagText(ours, L"zps", name) == reference_reader::GetTagText(theirs, text, L"zps", name),
            "an element is found by one reader only");
      Check(ours == theirs, "the readers read an element's text differently");
    }
    Check(!index.IsDamaged(), "a small document counts as damaged");
  }

  CPreset preset(app);
  preset.FromXML(text, definitions);
  CPreferences preferences = *app->GetPreferences();
  preferences.FromXML(text);

  // What was read survives being written and read again. The unmapped entry
  // of a mapped value holds whatever item came last, and map keys are
  // written as 32-bit numbers: those are compared where they must agree.
  std::wstring written;
  preset.ToXML(written, definitions, 0);
  CPreset again(app);
  again.FromXML(written, definitions);
  Check(again.GetValues().size() == preset.GetValues().size(), "a written value is not read back");
  for (CValueData& value : preset.GetValues()) {
    CValueData* back = again.GetByKey(value.GetValueKey());
    Check(back != nullptr, "a written value is not read back");
    if (!definitions->GetByKey(value.GetValueKey())->IsMapped()) {
      Check(back->GetMappedInts() == value.GetMappedInts(), "a written value reads back changed");
      continue;
    }
    bool narrow = true;
    for (const auto& [key, v] : value.GetMappedInts()) narrow = narrow && key == ValueKeyToInt32(key);
    for (const auto& [key, v] : value.GetMappedInts())
      if (narrow && key != kUnmappedKey)
        Check(back->GetMappedInts().count(key) && back->GetMappedInts().at(key) == v,
              "a written mapped entry reads back changed");
  }
  if (!preset.GetValues().empty()) {
    Check(std::wstring(again.GetName()) == preset.GetName(), "a written name reads back changed");
    Check(std::wstring(again.GetGroupName()) == preset.GetGroupName(), "a written group reads back changed");
    Check(std::wstring(again.GetDescription()) == preset.GetDescription(), "a written description reads back changed");
  }
  return 0;
}
