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

// The next message or question box: its text is recorded, then it is
// answered with the response (GTK_RESPONSE_OK yes, _CANCEL no).
class CAlertAnswers {
 public:
  CAlertAnswers() : m_source(g_timeout_add(20, &CAlertAnswers::Poll, this)) {}
  ~CAlertAnswers() {
    if (m_source) g_source_remove(m_source);
  }
  // Answers, in order, the boxes that come.
  void Queue(int response) { m_responses.push_back(response); }
  const std::vector<std::string>& Texts() const { return m_texts; }

 private:
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<CAlertAnswers*>(data);
    if (self->m_responses.empty()) return G_SOURCE_CONTINUE;
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* box = nullptr;
    for (GList* l = windows; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) box = GTK_WIDGET(l->data);
    g_list_free(windows);
    if (!box) return G_SOURCE_CONTINUE;
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    self->m_texts.push_back(text ? text : "");
    g_free(text);
    const int response = self->m_responses.front();
    self->m_responses.erase(self->m_responses.begin());
    gtk_dialog_response(GTK_DIALOG(box), response);
    return G_SOURCE_CONTINUE;
  }

  std::vector<int> m_responses;
  std::vector<std::string> m_texts;
  guint m_source;
};

// The next folder chooser: the folder is chosen as a user picks it (once
// the chooser shows it selected), or, for an empty folder, the chooser is
// cancelled. Its title is recorded.
class CFolderAnswers {
 public:
  CFolderAnswers() : m_source(g_timeout_add(20, &CFolderAnswers::Poll, this)) {}
  ~CFolderAnswers() {
    if (m_source) g_source_remove(m_source);
  }
  void Queue(const std::string& folder) { m_folders.push_back(folder); }
  const std::vector<std::string>& Titles() const { return m_titles; }

 private:
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<CFolderAnswers*>(data);
    if (self->m_folders.empty()) return G_SOURCE_CONTINUE;
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* chooser = nullptr;
    for (GList* l = windows; l; l = l->next)
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        chooser = GTK_WIDGET(l->data);
    g_list_free(windows);
    if (!chooser) return G_SOURCE_CONTINUE;
    const std::string folder = self->m_folders.front();
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    if (!folder.empty()) {
      // The chooser loads folders in the background: the choice is made
      // once it shows the folder selected (or after five seconds anyway).
      if (self->m_chooser != chooser) {
        self->m_chooser = chooser;
        self->m_since = g_get_monotonic_time();
        gtk_file_chooser_select_filename(files, folder.c_str());
        return G_SOURCE_CONTINUE;
      }
      gchar* chosen = gtk_file_chooser_get_filename(files);
      const bool shown = chosen && folder == chosen;
      g_free(chosen);
      if (!shown && g_get_monotonic_time() - self->m_since < 5000000) {
        gtk_file_chooser_select_filename(files, folder.c_str());
        return G_SOURCE_CONTINUE;
      }
    }
    self->m_folders.erase(self->m_folders.begin());
    self->m_chooser = nullptr;
    const char* title = gtk_window_get_title(GTK_WINDOW(chooser));
    self->m_titles.push_back(title ? title : "");
    gtk_dialog_response(GTK_DIALOG(chooser), folder.empty() ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
    return G_SOURCE_CONTINUE;
  }

  std::vector<std::string> m_folders;
  std::vector<std::string> m_titles;
  GtkWidget* m_chooser = nullptr;
  gint64 m_since = 0;
  guint m_source;
};

// Runs the dialog once its window is on screen and out of the real
// pointer's reach.
inline bool RunShown(CGenericDialog& dialog, const std::function<void()>& script, CGenericDialog* parent = nullptr) {
  return uitest::RunModal(
      &dialog,
      [&] {
        uitest::RunUntil(
            [&] { return dialog.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); },
            10000);
        if (dialog.GetWindowHandle()) {
          uitest::IsolateFromThePointer(GTK_WIDGET(dialog.GetWindowHandle()));
          uitest::HoldFocus(GTK_WIDGET(dialog.GetWindowHandle()));
        }
        script();
      },
      parent, false, 60000);
}

}  // namespace wbtest
