// The framework's application object: one instance lives for one Start or
// About call of the host. It owns everything a filter run needs (memory
// allocator, image data provider, image filter, main dialog, product object,
// and, through CApplicationSettings, the session, presets and preferences),
// initialises itself from the product object and runs the fixed sequence:
// load, licence agreement, dialog, apply, save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ApplicationSettings.h"
#include "core/FrameworkNamespace.h"
#include "core/ImageFilterValueProvider.h"

TARVELLO_NS_BEGIN

class CApplicationFunction;
class CGenericDialog;
class CGenericMemoryAllocator;
class CImageDataProvider;
class CImageFilter;
class CZephyraUpdate;

// What the licence-agreement step got from the user.
enum class LicenseAnswer {
  kAccepted,
  kDeclined,
  kUnavailable,  // no way to ask (no window could be shown)
};

class CApplication : public CApplicationSettings, public CImageFilterValueProvider {
 public:
  CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  CValue GetFilterValueCopy(long key) override;
  virtual CGenericMemoryAllocator* GetMemoryAllocator() { return m_MemoryAllocator; }
  virtual void SetMemoryAllocator(CGenericMemoryAllocator* allocator) { m_MemoryAllocator = allocator; }
  virtual CImageDataProvider* GetImageDataProvider() { return m_DataProvider; }
  virtual void SetImageDataProvider(CImageDataProvider* provider) { m_DataProvider = provider; }
  virtual CImageFilter* GetImageFilter() { return m_ImageFilter; }
  virtual void SetImageFilter(CImageFilter* filter) { m_ImageFilter = filter; }
  virtual CGenericDialog* GetMainWindow() { return m_MainWindow; }
  virtual void SetMainWindow(CGenericDialog* window) { m_MainWindow = window; }
  virtual CApplicationFunction* GetFunction() { return m_Function; }
  virtual void SetFunction(CApplicationFunction* function) { m_Function = function; }
  virtual bool IsUserCancelled() { return m_UserCancelled; }
  virtual void SetUserCancelled(bool cancelled) { m_UserCancelled = cancelled; }
  virtual bool IsSilentMode() { return m_SilentMode; }
  virtual void SetSilentMode(bool silent) { m_SilentMode = silent; }
  virtual CZephyraUpdate* GetUpdater() { return m_Updater; }
  virtual void SetUpdater(CZephyraUpdate* updater) { m_Updater = updater; }
  // Stops the filter and deletes, in this order: main dialog, image filter,
  // data provider, product object, allocator, then the members.
  ~CApplication() override;

  virtual void AddFilterParam(CValue& value);
  virtual void AddPrefParam(CValue& value);
  virtual void About();
  // The whole run; false tells the host the user cancelled.
  virtual bool Run();
  // The product's dialog; true when it ended with OK.
  virtual bool DoUI();
  virtual void PrepareForApply() {}
  // Filters the whole image; true unless the user cancelled. A failure of
  // the filter is reported and remembered (m_ApplyError).
  virtual bool Apply();
  // Creates the allocator, data provider and image filter, declares the
  // product's values and builds its profile; false when the profile could
  // not be measured (Run then reports that error and does nothing else).
  virtual bool Init(CApplicationFunction* function);
  // The session's last-used values; false when the run must not go on (the
  // reason is reported already).
  virtual bool LoadLastParams();
  // False when the last-used values could not be stored.
  virtual bool SaveLastParams();
  virtual void ShowAbout();
  virtual void ShowHelp();
  // Opens the product's user guide, the file of that name in the folder that
  // holds the plug-in bundle, with the desktop's default application; tells
  // the user "Unable to locate help file" when it cannot.
  virtual void ShowUserGuide(const wchar_t* fileName);
  virtual void ShowPreferences();

  // The product's built-in presets and preset changes go to the product.
  void FillProductPresets(const wchar_t* groupName) override;
  void OnProductPresetChanged(CPreset* preset) override;

  // The processor count, at most 8.
  virtual int GetNumberOfCores();
  // The tasks a filter pass runs on: the thread-count preference, or the
  // processor count while it says 0 (automatic).
  int GetTaskCount();
  virtual void InitMemoryAllocator();
  virtual void InitDataProvider() = 0;
  virtual void DestroyDataProvider();
  long GetPresetIDKey() override = 0;
  virtual bool IsRunningFromConsole() = 0;
  virtual void OnBeforeUI() {}
  virtual void OnAfterUI() {}
  // False skips filtering.
  virtual bool OnBeforeApply() = 0;
  virtual void OnBeforeFilter() {}

  // Whether the run has an image the framework can filter; a refused image
  // is reported to the user and the host, and the run writes nothing.
  virtual bool CheckImage() { return true; }
  // Whether the settings the host gave the run are usable (the filter's own,
  // with values); refused ones are reported to the user and the host before
  // anything is asked or stored, and the run writes nothing.
  virtual bool CheckGivenSettings() { return true; }
  // Asks the user to accept the licence agreement: the windowed dialog when
  // one can be shown, otherwise the terminal when standard input is one.
  virtual bool ShowLicenseAgreement();
  // The windowed agreement dialog in its accept-or-decline form, run with
  // the agreement as main window; kUnavailable when no window can be shown.
  virtual LicenseAnswer RunLicenseAgreementDialog();
  // The host's About box with an update checker as the updater while it is
  // up; false when no window can be shown (About then prints the product's
  // name and version).
  virtual bool RunAboutDialog();
  // The update checker of a dialog that shows it (the filter dialog, the
  // host's About box): the product's own, else the framework's.
  virtual CZephyraUpdate* NewUpdater(CGenericDialog* owner);
  // A failure the run reports to the host (the first one counts).
  virtual void ReportError(int16_t code) { (void)code; }
  // Tells the user, on standard error, that what (the preferences, the
  // last-used settings) could not be stored in the settings folder; the run
  // itself has succeeded.
  virtual void ReportUnsavedSettings(const char* what);

  // The integer of the preference with that key; fallback when none.
  int GetPreferenceValue(long key, int fallback);

 private:
  void DestroyMainWindow();

  CGenericMemoryAllocator* m_MemoryAllocator = nullptr;
  CImageDataProvider* m_DataProvider = nullptr;
  CImageFilter* m_ImageFilter = nullptr;
  CGenericDialog* m_MainWindow = nullptr;
  CApplicationFunction* m_Function = nullptr;
  bool m_UserCancelled = false;
  bool m_SilentMode = false;
  int16_t m_InitError = 0;  // the error of the product's profile, 0 when measured
  int16_t m_ApplyError = 0; // the error the last Apply reported, 0 when it filtered
  CZephyraUpdate* m_Updater = nullptr;
};

TARVELLO_NS_END
