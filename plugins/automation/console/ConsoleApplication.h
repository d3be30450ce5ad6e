// CConsoleApplication: an application object without image, filter or host
// image provider. The console's dialog holds two of them: one for the
// dialog itself (the toolkit's theme and brightness) and one whose
// preferences and presets are those of the product it shows (the portrait
// filter's, through that product's own tables).
#pragma once

#include "core/Application.h"

TARVELLO_NS_BEGIN

class CConsoleApplication : public CApplication {
 public:
  CConsoleApplication() = default;
  ~CConsoleApplication() override;

  // No image: no data provider.
  void InitDataProvider() override {}
  // Presets are only listed and played: no preset-choice value.
  long GetPresetIDKey() override { return 0; }
  bool IsRunningFromConsole() override { return false; }
  bool OnBeforeApply() override { return true; }
  // The console's own About text; the product object whose About the
  // framework would show does not exist here.
  void ShowAbout() override;
  // The console has no preferences of its own to show.
  void ShowPreferences() override {}
};

TARVELLO_NS_END
