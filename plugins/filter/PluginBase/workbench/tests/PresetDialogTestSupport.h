// Helpers of the preset dialogs' tests: an application with parameter
// groups and built-in presets whose settings live in the test's own
// folder, and the answers a user gives to the boxes and choosers those
// dialogs open in nested loops (alerts, questions, folder choosers).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Application.h"
#include "core/MemoryAllocator.h"
#include "core/PluginMain.h"
#include "core/Preset.h"
#include "core/tests/SettingsTestSupport.h"
#include "ui/tests/ControlTestSupport.h"
#include "workbench/tests/ModalAnswers.h"

namespace wbtest {

TARVELLO_USING_NS

// Two parameter groups ("Noise" 'gNse' with 'nLum' and 'nCol', "Detail"
// 'gDet' with 'dShp') that presets hold, an output group ('gOut' with
// 'oTgt') that presets leave out, the preset selection 'stvS' and the
// built-in presets "Default" ('setA') and "Landscape" ('setB').
class CPresetsApplication : public CApplication {
 public:
  CPresetsApplication() {
    SetMemoryAllocator(new CGenericMemoryAllocator());
    Declare('stvS', L"Filter Settings", 0, 0, 0x7FFFFFFF, 0, -1);
    Declare('gNse', L"Noise", 1, -1, 1, 0, -1);
    Declare('nLum', L"Luminance", 2, 0, 100, 50, 'gNse');
    Declare('nCol', L"Color", 2, 0, 100, 60, 'gNse');
    Declare('gDet', L"Detail", 1, -1, 1, 0, -1);
    Declare('dShp', L"Sharpening", 2, -20, 20, 0, 'gDet');
    Declare('gOut', L"Output Options", 1, -1, 1, 0, -1, 0xD90000);
    Declare('oTgt', L"Output", 2, 0, 2, 0, 'gOut', 0xD90000);
  }
  ~CPresetsApplication() override {
    if (gApplication == this) gApplication = nullptr;
  }

  void InitMemoryAllocator() override {}
  void InitDataProvider() override {}
  long GetPresetIDKey() override { return 'stvS'; }
  bool IsRunningFromConsole() override { return false; }
  bool OnBeforeApply() override { return true; }
  void FillProductPresets(const wchar_t* group) override {
    struct BuiltIn {
      long id;
      const wchar_t* name;
      int luminance;
    };
    for (BuiltIn b : {BuiltIn{'setA', L"Default", 70}, BuiltIn{'setB', L"Landscape", 80}}) {
      CValueDataList values;
      values.Add(CValueData('nLum', b.luminance));
      values.Add(CValueData('nCol', 80));
      values.Add(CValueData('dShp', 5));
      values.Add(CValueData('oTgt', 0));
      CPreset preset(this, b.name, group, L"Built in", &values);
      preset.SetId(b.id);
      preset.SetPredefined(true);
      m_Presets.push_back(preset);
    }
  }

  CValueList* Current() { return GetSession()->GetCurrent(); }
  int Get(long key) { return Current()->GetByKey(key)->GetInt(); }
  void Set(long key, int value) { Current()->GetByKey(key)->SetInt(value); }
  // Stores a custom preset of the current values.
  CPreset* Save(const std::wstring& name, const std::wstring& group, const std::wstring& notes = L"") {
    CValueDataList values;
    for (CValue& v : Current()->GetValues())
      if (v.GetValueLevel() == 2) values.Add(v);
    return AddPreset(name.c_str(), group.c_str(), notes.c_str(), &values);
  }
  CPreset* Named(const std::wstring& name) {
    for (CPreset& p : m_Presets)
      if (name == p.GetName()) return &p;
    return nullptr;
  }

 private:
  void Declare(long key, const wchar_t* name, int level, int minValue, int maxValue, int defaultValue, long parent,
               int behaviour = 0) {
    CValue value(key, name, name, name, minValue, maxValue, defaultValue, 1, 100, VF_Plain, level, parent, -1, L"",
                 false);
    value.SetValueBehaviour(behaviour);
    AddFilterParam(value);
  }
};

// A preset test: a settings folder of its own (the default preset
// location), the application above as the running one, the presets loaded.
class PresetDialogTest : public core_test::SettingsTest {
 protected:
  void SetUp() override {
    core_test::SettingsTest::SetUp();
    REQUIRE_DISPLAY();
    app = std::make_unique<CPresetsApplication>();
    gApplication = app.get();
    app->LoadPreferences();
    app->LoadPresets(true);
  }
  void TearDown() override {
    gApplication = nullptr;
    app.reset();
  }
  std::string PresetFile(const std::string& name) { return SettingsFolder() + "/" + name; }

  std::unique_ptr<CPresetsApplication> app;
};

}  // namespace wbtest
