#include "ZPApplication.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ImageZPProfiler.h"
#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/PluginMain.h"
#include "engine/ImageZPFilter.h"
#include "ui/GenericDialog.h"
#include "ui/MessageBox.h"
#include "ui/Translator.h"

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

// Asks a dialog to open a file beside the bundle when no window of the
// application is up (the request needs no window of its own).
class CFileOpener final : public CGenericDialog {
 public:
  explicit CFileOpener(CApplication* application) : CGenericDialog(application) {}
  void DeclareDialog() override {}
};

// The text as a multibyte string of the C library's current locale; empty
// when it cannot be converted.
std::string ToMultibyte(const std::wstring& text) {
  const size_t length = std::wcstombs(nullptr, text.c_str(), 0);
  if (length == static_cast<size_t>(-1)) return std::string();
  std::vector<char> buffer(length + 1);
  std::wcstombs(buffer.data(), text.c_str(), buffer.size());
  return std::string(buffer.data(), length);
}

}  // namespace

// The host entry point builds Zephyra's product object here.
CApplicationFunction* NewApplicationFunction(CApplication* application) { return new CZPApplication(application); }

CGenericDialog* CZPApplication::NewMainWindow() { return nullptr; }

CImageFilter* CZPApplication::NewImageFilter() {
  auto* filter = new CZPNoiseFilter();
  filter->SetValueProvider(GetApplication());
  return filter;
}

void CZPApplication::ShowAbout() {}

void CZPApplication::ShowPreferences() {}

void CZPApplication::ShowHelp() {
  const std::string name = ToMultibyte(kUserGuideName);
  CApplication* application = GetApplication();
  CGenericDialog* window = application ? application->GetMainWindow() : nullptr;
  bool opened = false;
  if (!name.empty()) {
    if (window) {
      opened = window->OpenFile(name.c_str());
    } else {
      CFileOpener opener(application);
      opened = opener.OpenFile(name.c_str());
    }
  }
  if (!opened) MessageBox(TRANSLATOR::_Unable_to_locate_help_file, false);
}

int16_t CZPApplication::BuildProfile() {
  CApplication* application = GetApplication();
  if (!application) return 0;
  auto* filter = dynamic_cast<CImageZPBaseFilter*>(application->GetImageFilter());
  if (!filter || !filter->GetProfile()) return 0;

  int threads = application->GetPreferenceValue(kThreadCountKey, 0);
  if (threads == 0) threads = application->GetNumberOfCores();

  // The About call has no image: no tile is measured.
  CImageZPProfiler profiler;
  profiler.SetProfile(filter->GetProfile());
  profiler.ProfileImage(dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()), threads);
  return profiler.GetError();
}

TARVELLO_NS_END
