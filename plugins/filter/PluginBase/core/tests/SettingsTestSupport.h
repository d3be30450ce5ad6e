// Test support for code that reads and writes the settings folder: every
// test gets a data folder of its own inside the test executable's XDG data
// folder (set by the build), never the user's real one, and starts with no
// settings at all. A small application stands in for CApplication.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/ApplicationSettings.h"
#include "core/FileSystem.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"

namespace core_test {

TARVELLO_USING_NS

// Reads a whole file as bytes ("" when missing).
inline std::string FileBytes(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

inline bool PathExists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

inline void RemoveTree(const std::string& path) { DeleteDir(Utf8ToUtf16(PathToFileURL(path, true))); }

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // GLib reads the data folder once per process: a test running in a
    // process of its own gets a folder of its own; tests run one after
    // another in one process share the first one, emptied before each test.
    const char* base = std::getenv("XDG_DATA_HOME");
    std::string root = base && *base ? base : std::string(g_get_tmp_dir()) + "/tarvello-core-tests";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    root += std::string("/") + info->test_suite_name() + "." + info->name();
    g_setenv("XDG_DATA_HOME", root.c_str(), TRUE);
    m_DataFolder = g_get_user_data_dir();
    g_mkdir_with_parents(m_DataFolder.c_str(), 0700);
    RemoveTree(m_DataFolder + "/Tarvello");
    m_Scratch = m_DataFolder + "/scratch";
    RemoveTree(m_Scratch);
    g_mkdir_with_parents(m_Scratch.c_str(), 0700);
  }

  // <data>/Tarvello/<short name>/<version>/Settings, as the test build's
  // product names it (ZP/5.0 for the noise product's).
  std::string SettingsFolder() const {
    return m_DataFolder + "/Tarvello/" + WideToUtf8(ZephyraPrefName) + "/" + WideToUtf8(VersionName) + "/Settings";
  }
  std::wstring SettingsFolderW() const { return Utf8ToWide(SettingsFolder()); }
  // A folder of the test's own for preset locations and loose files.
  std::string Scratch(const std::string& name = "") const { return name.empty() ? m_Scratch : m_Scratch + "/" + name; }

  std::string m_DataFolder;
  std::string m_Scratch;
};

// The application as the settings classes see it: 'stvS' records the
// chosen preset; the product adds two built-in presets.
class TestApplication : public CApplicationSettings {
 public:
  long GetPresetIDKey() override { return 'stvS'; }
  void FillProductPresets(const wchar_t* group) override {
    for (int i = 1; i <= builtIns; ++i) {
      CValueDataList values;
      values.Add(CValueData('str1', 10 * i));
      CPreset preset(this, (L"Built-in " + std::to_wstring(i)).c_str(), group, L"", &values);
      preset.SetId(i);
      preset.SetPredefined(true);
      m_Presets.push_back(preset);
    }
  }
  void OnProductPresetChanged(CPreset* preset) override { lastChanged = preset; }

  // Declares a filter parameter the way a product table does.
  CValue& AddParam(long key, int level, int defaultValue, int min = 0, int max = 100, int behaviour = 0) {
    CValue value(key, L"Param", L"", L"", min, max, defaultValue, 1, 100, VF_Plain, level, -1, -1, L"", false);
    value.SetValueBehaviour(behaviour);
    m_Session.GetCurrent()->Add(value);
    return m_Session.GetCurrent()->GetValues().back();
  }
  CValue& AddPref(long key, int defaultValue, int min = 0, int max = 100) {
    CValue value(key, L"Pref", L"", L"", min, max, defaultValue, 1, 100, VF_Plain, 0, -1, -1, L"", false);
    m_Preferences.Add(value);
    return m_Preferences.GetValues().back();
  }

  int builtIns = 2;
  CPreset* lastChanged = nullptr;
};

}  // namespace core_test
