#include "ZPApplication.h"

#include "core/PluginMain.h"

TARVELLO_NS_BEGIN

// The host entry point builds Zephyra's product object here.
CApplicationFunction* NewApplicationFunction(CApplication* application) { return new CZPApplication(application); }

CZPApplication::CZPApplication(CApplication* application) : CApplicationFunction(application) {}

CZPApplication::~CZPApplication() = default;

void CZPApplication::InitFilterParams() {}

void CZPApplication::InitPrefParams() {}

CGenericDialog* CZPApplication::NewMainWindow() { return nullptr; }

CImageFilter* CZPApplication::NewImageFilter() { return nullptr; }

void CZPApplication::FillPredefinedPresets(wchar_t* groupName) { (void)groupName; }

void CZPApplication::OnLoadApplication() {}

void CZPApplication::OnPresetChanged(CPreset* preset) { (void)preset; }

void CZPApplication::ShowAbout() {}

void CZPApplication::ShowHelp() {}

void CZPApplication::ShowPreferences() {}

void CZPApplication::BuildProfile() {}

TARVELLO_NS_END
