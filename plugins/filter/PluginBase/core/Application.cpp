#include "core/Application.h"

#include <algorithm>
#include <cstdio>

#include "core/ApplicationFunction.h"
#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImageFilter.h"
#include "core/LicenseAgreementPrompt.h"
#include "core/MPServices.h"
#include "core/MemoryAllocator.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"

TARVELLO_NS_BEGIN

namespace {
constexpr int kApplyTileSize = 600;
constexpr int kApplyTilePadding = 92;
constexpr int kMaxCores = 8;
constexpr long kThreadCountKey = 'prTc';
constexpr int kResetBeforeApply = 0x200000;
}  // namespace

CApplication::CApplication() = default;

CApplication::~CApplication() {
  if (m_ImageFilter) m_ImageFilter->StopFilter();
  DestroyMainWindow();
  if (m_ImageFilter) {
    m_ImageFilter->StopFilter();
    delete m_ImageFilter;
    m_ImageFilter = nullptr;
  }
  DestroyDataProvider();
  delete m_Function;
  m_Function = nullptr;
  delete m_MemoryAllocator;
  m_MemoryAllocator = nullptr;
}

CValue CApplication::GetFilterValueCopy(long key) {
  if (CValue* value = m_Session.GetCurrent()->GetByKey(key)) return *value;
  // Callers ask only for declared keys; an unknown key yields an empty value.
  return CValue();
}

void CApplication::AddFilterParam(CValue& value) { m_Session.GetCurrent()->Add(value); }

void CApplication::AddPrefParam(CValue& value) { m_Preferences.Add(value); }

int CApplication::GetPreferenceValue(long key, int fallback) { return m_Preferences.GetPrefParam(key, fallback); }

int CApplication::GetNumberOfCores() { return std::min(MPProcessors(), kMaxCores); }

int CApplication::GetTaskCount() {
  const int threads = m_Preferences.GetPrefParam(kThreadCountKey);
  return threads != 0 ? threads : GetNumberOfCores();
}

void CApplication::InitMemoryAllocator() { m_MemoryAllocator = new CGenericMemoryAllocator(); }

void CApplication::DestroyDataProvider() {
  delete m_DataProvider;
  m_DataProvider = nullptr;
}

void CApplication::FillProductPresets(const wchar_t* groupName) {
  if (m_Function) m_Function->FillPredefinedPresets(const_cast<wchar_t*>(groupName));
}

void CApplication::OnProductPresetChanged(CPreset* preset) {
  if (m_Function) m_Function->OnPresetChanged(preset);
}

bool CApplication::Init(CApplicationFunction* function) {
  InitMemoryAllocator();
  InitDataProvider();
  m_Session.SetApplication(this);
  m_Function = function;
  if (m_Function) {
    m_ImageFilter = m_Function->NewImageFilter();
    m_Function->InitFilterParams();
    m_Function->InitPrefParams();
    // No image (the About call), or the console's build: no profile.
#ifndef TARVELLO_NARROW_TEXT
    if (m_DataProvider) m_InitError = m_Function->BuildProfile();
#endif
  }
  return m_InitError == 0;
}

bool CApplication::LoadLastParams() {
  m_Session.LoadLastUsed();
  return true;
}

bool CApplication::SaveLastParams() { return m_Session.SaveLastUsed(); }

void CApplication::ReportUnsavedSettings(const char* what) {
  std::wstring folder;
  GetPreferencesPath(folder);
  std::fprintf(stderr, "%s: the %s could not be saved in '%s'; the next run starts from those saved before.\n",
               ZephyraName ? WideToUtf8(ZephyraName).c_str() : "The filter", what, WideToUtf8(folder).c_str());
  std::fflush(stderr);
}

void CApplication::ShowAbout() {
  if (m_Function) m_Function->ShowAbout();
}

void CApplication::ShowHelp() {
  if (m_Function) m_Function->ShowHelp();
}

void CApplication::ShowPreferences() {
  if (m_Function) m_Function->ShowPreferences();
}

void CApplication::About() {
#ifndef TARVELLO_NARROW_TEXT  // the console's own application shows its About box
  LoadPreferences();
  if (RunAboutDialog()) return;
  // No window: the About box's essentials as text.
  const ProductRelease& release = GetProductRelease();
  std::printf("%s v%d.%d.%d (build %d)\n", release.title ? WideToUtf8(release.title).c_str() : "", release.major,
              release.minor, release.third, release.build);
  std::fflush(stdout);
#endif
}

bool CApplication::Run() {
#ifdef TARVELLO_NARROW_TEXT
  return true;  // the console's own application runs it
#else
  if (!CheckImage()) return true;  // refused and reported; nothing written
  // The image could not be measured: the run fails with that error before
  // anything is asked, filtered or stored.
  if (m_InitError) {
    ReportError(m_InitError);
    return true;
  }
  if (!CheckGivenSettings()) return true;  // refused and reported; nothing written

  LoadPreferences();
  // The agreement comes before anything is written (the first start's
  // preset import saves the preferences): declining leaves no trace.
  if (m_Preferences.GetPrefParam(kLicenseAcceptedKey) == 0) {
    if (!ShowLicenseAgreement()) return false;
    m_Preferences.SetPrefParam(kLicenseAcceptedKey, 1);
    if (!SavePreferences()) ReportUnsavedSettings("preferences (with the accepted licence agreement)");
  }
  ImportPresets();
  LoadPresets(true);
  if (!LoadLastParams()) return true;  // refused and reported; nothing written

  if (m_ImageFilter) m_ImageFilter->Init(GetTaskCount());

  if (m_Function) m_Function->OnLoadApplication();

  if (!m_SilentMode && !m_UserCancelled) {
    const bool confirmed = DoUI();
    // Preview tiles of the dialog may still be filtering; their tasks read
    // the colour tables that the entry point frees once the run returns,
    // also when nothing is applied.
    if (m_ImageFilter) m_ImageFilter->StopFilter();
    if (!confirmed) return false;
  }
  Apply();
  if (m_UserCancelled) return false;
  // A run whose filtering failed was reported as failed: its values were
  // not applied, and the settings files stay as they were.
  if (m_ApplyError) return true;
  if (!SavePreferences()) ReportUnsavedSettings("preferences");
  if (!SaveLastParams()) ReportUnsavedSettings("last-used settings");
  return true;
#endif
}

bool CApplication::Apply() {
  m_ApplyError = 0;
  if (m_UserCancelled || !OnBeforeApply()) return false;
  auto* provider = dynamic_cast<CImageCacheableDataProvider*>(m_DataProvider);
  if (!m_ImageFilter || !provider) return !m_UserCancelled;  // nothing to filter with
  m_ImageFilter->StopFilter();

  CImage image;
  image.SetSize(provider->GetImageWidth(), provider->GetImageHeight());
  image.SetTileSize(kApplyTileSize, kApplyTilePadding);
  image.SetForced8Bit(false);
  image.SetDataProvider(provider);
  image.CreateTiles();
  provider->ClearCache();

  // The filter's own copy of the current values; values asked to be reset
  // before the final apply are filtered with their default.
  CValueDataList parameters;
  for (CValue& value : m_Session.GetCurrent()->GetValues()) {
    parameters.Add(value);
    if (value.GetValueBehaviour() & kResetBeforeApply) parameters.GetValues().back().SetInt(value.GetDefaultValue());
  }
  m_ImageFilter->ClearError();
  m_ImageFilter->SetFilterParam(&parameters);

  if (!m_UserCancelled) {
    for (int i = 0; i < image.GetTileCount(); ++i) m_ImageFilter->AddTile(image.GetTile(i), true, nullptr);
    OnBeforeFilter();
    m_ImageFilter->StartFilter(true, nullptr);
    m_ImageFilter->CleanUp();
  }
  m_ApplyError = m_ImageFilter->GetError();
  if (m_ApplyError) ReportError(m_ApplyError);
  return !m_UserCancelled;
}

TARVELLO_NS_END
