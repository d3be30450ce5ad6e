// The console's window, opened by "Do It" with the dialog in an in-process
// plughost under a display: the console's own code is linked in (its entry
// point attached to a plug-in whose bundle is the built console bundle, so
// PanelKit01 and the toolkit's images are found there), the portrait filter
// is the built bundle (or, for Open Filter, a scripted filter answering to
// its event). Each test drives the window from inside its modal loop.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AutomationPlugins.h"
#include "FilterRun.h"
#include "ConsoleApplication.h"
#include "ConsoleDialog.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "LVApplicationMeta.h"
#include "PluginRegistry.h"
#include "ScriptedFilter.h"
#include "SettingsDocuments.h"
#include "TarvelloConsole.h"
#include "TestSupport.h"
#include "core/LicenseAgreementPrompt.h"
#include "core/PluginMain.h"
#include "core/TextUtils.h"
#include "tvsdk/HostErrors.h"
#include "ui/CocoaUI.h"
#include "ui/FilterLabel.h"
#include "ui/ValueDropDownBox.h"
#include "ui/Translator.h"
#include "ui/tests/UITestSupport.h"

extern "C" HostStatus AutoPluginMain(const char* caller, const char* selector, void* message);

namespace {

namespace ph = plughost;
namespace pt = plughost::test;
namespace fs = std::filesystem;

TARVELLO_USING_NS

const std::string kConsoleBundle = std::string(TARVELLO_PLUGINS_DIR) + "/TarvelloPluginConsole.plugin";
const std::string kPortraitBundle = std::string(TARVELLO_PLUGINS_DIR) + "/Lustrova.plugin";
constexpr long kLanguageKey = 'prLn';

// The answers a user gives to the alerts and questions that come while a
// test runs (GTK_RESPONSE_OK for OK); their texts and details are recorded.
class CAlertWatch {
 public:
  explicit CAlertWatch(int response = GTK_RESPONSE_OK)
      : m_response(response), m_source(g_timeout_add(20, &CAlertWatch::Poll, this)) {}
  ~CAlertWatch() { g_source_remove(m_source); }
  const std::vector<std::string>& Texts() const { return m_texts; }
  const std::vector<std::string>& Details() const { return m_details; }
  const std::vector<std::string>& Titles() const { return m_titles; }

 private:
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<CAlertWatch*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
      if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
      gchar *text = nullptr, *detail = nullptr;
      g_object_get(l->data, "text", &text, "secondary-text", &detail, nullptr);
      self->m_texts.push_back(text ? text : "");
      self->m_details.push_back(detail ? detail : "");
      g_free(text);
      g_free(detail);
      const gchar* title = gtk_window_get_title(GTK_WINDOW(l->data));
      self->m_titles.push_back(title ? title : "");
      gtk_dialog_response(GTK_DIALOG(l->data), self->m_response);
      break;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }
  int m_response;
  std::vector<std::string> m_texts, m_details, m_titles;
  guint m_source;
};

// The scripted filter that answers to the portrait filter's event in the
// Open Filter test: its dialog run notes what it was given and records the
// settings it got with the output on a new layer; its silent runs invert
// the colours. It notes what the console's status line says while it runs,
// and it can be made to end with a result of its own.
struct ScriptedPortrait {
  std::vector<int32_t> playInfos;
  std::vector<std::string> settings;
  std::vector<bool> fromConsole;
  std::vector<std::string> statusWhileRunning;
  int16_t result = 0;
};
ScriptedPortrait gScripted;

// What the console's status line says.
std::string StatusOf(CTarvelloConsoleDlg* dialog) {
  const char* text = dialog->GetStatusLine()->GetText();
  return text ? text : "";
}

void ScriptedPortraitEntry(int16_t selector, void* record, intptr_t*, int16_t* result) {
  auto* fr = static_cast<HostFilterRecord*>(record);
  if (selector == kFilterSelectorContinue) fr->outRect = HostRect32{0, 0, 0, 0};
  if (selector != kFilterSelectorStart) return;
  bool fromConsole = false;
  const std::string settings = console_test::GivenSettings(fr, &fromConsole);
  gScripted.playInfos.push_back(fr->descriptorParameters->playInfo);
  gScripted.settings.push_back(settings);
  gScripted.fromConsole.push_back(fromConsole);
  if (auto* console = dynamic_cast<CTarvelloConsoleDlg*>(gApplication ? gApplication->GetMainWindow() : nullptr))
    gScripted.statusWhileRunning.push_back(StatusOf(console));
  if (gScripted.result)
    *result = gScripted.result;
  else if (fr->descriptorParameters->playInfo == kHostPlayShowDialog)
    console_test::RecordConfirmed(fr, 1, settings, std::nullopt);
  else if (!console_test::InvertFilteredArea(fr))
    *result = kHostErrParam;
}

ph::Plugin* AddBundle(ph::HostSession& session, const std::string& bundle, const std::string& name) {
  ph::Manifest manifest = ph::ReadManifest(bundle + "/Contents/manifest.ini", name);
  return session.plugins().add(std::make_unique<ph::Plugin>(manifest, bundle));
}

// The portrait product's settings folder, which the console and the
// filter share.
std::string PortraitSettingsFolder() { return std::string(g_get_user_data_dir()) + "/Tarvello/LV/2.0/Settings"; }

class ConsoleDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    gScripted = ScriptedPortrait();
    // A data folder of the test's own (GLib reads it once per process:
    // tests run one after another in one process share the first, emptied
    // before each test).
    const char* base = std::getenv("XDG_DATA_HOME");
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string data = std::string(base && *base ? base : g_get_tmp_dir()) + "/" + info->test_suite_name() +
                             "." + info->name();
    g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
    std::error_code ec;
    fs::remove_all(std::string(g_get_user_data_dir()) + "/Tarvello", ec);
    AcceptPortraitLicence();
    session = std::make_unique<ph::HostSession>();
  }
  void TearDown() override {
    automation.reset();
    if (session) {
      EXPECT_FALSE(session->hasViolations());
    }
  }

  // The console: its code linked in, its bundle the one given.
  void AddConsole(const std::string& bundle = kConsoleBundle) {
    console = AddBundle(*session, bundle, "TarvelloPluginConsole");
    console->attachAutomationEntry(AutoPluginMain);
  }

  // The portrait filter's licence, accepted as the filter stores it, so
  // that its runs show no agreement.
  void AcceptPortraitLicence() {
    WritePortraitPreferences([](CApplication& application) {
      application.GetPreferences()->SetPrefParam(kLicenseAcceptedKey, 1);
    });
  }

  // The portrait product's preferences written through the console's own
  // build of its tables, after `change`.
  static void WritePortraitPreferences(const std::function<void(CApplication&)>& change) {
    const wchar_t *name = ZephyraName, *shortName = ZephyraPrefName, *version = VersionName;
    ZephyraName = L"Lustrova";
    ZephyraPrefName = L"LV";
    VersionName = L"2.0";
    {
      CConsoleApplication application;
      application.Init(new CLVApplicationMeta(&application));
      application.LoadPreferences();
      change(application);
      ASSERT_TRUE(application.SavePreferences());
    }
    ZephyraName = name;
    ZephyraPrefName = shortName;
    VersionName = version;
  }

  // A preset the user saved from the portrait filter: the document of one
  // of its built-in presets under another name, in the user's own group
  // ("" for Custom Presets), as a file of the folder (by default the
  // settings folder).
  static std::string SavePortraitPreset(const ph::SettingsDocument& source, const std::string& name,
                                        const std::string& group = "", std::string folder = "") {
    std::string text = source.text;
    for (const auto& [from, to] : {std::pair{source.name, name}, std::pair{source.group, group}}) {
      const std::string tag = "<![CDATA[" + from + "]]>";
      const size_t at = text.find(tag);
      EXPECT_NE(at, std::string::npos) << tag;
      if (at != std::string::npos) text.replace(at, tag.size(), "<![CDATA[" + to + "]]>");
    }
    // An identifier of its own, as a saved preset gets.
    static int saved = 0;
    const size_t id = text.find("<zps:ID>"), end = text.find("</zps:ID>");
    EXPECT_LT(id, end);
    if (id < end) text.replace(id + 8, end - id - 8, std::to_string(1000 + ++saved));
    if (folder.empty()) folder = PortraitSettingsFolder();
    fs::create_directories(folder);
    const std::string file = folder + "/" + group + "_" + name + ".xml";
    pt::WriteBytes(file, text);
    return file;
  }

  // The portrait filter's built-in presets, from its bundle.
  static std::vector<ph::SettingsDocument> PortraitBuiltInPresets() {
    return ph::BuiltInPresets(ph::Plugin(ph::ReadManifest(kPortraitBundle + "/Contents/manifest.ini", "Lustrova"),
                                         kPortraitBundle));
  }

  // What the filter makes of the portrait with that preset, silently, in a
  // document of its own.
  ph::Layer PortraitFilteredWith(const ph::SettingsDocument& preset) {
    OpenPortrait();
    const ph::Descriptor settings = ph::SettingsDescriptor(preset);
    EXPECT_EQ(session->actions().runFilterEvent(*portrait, &settings, kHostPlaySilent, false).result, 0);
    return session->currentDocument()->layer(0);
  }

  ph::Document& OpenPortrait() { return session->openDocument(ph::ReadImage(PORTRAIT_TEST_IMAGE)); }

  // The real portrait filter, or a scripted filter answering to its event.
  ph::Plugin* AddPortraitFilter() { return portrait = AddBundle(*session, kPortraitBundle, "Lustrova"); }
  ph::Plugin* AddScriptedPortrait() {
    ph::Manifest m;
    m.name = "Scripted portrait";
    m.eventID = kFilterEvents[0];
    m.modes = {{ph::ColorMode::RGB, 8}};
    portrait = session->plugins().add(std::make_unique<ph::Plugin>(m, "/nowhere/Scripted.plugin"));
    portrait->attachEntry(ScriptedPortraitEntry);
    return portrait;
  }

  // "Do It" with the dialog; `script` runs inside the console window's
  // modal loop with the window, which it must close.
  HostStatus DoIt(const std::function<void(CTarvelloConsoleDlg*)>& script) {
    automation = std::make_unique<ph::AutomationPlugins>(*session);
    automation->startAll();
    bool ran = false;
    struct Job {
      const std::function<void(CTarvelloConsoleDlg*)>* script;
      bool* ran;
    } job{&script, &ran};
    const guint source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          CGenericDialog* window = gApplication ? gApplication->GetMainWindow() : nullptr;
          auto* dialog = dynamic_cast<CTarvelloConsoleDlg*>(window);
          if (!dialog || !dialog->GetWindowHandle()) return G_SOURCE_CONTINUE;
          *j->ran = true;
          uitest::Flush();
          uitest::IsolateFromThePointer(GTK_WIDGET(dialog->GetWindowHandle()));
          (*j->script)(dialog);
          if (CGenericDialog::IsValidDialog(dialog) && dialog->GetDialogResult() == 0) {
            ADD_FAILURE() << "the script left the console's window open";
            dialog->CloseDialog(2);
          }
          return G_SOURCE_REMOVE;
        },
        &job);
    const HostStatus status = automation->doIt(*console, kHostPlayShowDialog, nullptr);
    if (!ran) g_source_remove(source);
    EXPECT_TRUE(ran) << "the console's window did not open";
    return status;
  }

  // The tree item of the preset of that name, or null.
  static CTreeItem* PresetItem(CTarvelloConsoleDlg* dialog, const std::wstring& name) {
    CTreeItem* root = dialog->GetTree()->GetRoot();
    for (int g = 0; g < root->GetSize(); ++g)
      for (int i = 0; i < root->GetItem(g)->GetSize(); ++i) {
        CTreeItem* item = root->GetItem(g)->GetItem(i);
        if (item->data && name == static_cast<CPreset*>(item->data)->GetName()) return item;
      }
    return nullptr;
  }
  static void Choose(CTarvelloConsoleDlg* dialog, const std::wstring& name) {
    CTreeItem* item = PresetItem(dialog, name);
    ASSERT_NE(item, nullptr) << WideToUtf8(name);
    dialog->GetTree()->SetSelection(item, true, true);
    uitest::Flush();
  }
  // A click of the left button in the middle of a control, as GTK delivers it.
  static void Click(CGenericControl* control) {
    CDRect* r = control->GetRect();
    uitest::SendClick(GTK_WIDGET(control->GetControlHandle()), (r->right - r->left) / 2.0, (r->bottom - r->top) / 2.0);
  }

  std::unique_ptr<ph::HostSession> session;
  std::unique_ptr<ph::AutomationPlugins> automation;
  ph::Plugin* console = nullptr;
  ph::Plugin* portrait = nullptr;
};

// The 8-bit build's texts: the table's and the value model's wide texts as
// UTF-8 for the toolkit, a table text converted once and kept.
TEST(ConsoleTextAdapter, WideTextsReachTheToolkitAsUtf8) {
  const char* language = UITableText(TRANSLATOR::_LanguageRussian);
  EXPECT_STREQ(language, "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");
  EXPECT_EQ(UITableText(TRANSLATOR::_LanguageRussian), language);
  EXPECT_EQ(UITableText(nullptr), nullptr);
  EXPECT_EQ(UIText(std::wstring(L"Gr\u00fcn \U0001F600")), "Gr\xC3\xBCn \xF0\x9F\x98\x80");
  EXPECT_EQ(UIText(static_cast<const wchar_t*>(nullptr)), "");
  EXPECT_EQ(WideText(UIString("Gr\xC3\xBCn")), L"Gr\u00fcn");
}

// The window as it opens on a portrait: its size, the product chosen, the
// presets the user saved from the portrait filter by group (the filter's
// built-in presets are the filter's own, not listed), the play buttons
// waiting for a preset; a screenshot in each theme. Run Preset then
// filters the document with the chosen preset, silently, as the filter
// does with that preset itself.
TEST_F(ConsoleDialogTest, RunPresetFiltersTheDocumentWithTheChosenPreset) {
  AddConsole();
  AddPortraitFilter();
  const std::vector<ph::SettingsDocument> builtIn = ph::BuiltInPresets(*portrait);
  ASSERT_GE(builtIn.size(), 3u);
  SavePortraitPreset(builtIn[1], "Soft Skin");
  SavePortraitPreset(builtIn[2], "Studio Look", "Portraits");
  const std::string chosenFile = SavePortraitPreset(builtIn[3], "Evening Light", "Portraits");
  const ph::SettingsDocument chosen = ph::ReadSettingsDocument(chosenFile);

  const ph::Layer reference = PortraitFilteredWith(chosen);
  ph::Document& document = OpenPortrait();
  ASSERT_EQ(session->currentDocument(), &document);
  const ph::Layer original = document.layer(0);
  ASSERT_NE(pt::FirstDifference(reference, original), "") << "the preset changes the portrait";

  CAlertWatch alerts;
  EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
              GtkWidget* window = GTK_WIDGET(dialog->GetWindowHandle());
              EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(window))), "Tarvello Plug-in Console");
              EXPECT_STREQ(dialog->GetEventIdentifier(), kFilterEvents[0]);
              EXPECT_EQ(dialog->GetPluginChoice()->GetInt(), 0);
              ASSERT_NE(dialog->GetPluginCombo(), nullptr);
              EXPECT_EQ(dialog->GetPluginCombo()->GetEntriesCount(), 1);
              EXPECT_STREQ(dialog->GetPluginCombo()->GetBox()->GetEntryText(0), "Lustrova");
              EXPECT_EQ(dialog->GetLocationText(), Utf8ToWide(PortraitSettingsFolder()));
              CTreeItem* root = dialog->GetTree()->GetRoot();
              ASSERT_EQ(root->GetSize(), 2);
              EXPECT_STREQ(root->GetItem(0)->name.c_str(), "Custom Presets");
              EXPECT_STREQ(root->GetItem(1)->name.c_str(), "Portraits");
              EXPECT_EQ(root->GetItem(1)->GetSize(), 2);
              for (const char* name : {"Soft Skin", "Studio Look", "Evening Light"})
                EXPECT_NE(PresetItem(dialog, Utf8ToWide(name)), nullptr) << name;
              for (const ph::SettingsDocument& preset : builtIn)
                EXPECT_EQ(PresetItem(dialog, Utf8ToWide(preset.name)), nullptr) << preset.name;
              EXPECT_FALSE(dialog->GetRunButton()->IsEnabled());
              EXPECT_FALSE(dialog->GetOpenButton()->IsEnabled());
              EXPECT_FALSE(dialog->GetRenameButton()->IsEnabled());

              // The buttons sit in one row below the tree, at the bottom of
              // the frame around them (the tree takes the height between).
              const CDRect run = *dialog->GetRunButton()->GetRect();
              const CDRect open = *dialog->GetOpenButton()->GetRect();
              EXPECT_EQ(run.right - run.left, 96);
              EXPECT_EQ(run.bottom - run.top, 24);
              EXPECT_EQ(run.top, open.top);
              EXPECT_LT(run.right, open.left);
              EXPECT_GT(run.top, dialog->GetTree()->GetRect()->bottom);
              EXPECT_EQ(dialog->GetRunButton()->GetParent()->GetRect()->bottom - run.bottom, 8);

              Choose(dialog, Utf8ToWide(chosen.name));
              EXPECT_TRUE(dialog->GetRunButton()->IsEnabled());
              EXPECT_TRUE(dialog->GetOpenButton()->IsEnabled());
              EXPECT_TRUE(dialog->GetRenameButton()->IsEnabled());
              // Both themes, with the chosen preset.
              for (int theme : {0, 1}) {
                dialog->GetConsoleApplication()->GetPreferences()->SetPrefParam('prTm', theme);
                cairo_surface_t* shot = uitest::Screenshot(window);
                ASSERT_NE(shot, nullptr);
                EXPECT_EQ(cairo_image_surface_get_width(shot), 400);
                EXPECT_EQ(cairo_image_surface_get_height(shot), 535);
                uitest::SavePicture(shot, theme ? "console-silver.png" : "console-black.png");
                cairo_surface_destroy(shot);
              }
              Click(dialog->GetRunButton());
              dialog->DoCancel();
            }),
            kHostErrUserCancelled);
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{});
  ASSERT_EQ(session->currentDocument(), &document);
  ASSERT_EQ(document.layerCount(), 1u);
  EXPECT_EQ(pt::FirstDifference(document.layer(0), reference), "");
}

// A preset whose file went after the window listed it, or that holds
// nothing, is not played (the filter would run with its last-used
// settings): the user is told, the document stays as it was.
TEST_F(ConsoleDialogTest, APresetFileThatIsGoneOrEmptyIsNotPlayed) {
  AddConsole();
  AddPortraitFilter();
  const ph::SettingsDocument source = ph::BuiltInPresets(*portrait).front();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
  } cases[] = {
      {"deleted", [](const std::string& path) { fs::remove(path); }},
      {"emptied", [](const std::string& path) { pt::WriteBytes(path, ""); }},
      {"a folder", [](const std::string& path) { fs::remove(path), fs::create_directory(path); }},
  };
  const ph::Document& document = OpenPortrait();
  const ph::Layer original = document.layer(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(PortraitSettingsFolder() + "/_My Look.xml", ec);
    const std::string file = SavePortraitPreset(source, "My Look");
    CAlertWatch alerts;
    EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
                Choose(dialog, L"My Look");
                c.spoil(file);
                Click(dialog->GetRunButton());
                uitest::RunUntil([&] { return !alerts.Texts().empty(); });
                Click(dialog->GetOpenButton());
                uitest::RunUntil([&] { return alerts.Texts().size() > 1; });
                dialog->DoCancel();
              }),
              kHostErrUserCancelled);
    EXPECT_EQ(alerts.Texts(), (std::vector<std::string>{"Error running preset!", "Error running preset!"}));
    // Titled with the console's name.
    EXPECT_EQ(alerts.Titles(), (std::vector<std::string>(2, "Tarvello Plug-in Console")));
    EXPECT_EQ(pt::FirstDifference(session->currentDocument()->layer(0), original), "");
    automation.reset();
  }
}

// While Run Preset or Open Filter plays, the status line says which preset
// runs; afterwards it says how the run ended, and a failure comes in a
// message box whose detail says why (the host's reason).
TEST_F(ConsoleDialogTest, PlayingAPresetShowsThatItRunsAndHowItEnded) {
  AddConsole();
  AddScriptedPortrait();
  SavePortraitPreset(PortraitBuiltInPresets().at(1), "Soft");
  struct Case {
    const char* what;
    bool openFilter;
    int16_t result;
    bool grey;  // a document the filter does not take
    const char* status;
    std::vector<std::string> details;
  } cases[] = {
      {"Run Preset", false, 0, false, "\u201CSoft\u201D ran: the document changed", {}},
      {"Open Filter, cancelled", true, kHostErrUserCancelled, false,
       "\u201CSoft\u201D was cancelled; the document is as it was", {}},
      {"a filter's error", false, kHostErrParam, false, "\u201CSoft\u201D failed",
       {"The plug-in 'Scripted portrait' reported a parameter error (-50)."}},
      {"a document the filter refuses", false, 0, true, "\u201CSoft\u201D failed",
       {"The plug-in 'Scripted portrait' does not accept grey8 images (it accepts rgb8)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gScripted = ScriptedPortrait();
    gScripted.result = c.result;
    session->documents().clear();
    if (c.grey)
      session->openDocument(pt::MakeTestDocument(ph::ColorMode::Grey, 8, 32, 24, false));
    else
      OpenPortrait();
    CAlertWatch alerts;
    std::string after;
    bool enabledAfter = false;
    DoIt([&](CTarvelloConsoleDlg* dialog) {
      EXPECT_EQ(StatusOf(dialog), "");
      Choose(dialog, L"Soft");
      Click(c.openFilter ? dialog->GetOpenButton() : dialog->GetRunButton());
      uitest::RunUntil([&] { return alerts.Texts().size() == c.details.size(); });
      after = StatusOf(dialog);
      enabledAfter = dialog->GetRunButton()->IsEnabled() && dialog->GetOpenButton()->IsEnabled();
      dialog->DoCancel();
    });
    if (!c.grey) {
      EXPECT_EQ(gScripted.statusWhileRunning, std::vector<std::string>{"Running \u201CSoft\u201D\u2026"});
    }
    EXPECT_EQ(after, c.status);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(alerts.Texts(), std::vector<std::string>(c.details.size(), "Error running preset!"));
    EXPECT_EQ(alerts.Details(), c.details);
    automation.reset();
  }
}

// Open Filter plays the portrait filter with its dialog and the preset's
// document; the dialog's choice of a new layer is made by the console's
// listener, which replays the recorded settings there silently.
TEST_F(ConsoleDialogTest, OpenFilterShowsTheFiltersDialogWithThePresetAndTheListenerMakesItsLayer) {
  AddConsole();
  AddScriptedPortrait();
  const std::string preset = pt::ReadBytes(SavePortraitPreset(PortraitBuiltInPresets().at(1), "Soft"));
  ph::Document& document = OpenPortrait();
  const ph::Layer original = document.layer(0);
  CAlertWatch alerts;
  EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
              Choose(dialog, L"Soft");
              Click(dialog->GetOpenButton());
              dialog->DoCancel();
            }),
            kHostErrUserCancelled);
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{});
  ASSERT_EQ(gScripted.playInfos, (std::vector<int32_t>{kHostPlayShowDialog, kHostPlaySilent}));
  EXPECT_EQ(gScripted.settings, (std::vector<std::string>{preset, preset}));
  EXPECT_TRUE(gScripted.fromConsole[0]);
  ASSERT_EQ(document.layerCount(), 2u);
  EXPECT_EQ(pt::FirstDifference(document.layer(0), original), "");
  EXPECT_NE(pt::FirstDifference(document.layer(1), original), "");
}

// The visible top-level window of this process with that title, or null.
GtkWidget* VisibleWindowTitled(const char* title) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l && !found; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    const char* own = gtk_window_get_title(window);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && own && std::string(own) == title) found = GTK_WIDGET(window);
  }
  g_list_free(windows);
  return found;
}

// Open Filter with the portrait filter itself, on presets kept in a folder
// of the user's choosing: the filter's dialog opens on the document with
// the chosen preset, and its OK filters the document as a silent run with
// that preset does. The filter stores its preferences in the folder it
// shares with the console: the console's preset location stays, and the
// console finds it again, beside the language only the filter declares.
TEST_F(ConsoleDialogTest, OpenFilterShowsThePortraitDialogWithThePresetAndItsOkFiltersTheDocument) {
  AddConsole();
  AddPortraitFilter();
  const std::string elsewhere = PortraitSettingsFolder() + "/Elsewhere";
  fs::create_directories(elsewhere);
  WritePortraitPreferences([&](CApplication& application) {
    application.GetPreferences()->SetPresetsLocation(Utf8ToWide(elsewhere));
  });
  const ph::SettingsDocument chosen =
      ph::ReadSettingsDocument(SavePortraitPreset(PortraitBuiltInPresets().at(3), "Evening Light", "", elsewhere));
  const ph::Layer reference = PortraitFilteredWith(chosen);
  ph::Document& document = OpenPortrait();
  const ph::Layer original = document.layer(0);

  // The filter's dialog, once it is up: a screenshot, then Return (OK).
  struct Watch {
    bool shown = false;
    int width = 0, height = 0;
  } watch;
  CAlertWatch alerts;
  guint source = 0;
  EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
              EXPECT_EQ(dialog->GetLocationText(), Utf8ToWide(elsewhere));
              Choose(dialog, L"Evening Light");
              source = g_timeout_add(
                  50,
                  [](gpointer data) -> gboolean {
                    auto* w = static_cast<Watch*>(data);
                    GtkWidget* window = VisibleWindowTitled("Lustrova");
                    if (!window) return G_SOURCE_CONTINUE;
                    w->shown = true;
                    uitest::IsolateFromThePointer(window);
                    // The preview's first filtering.
                    uitest::RunUntil([] { return false; }, 1500);
                    if (cairo_surface_t* shot = uitest::Screenshot(window)) {
                      w->width = cairo_image_surface_get_width(shot);
                      w->height = cairo_image_surface_get_height(shot);
                      uitest::SavePicture(shot, "console-open-filter.png");
                      cairo_surface_destroy(shot);
                    }
                    uitest::SendKeyStroke(window, GDK_KEY_Return);
                    return G_SOURCE_REMOVE;
                  },
                  &watch);
              Click(dialog->GetOpenButton());
              dialog->DoCancel();
            }),
            kHostErrUserCancelled);
  if (!watch.shown) g_source_remove(source);
  ASSERT_TRUE(watch.shown) << "the portrait filter's dialog did not open";
  EXPECT_GT(watch.width, 400);
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{});
  ASSERT_EQ(document.layerCount(), 1u);
  ASSERT_NE(pt::FirstDifference(reference, original), "") << "the preset changes the portrait";
  EXPECT_EQ(pt::FirstDifference(document.layer(0), reference), "");

  // The filter's own preferences with the console's location.
  const std::string stored = pt::ReadBytes(PortraitSettingsFolder() + "/Preferences.xml");
  EXPECT_NE(stored.find("Elsewhere"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<zps:VM_" + std::to_string(kLanguageKey) + ">"), std::string::npos) << stored;
  automation.reset();
  EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
              EXPECT_EQ(dialog->GetLocationText(), Utf8ToWide(elsewhere));
              EXPECT_NE(PresetItem(dialog, L"Evening Light"), nullptr);
              dialog->DoCancel();
            }),
            kHostErrUserCancelled);
}

// The console keeps the portrait product's preferences: a preset location
// edited in the window is stored (after the question the product chooser
// asks) beside the language the filter declares and the console does not.
TEST_F(ConsoleDialogTest, StoringTheLocationKeepsThePreferencesTheConsoleDoesNotDeclare) {
  AddConsole();
  AddScriptedPortrait();
  // The filter's own preferences: its language, which the console's table
  // lacks.
  WritePortraitPreferences([](CApplication& application) {
    CValue language(kLanguageKey, L"Language", nullptr, nullptr, 0, 3, 0, 1, 1, VF_List, 0, 0, 0, nullptr, false);
    application.AddPrefParam(language);
    application.GetPreferences()->SetPrefParam(kLanguageKey, 2);
  });
  const std::string preferences = PortraitSettingsFolder() + "/Preferences.xml";
  const std::string languageTag = "<zps:VM_" + std::to_string(kLanguageKey) + ">";
  ASSERT_NE(pt::ReadBytes(preferences).find(languageTag), std::string::npos);
  const std::string elsewhere = PortraitSettingsFolder() + "/Elsewhere";
  fs::create_directories(elsewhere);
  OpenPortrait();
  CAlertWatch alerts;
  EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
              EXPECT_EQ(alerts.Texts(), std::vector<std::string>{}) << "the first selection asks nothing";
              dialog->SetLocationText(Utf8ToWide(elsewhere));
              dialog->GetPluginCombo()->OnValueChanged();
              EXPECT_EQ(dialog->GetLocationText(), Utf8ToWide(elsewhere));
              dialog->DoCancel();
            }),
            kHostErrUserCancelled);
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"Do you want to save the changes you've made?"});
  // Read back as the filter reads them: the language and the location.
  WritePortraitPreferences([&](CApplication& application) {
    EXPECT_EQ(std::wstring(application.GetPreferences()->GetPresetsLocation()), Utf8ToWide(elsewhere));
  });
  const std::string stored = pt::ReadBytes(preferences);
  EXPECT_NE(stored.find("Elsewhere"), std::string::npos);
  const size_t language = stored.find(languageTag);
  ASSERT_NE(language, std::string::npos) << stored;
  EXPECT_EQ(stored.find("<rdf:_1>-1,2</rdf:_1>", language), stored.find("<rdf:_1>", language)) << stored;
}

// The window's About and Preferences commands reach the console's own
// application, which has no product object: About shows the console's
// name and version, Preferences nothing.
TEST_F(ConsoleDialogTest, AboutAndPreferencesFromTheWindowAreTheConsoles) {
  AddConsole();
  AddScriptedPortrait();
  OpenPortrait();
  CAlertWatch alerts;
  EXPECT_EQ(DoIt([&](CTarvelloConsoleDlg* dialog) {
              ASSERT_NE(CCocoaUI::proxy, nullptr);
              CCocoaUI::proxy->Dialog_DoMenuPreferences(dialog);
              CCocoaUI::proxy->Dialog_DoMenuAbout(dialog);
              uitest::RunUntil([&] { return !alerts.Texts().empty(); });
              dialog->DoCancel();
            }),
            kHostErrUserCancelled);
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"Tarvello Plug-in Console 1.2"});
  EXPECT_EQ(gScripted.playInfos, std::vector<int32_t>{});
}

// Without PanelKit01 in the console's bundle no window can be made: the
// user is told why, and Do It ends without one.
TEST_F(ConsoleDialogTest, WithoutTheWindowClassesTheUserIsToldAndNoWindowOpens) {
  // Once loaded, the library is found by its name wherever it came from.
  if (dlopen("libPanelKit01.so", RTLD_NOW | RTLD_NOLOAD))
    GTEST_SKIP() << "PanelKit01 was loaded by an earlier test of this process";
  char pattern[] = "/tmp/console-dialog-test-XXXXXX";
  const std::string root = mkdtemp(pattern);
  const std::string bundle = root + "/TarvelloPluginConsole.plugin";
  fs::create_directories(bundle + "/Contents");
  fs::copy_file(kConsoleBundle + "/Contents/manifest.ini", bundle + "/Contents/manifest.ini");
  AddConsole(bundle);
  automation = std::make_unique<ph::AutomationPlugins>(*session);
  automation->startAll();
  CAlertWatch alerts;
  EXPECT_EQ(automation->doIt(*console, kHostPlayShowDialog, nullptr), kHostErrUnsupported);
  ASSERT_EQ(alerts.Texts().size(), 1u);
  EXPECT_EQ(alerts.Texts()[0].rfind("The window cannot be shown: ", 0), 0u) << alerts.Texts()[0];
  EXPECT_NE(alerts.Texts()[0].find("libPanelKit01.so"), std::string::npos) << alerts.Texts()[0];
  automation.reset();
  fs::remove_all(root);
}

}  // namespace
