// The console's window, opened by "Do It" with the dialog: the portrait
// presets with Run Preset and Open Filter. Its window and control classes
// come from the window-classes library PanelKit01 in the console's bundle.
#include "ConsoleDialog.h"

#include <string>

#include "ConsoleApplication.h"
#include "HostActions.h"
#include "LVApplicationMeta.h"
#include "TarvelloConsole.h"
#include "core/GenericFile.h"
#include "core/Preferences.h"
#include "core/Preset.h"
#include "core/PluginMain.h"
#include "core/ProductIdentity.h"
#include "tvsdk/HostErrors.h"
#include "ui/CocoaUI.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/MessageBox.h"
#include "ui/TreeControl.h"

TARVELLO_NS_BEGIN

namespace {

// The products whose presets the console shows: the chooser's entry, the
// product identity that names its settings folder, and its filter's event.
struct ConsoleProduct {
  const char* entry;
  const wchar_t* name;
  const wchar_t* shortName;
  const wchar_t* version;
  const char* event;
};
const ConsoleProduct kProducts[] = {
    {"Lustrova", L"Lustrova", L"LV", L"2.0", kFilterEvents[0]},
};

constexpr long kPluginChoiceKey = 'cnPl';
constexpr long kColorThemeKey = 'prTm';
constexpr long kBrightnessKey = 'prBl';
constexpr int kChooserWidth = 380;
constexpr int kRunButtonWidth = 96;
constexpr int kRunButtonHeight = 24;
// The status line beside the play buttons takes the rest of their row.
constexpr int kStatusWidth = 176;
constexpr int kStatusHeight = 24;
constexpr int kStatusFont = 7;
// Space between the play buttons and the bottom of the frame around them.
constexpr int kPlayRowMargin = 8;
constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 535;

const char* const kSaveLocationQuestion = "Do you want to save the changes you've made?";
const char* const kRunError = "Error running preset!";

// The host's account of a failure as the message box's sentence: capital
// first letter, full stop.
UIString AsSentence(UIString text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

// A preset's name as the status line quotes it.
UIString Quoted(CPreset* preset) { return "\u201C" + UIText(std::wstring(preset->GetName())) + "\u201D"; }

void SetProductIdentity(const wchar_t* name, const wchar_t* shortName, const wchar_t* version) {
  ZephyraName = name;
  ZephyraPrefName = shortName;
  VersionName = version;
}

}  // namespace

// ------------------------------------------------------------- chooser

CPluginCombo::CPluginCombo(CGenericControl* parent, CTarvelloConsoleDlg* dialog)
    : CFilterDropDown(parent, UI_TEXT("Plugin:"), dialog->GetPluginChoice()), m_console(dialog) {}

CPluginCombo::~CPluginCombo() = default;

void CPluginCombo::OnValueChanged() {
  CFilterDropDown::OnValueChanged();
  if (m_console) m_console->SelectPlugin();
}

// ------------------------------------------------------------- buttons

CRunPresetPushButton::CRunPresetPushButton(CGenericControl* parent, const UIChar* text, bool showDialog)
    : CPushButton(parent, text), m_showDialog(showDialog) {}

CRunPresetPushButton::~CRunPresetPushButton() = default;

void CRunPresetPushButton::OnClicked(CDPoint* point) {
  CPushButton::OnClicked(point);
  if (auto* console = dynamic_cast<CTarvelloConsoleDlg*>(GetDialog())) console->RunSelectedPreset(m_showDialog);
}

// -------------------------------------------------------------- dialog

CTarvelloConsoleDlg::CTarvelloConsoleDlg(CApplication*)
    : CPresetManagerDialog(nullptr),
      m_pluginChoice(kPluginChoiceKey, L"Plugin", nullptr, nullptr, 0, static_cast<int>(std::size(kProducts)) - 1, 0,
                     1, 1, VF_List, 0, 0, 0, nullptr, false),
      m_eventID(nullptr),
      m_pluginCombo(nullptr),
      m_runButton(nullptr),
      m_openButton(nullptr),
      m_status(nullptr),
      m_dialogApplication(new CConsoleApplication()),
      m_presetsApplication(new CConsoleApplication()) {
  // The dialog's own application: the toolkit's theme and brightness, and
  // the application the toolkit's commands go to while the dialog is open.
  gApplication = m_dialogApplication;
  m_dialogApplication->SetFunction(nullptr);
  SetDialogApplication(m_dialogApplication);
  SetProductIdentity(nullptr, nullptr, nullptr);
  CValue theme(kColorThemeKey, L"Color Theme", nullptr, nullptr, 0, 1, 0, 1, 1, VF_List, 0, 0, 0, nullptr, false);
  theme.AddEnumEntry(L"Black");
  theme.AddEnumEntry(L"Silver");
  m_dialogApplication->AddPrefParam(theme);
  CValue brightness(kBrightnessKey, L"Brightness", nullptr, nullptr, 0, 100, 80, 1, 100, VF_Plain, 0, 0, 0, nullptr,
                    false);
  m_dialogApplication->AddPrefParam(brightness);
  m_dialogApplication->SetMainWindow(this);
  // The product's presets and preferences, through its own tables.
  SetPresetsApplication(m_presetsApplication);
  m_presetsApplication->Init(new CLVApplicationMeta(m_presetsApplication));
}

CTarvelloConsoleDlg::~CTarvelloConsoleDlg() {
  m_dialogApplication->SetMainWindow(nullptr);
  SetDialogApplication(nullptr);
  delete m_dialogApplication;
  m_dialogApplication = nullptr;
  gApplication = nullptr;
  SetPresetsApplication(nullptr);
  delete m_presetsApplication;
  m_presetsApplication = nullptr;
}

void CTarvelloConsoleDlg::CreateChildren(CFilterParamGroup* spacerParent, CFilterParamGroup* parent,
                                         CGenericControl* extra) {
  spacerParent->AddElementSafe(new CBlankControl(spacerParent, 3, 3));
  m_pluginCombo = static_cast<CPluginCombo*>(parent->AddElementSafe(new CPluginCombo(parent, this)));
  if (m_pluginCombo) {
    m_pluginCombo->SetPadding(0);
    m_pluginCombo->SetWidth(kChooserWidth);
    for (const ConsoleProduct& product : kProducts) m_pluginCombo->AddEntry(product.entry);
  }
  CPresetManagerDialog::CreateChildren(spacerParent, parent, extra);
  if (CFilterParamGroup* row = parent->AddGroup(UI_TEXT(""))) {
    row->SetBorder(false);
    row->SetDirection(ALIGN_HORIZONTAL);
    // Flush with the manager's rows of buttons above it.
    row->SetPadding(0);
    auto add = [row](const UIChar* text, bool showDialog) {
      auto* button = static_cast<CRunPresetPushButton*>(
          row->AddElementSafe(new CRunPresetPushButton(row, text, showDialog)));
      if (button) {
        button->SetWidth(kRunButtonWidth);
        button->SetHeight(kRunButtonHeight);
      }
      return button;
    };
    m_runButton = add(UI_TEXT("Run Preset"), false);
    m_openButton = add(UI_TEXT("Open Filter"), true);
    m_status = static_cast<CFilterLabel*>(row->AddElementSafe(new CFilterLabel(row, UI_TEXT(""))));
    if (m_status) {
      // Two lines in the small font: a long preset name wraps.
      m_status->SetMultiline(true);
      m_status->SetFont(kStatusFont);
      m_status->SetWidth(kStatusWidth);
      m_status->SetHeight(kStatusHeight);
    }
  }
}

void CTarvelloConsoleDlg::CreateControl(bool update) {
  // The dialog's own size and layout; the manager's sizing and filling are
  // not run here.
  CGenericDialog::CreateControl(update);
  Size(kDialogWidth, kDialogHeight, true);
  AlignDialogControls(ALIGN_FREEFORM, 2, nullptr, false);
  GiveTheTreeTheSpareHeight();
  if (m_pluginCombo) {
    CDRect rect = *m_pluginCombo->GetRect();
    m_pluginCombo->SetRect(&rect);
  }
  SelectPlugin();
}

void CTarvelloConsoleDlg::GiveTheTreeTheSpareHeight() {
  // The manager's rows are sized for its own, shorter window: in the
  // console's the tree takes the height left below the play buttons, so
  // that they sit just above the bottom of the frame around them.
  CGenericControl* tree = GetTree();
  CGenericControl* frame = m_runButton ? m_runButton->GetParent() : nullptr;
  if (!tree || !frame || frame == this) return;
  const int spare = static_cast<int>(frame->GetRect()->bottom - m_runButton->GetRect()->bottom) - kPlayRowMargin;
  if (spare <= 0) return;
  // The groups around the tree keep the places they were given unless
  // they are asked to lay their rows out again.
  tree->SetHeight(tree->GetHeight() + spare);
  auto* group = dynamic_cast<CFilterParamGroup*>(tree->GetOwner());
  if (group) group->SetForceRealign(true);
  AlignDialogControls(ALIGN_FREEFORM, 2, nullptr, false);
  if (group) group->SetForceRealign(false);
}

void CTarvelloConsoleDlg::SelectPlugin() {
  CApplication* presets = GetPresetsApplication();
  if (!presets) return;
  // A location typed or browsed to but not stored: keep it, or go back.
  if (m_eventID && GetLocationText() != presets->GetPreferences()->GetPresetsLocation()) {
    if (QuestionBox(UI_TEXT(kSaveLocationQuestion)))
      OnBeforeOK();
    else
      OnBeforeCancel(false);
  }
  const int choice = m_pluginChoice.GetInt();
  if (choice != 0) {
    SetProductIdentity(nullptr, ZephyraPrefName, nullptr);
    m_eventID = nullptr;
    return;
  }
  const ConsoleProduct& product = kProducts[0];
  SetProductIdentity(product.name, product.shortName, product.version);
  m_eventID = product.event;
  presets->LoadPreferences();
  presets->LoadPresets(true);
  OnInit();
}

void CTarvelloConsoleDlg::OnPresetSelectionChange(bool final) {
  CPresetManagerDialog::OnPresetSelectionChange(final);
  const bool selected = GetSelectedPreset() != nullptr;
  const bool product = m_pluginChoice.GetInt() == 0;
  if (CPushButton* rename = GetRenameButton()) rename->EnableControl(selected && product);
  if (CPushButton* notes = GetNotesButton()) notes->EnableControl(selected && product);
  if (m_runButton) m_runButton->EnableControl(selected);
  if (m_openButton) m_openButton->EnableControl(selected);
}

void CTarvelloConsoleDlg::ShowStatus(const UIString& text) {
  if (!m_status) return;
  m_status->SetText(text.c_str());
  m_status->RedrawControl(false, true);
}

void CTarvelloConsoleDlg::RunSelectedPreset(bool showDialog) {
  CPreset* preset = GetSelectedPreset();
  if (!preset) return;
  const UIString name = Quoted(preset);
  // A preset file that is gone or cannot be read is not played: the filter
  // would run with its last-used settings instead of the chosen ones.
  CGenericFile file;
  file.SetPath(preset->GetFileName());
  std::string bytes;
  if (!m_eventID || !file.Read(bytes) || bytes.empty()) {
    ShowStatus(name + " did not run");
    MessageBoxWithDetail(UI_TEXT(kRunError),
                         m_eventID ? "The preset's file " + UIText(std::wstring(preset->GetFileName())) +
                                         " is gone, cannot be read or holds nothing."
                                   : UIString("No filter is chosen."));
    return;
  }
  ShowStatus("Running " + name + "\u2026");
  // The play buttons wait until the play has ended.
  if (m_runButton) m_runButton->EnableControl(false);
  if (m_openButton) m_openButton->EnableControl(false);
  PlayOutcome outcome;
  const bool played = PlayPlugin(m_eventID, bytes.data(), static_cast<int32_t>(bytes.size()), showDialog, &outcome);
  OnPresetSelectionChange(true);
  if (!played) {
    ShowStatus(name + " failed");
    MessageBoxWithDetail(UI_TEXT(kRunError), AsSentence(outcome.failure));
  } else if (outcome.cancelled) {
    ShowStatus(name + " was cancelled; the document is as it was");
  } else {
    ShowStatus(name + " ran: the document changed");
  }
}

HostStatus RunConsoleDialog() {
  // The window classes are bound for the whole run: whether a window can be
  // shown at all is asked first (the user is told why not).
  CCocoaUI::Begin();
  if (!CCocoaUI::CanShowWindows()) {
    CCocoaUI::End();
    return kHostErrUnsupported;
  }
  bool confirmed = false;
  {
    CTarvelloConsoleDlg dialog(nullptr);
    confirmed = dialog.DoModal(nullptr, kConsoleName, false);
  }
  CCocoaUI::End();
  return confirmed ? 0 : kHostErrUserCancelled;
}

TARVELLO_NS_END
