// The application bound to the host: it reads pixels through the host data
// provider, takes its settings from and records them in the host's action
// descriptor, decides silent mode from the descriptor, and writes no pixels
// when the user sent the result to a new layer or document (the automation
// console then produces it by replaying the filter).
#pragma once

#include <cstdint>
#include <string>

#include "core/Application.h"
#include "core/FrameworkNamespace.h"
#include "tvsdk/ActionTypes.h"

TARVELLO_NS_BEGIN

class CPSPluginApplication : public CApplication {
 public:
  CPSPluginApplication();
  ~CPSPluginApplication() override;

  // Silent mode off, then the last-used document, then the host descriptor
  // (which may override values and decides silent mode); the dialog's
  // initial values are the result. False, with the error reported, when the
  // descriptor holds a settings document this filter reads no value from:
  // the run must not go on with other values than it was given.
  bool LoadLastParams() override;
  // The last-used document; the descriptor only after a dialog run. False
  // when the last-used document could not be stored.
  bool SaveLastParams() override;
  // A host data provider on the running filter record; none for About.
  void InitDataProvider() override;
  long GetPresetIDKey() override;
  bool IsRunningFromConsole() override;
  // An output target other than the current layer ('pdOu' not 0) writes no
  // pixels: the automation console makes the new layer or document. Silent
  // runs filter, unless SendsResultElsewhere.
  bool OnBeforeApply() override;
  bool CheckImage() override;
  // A settings document in the host descriptor that gives none of this
  // filter's values, or is another filter's (IsOwnSettingsDocument), is
  // refused.
  bool CheckGivenSettings() override;
  void ReportError(int16_t code) override;

  // Through ReadScriptParameters: silent mode := the host does not ask for
  // the dialog; true when the read reported no error.
  virtual bool ReadScriptParams();
  virtual bool WriteScriptParams();

  // Reads the host's descriptor into the current values; sets *showDialog.
  // Returns the host's code (0 on success). A settings document ('pdRw')
  // that cannot be read or holds no value of this filter changes nothing
  // and is remembered (HasUnusableSettings).
  int16_t ReadScriptParameters(bool* showDialog);
  // Whether the last descriptor read held a settings document that gave no
  // values.
  bool HasUnusableSettings() const { return m_UnusableSettings; }
  // Records the current values in the host's descriptor: 'pdOu', 'pdRw'
  // (the settings document, one byte per character) and 'pdNo'; 'pdRw' alone
  // for a product without output options. Returns the first failing code, 0
  // on success.
  int16_t WriteScriptParameters();

  // The product's answer; true without a product object.
  bool HasOutputOptions();

  // A silent run whose host descriptor names an output target other than
  // the current layer (a replayed step that was confirmed with "new layer"
  // or "new document"), and that the console did not start, does what the
  // confirmed dialog did: it writes no pixels and records its settings, so
  // that the console makes the new layer or document from them. (Filtering
  // in place would overwrite the layer the step was to keep.) The console's
  // own replays carry no output target and filter.
  bool SendsResultElsewhere();

 private:
  // Descriptor keys the run reads as values of the current list.
  static constexpr long kOutputTargetKey = 'pdOu';
  static constexpr long kRunFromConsoleKey = 'cnRn';

  int16_t ReadLegacyParameters();
  // Reads the descriptor's settings document ('pdRw') into text, one
  // character per byte as it was narrowed; present tells whether the entry
  // is there. False when it is missing, empty or cannot be read.
  static bool ReadSettingsText(HostActionDescriptor descriptor, std::wstring& text, bool& present);
  // Tells the user and the host that the given settings are refused.
  void RefuseGivenSettings();
  bool m_UnusableSettings = false;
  // Reads the output target and new-layer opacity of the descriptor into
  // the current values, and remembers the target.
  void ReadOutputTarget(HostActionDescriptor descriptor);
  // The current value with that key; null when the product declares none.
  CValue* CurrentValue(long key);

  // What the host descriptor of this run said: its output target ('pdOu',
  // 0 when it named none) and whether the console started the run ('cnRn').
  int m_DescriptorOutputTarget = 0;
  bool m_DescriptorFromConsole = false;
};

TARVELLO_NS_END
