// The product object: what a product (noise reduction, portrait retouching,
// film grain) supplies to the framework's application. The application
// creates it through NewApplicationFunction, owns it from Init on and calls
// its hooks at fixed points of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CApplication;
class CGenericDialog;
class CImageFilter;
class CPreset;
class CZephyraUpdate;

class CApplicationFunction {
 public:
  explicit CApplicationFunction(CApplication* application) : m_Application(application) {}
  CApplicationFunction(const CApplicationFunction&) = delete;
  CApplicationFunction& operator=(const CApplicationFunction&) = delete;

  virtual CApplication* GetApplication() { return m_Application; }
  virtual void SetApplication(CApplication* application) { m_Application = application; }
  // Releases the product's own data; called by the application's destructor.
  virtual ~CApplicationFunction() = default;

  // Declares every filter parameter through CApplication::AddFilterParam.
  virtual void InitFilterParams() = 0;
  // Declares every preference through CApplication::AddPrefParam.
  virtual void InitPrefParams() = 0;
  // The product's main dialog (owned by the application from then on).
  virtual CGenericDialog* NewMainWindow() = 0;
  // The product's image filter; null for a product that only declares.
  virtual CImageFilter* NewImageFilter() = 0;
  // Appends the built-in presets to the application's presets, in the group.
  virtual void FillPredefinedPresets(wchar_t* groupName) = 0;
  // Appends the groups of the built-in presets that FillPredefinedPresets
  // puts in groups of their own, in the order the preset lists show them
  // after the built-in group (none for a product whose built-in presets all
  // lie in the group it is given).
  virtual void AddBuiltInPresetGroups(std::vector<std::wstring>& groups) { (void)groups; }
  // Start-up after preferences, presets, last-used and descriptor values.
  virtual void OnLoadApplication() = 0;
  // A preset was applied to the current values.
  virtual void OnPresetChanged(CPreset* preset) = 0;
  virtual void ShowAbout() = 0;
  virtual void ShowHelp() = 0;
  virtual void ShowPreferences() = 0;
  // Builds the product's image profile; the last step of Init, skipped when
  // the run has no image (the About call). 0, or the error of a profile that
  // could not be measured: the run then ends with that error. Products
  // without a profile (the portrait product) keep the empty default.
  virtual int16_t BuildProfile() { return 0; }
  // Whether the product offers output options (target, new-layer opacity)
  // and can be replayed by the automation console: its host descriptor then
  // carries 'pdOu' and 'pdNo' beside the settings and is read for the
  // run-from-console flag 'cnRn'. A product without them records only its
  // settings.
  virtual bool HasOutputOptions() { return true; }
  // The update checker of a dialog, for a product whose update service
  // answers in a form of its own; null: the framework's checker.
  virtual CZephyraUpdate* NewUpdater(CGenericDialog* owner) {
    (void)owner;
    return nullptr;
  }

 private:
  CApplication* m_Application;
};

// A product object that declares tables and nothing else: no main dialog,
// no image filter, no built-in presets, nothing to do at start-up or when a
// preset is chosen, no commands. A product's tables class derives from it
// (its product object then adds the dialog, the filter and the commands),
// as do products that tests make up.
class CProductTables : public CApplicationFunction {
 public:
  using CApplicationFunction::CApplicationFunction;

  void InitFilterParams() override {}
  void InitPrefParams() override {}
  CGenericDialog* NewMainWindow() override { return nullptr; }
  CImageFilter* NewImageFilter() override { return nullptr; }
  void FillPredefinedPresets(wchar_t* groupName) override { (void)groupName; }
  void OnLoadApplication() override {}
  void OnPresetChanged(CPreset* preset) override { (void)preset; }
  void ShowAbout() override {}
  void ShowHelp() override {}
  void ShowPreferences() override {}
};

TARVELLO_NS_END
