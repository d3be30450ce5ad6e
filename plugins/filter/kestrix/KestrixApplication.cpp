/*
 * Connects Kestrix to the framework: the entry point wraps the application in a product object,
 * whose methods then hand out a new main dialog or grain filter, or run a command. The application
 * is the shared state, fetched through GetApplication() on each call. The filter made here is
 * later found again through the application when its profile is built.
 */
#include "KestrixApplication.h"

#include "GrainFilterDialog.h"
#include "GrainImageFilter.h"
#include "GrainProfiler.h"
#include "KestrixPreferencesDialog.h"
#include "core/Application.h"
#include "core/ImagePSDataProvider.h"
#include "core/PluginMain.h"
#include "tvsdk/FilterRecord.h"
#include "ui/Translator.h"
#include "workbench/AboutDialog.h"

TARVELLO_NS_BEGIN

namespace {

// A missing provider or host record counts as not greyscale.
bool IsGreyscaleImage(CImagePSDataProvider* provider) {
  const HostFilterRecord* record = provider != nullptr ? provider->GetFilterRecord() : nullptr;
  return record != nullptr && (record->imageMode == kHostModeGrayScale || record->imageMode == kHostModeGrayScale16);
}

}  // namespace

// The host entry point builds Kestrix's product object here.
CApplicationFunction* NewApplicationFunction(CApplication* application) { return new CZPApplication(application); }

CGenericDialog* CZPApplication::NewMainWindow() { return new CZephyraFilter(GetApplication()); }

CImageFilter* CZPApplication::NewImageFilter() {
  auto* filter = new Grain::CImageZPFilter();
  CApplication* application = GetApplication();
  filter->SetValueProvider(application);
  auto* provider =
      application != nullptr ? dynamic_cast<CImagePSDataProvider*>(application->GetImageDataProvider()) : nullptr;
  // With any other provider type the cast gives null, and the filter is returned without the
  // 16-bit and greyscale settings.
  if (provider != nullptr) {
    // The grain engine works on the host's own 16-bit samples.
    provider->SetKeepsHostRange16(true);
    filter->SetGreyscaleImage(IsGreyscaleImage(provider));
  }
  return filter;
}

void CZPApplication::ShowAbout() { CAboutDialog::Run(GetApplication()); }

void CZPApplication::ShowPreferences() {
  CApplication* application = GetApplication();
  if (!application) return;
  CZPPreferencesDialog dialog(application);
  dialog.DoModal(application->GetMainWindow(), TRANSLATOR::_Preferences, false);
}

void CZPApplication::ShowHelp() {
  if (CApplication* application = GetApplication()) application->ShowUserGuide(kUserGuideName);
}

int16_t CZPApplication::BuildProfile() {
  CApplication* application = GetApplication();
  auto* filter = application != nullptr ? dynamic_cast<Grain::CImageZPFilter*>(application->GetImageFilter()) : nullptr;
  // 0 is returned with or without a filter, so the result does not tell whether a profile was
  // built.
  if (filter == nullptr) return 0;
  Grain::CImageZPProfiler profiler;
  // The profiler is local; its result outlives it because it works on the filter's own profile.
  profiler.SetProfile(filter->GetProfile());
  profiler.Init(application->GetTaskCount());
  profiler.BuildProfile(nullptr);
  return 0;
}

TARVELLO_NS_END
