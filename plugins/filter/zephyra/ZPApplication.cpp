#include "ZPApplication.h"

#include <memory>

#include "ImageZPProfiler.h"
#include "ZPPreferencesDialog.h"
#include "ZephyraFilter.h"
#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/PluginMain.h"
#include "engine/ImageZPFilter.h"
#include "ui/GenericDialog.h"
#include "ui/Translator.h"
#include "workbench/AboutDialog.h"

TARVELLO_NS_BEGIN

namespace {

// The noise filter of one host call: it owns the profile it reads on every
// tile run, and frees it together with itself.
class CZPNoiseFilter final : public CImageZPFilter {
 public:
  CZPNoiseFilter() : m_Profile(std::make_unique<ZPNOISEPROFILE>()) { SetProfile(m_Profile.get()); }
  // No task may still read the profile when it goes.
  ~CZPNoiseFilter() override { StopFilter(); }

 private:
  std::unique_ptr<ZPNOISEPROFILE> m_Profile;
};

}  // namespace

// The host entry point builds Zephyra's product object here.
CApplicationFunction* NewApplicationFunction(CApplication* application) { return new CZPApplication(application); }

CGenericDialog* CZPApplication::NewMainWindow() { return new CZephyraFilter(GetApplication()); }

CImageFilter* CZPApplication::NewImageFilter() {
  auto* filter = new CZPNoiseFilter();
  filter->SetValueProvider(GetApplication());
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
  if (!application) return 0;
  auto* filter = dynamic_cast<CImageZPBaseFilter*>(application->GetImageFilter());
  if (!filter || !filter->GetProfile()) return 0;

  // The About call has no image: no tile is measured.
  CImageZPProfiler profiler;
  profiler.SetProfile(filter->GetProfile());
  profiler.ProfileImage(dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()), application->GetTaskCount());
  return profiler.GetError();
}

TARVELLO_NS_END
