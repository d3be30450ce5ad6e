// CZPApplication: Zephyra's product object, the noise-reduction product as
// the framework's application sees it (parameter and preference tables,
// built-in presets, main dialog, image filter, noise profile).
#pragma once

#include "core/ApplicationFunction.h"

TARVELLO_NS_BEGIN

class CZPApplication : public CApplicationFunction {
 public:
  explicit CZPApplication(CApplication* application);
  ~CZPApplication() override;

  void InitFilterParams() override;
  void InitPrefParams() override;
  CGenericDialog* NewMainWindow() override;
  CImageFilter* NewImageFilter() override;
  void FillPredefinedPresets(wchar_t* groupName) override;
  void OnLoadApplication() override;
  void OnPresetChanged(CPreset* preset) override;
  void ShowAbout() override;
  void ShowHelp() override;
  void ShowPreferences() override;
  void BuildProfile() override;
};

TARVELLO_NS_END
