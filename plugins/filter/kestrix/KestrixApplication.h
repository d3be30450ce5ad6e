// CZPApplication: the product object Kestrix hands to the framework's
// application. On top of the tables of CZPApplicationMeta it supplies the
// grain filter (which keeps 16-bit samples on the host's range), the
// commands of the dialog (About, Help, Preferences) and the grain profile.
#pragma once

#include "KestrixApplicationMeta.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CZPApplication : public CZPApplicationMeta {
 public:
  // Name of the user guide, in the folder that holds the plug-in bundle.
  static constexpr const wchar_t* kUserGuideName = L"KestrixPluginUsersGuide.pdf";

  explicit CZPApplication(CApplication* application) : CZPApplicationMeta(application) {}
  ~CZPApplication() override = default;

  // The grain dialog, CZephyraFilter.
  CGenericDialog* NewMainWindow() override;
  // A new grain filter that answers its value look-ups through the
  // application; the image data provider keeps 16-bit samples on the host's
  // range for it, and tells it whether the image has one channel.
  CImageFilter* NewImageFilter() override;
  void OnLoadApplication() override {}
  void OnPresetChanged(CPreset* preset) override { (void)preset; }
  // The About box above the main window.
  void ShowAbout() override;
  // Opens the user guide with the desktop's default application, or tells
  // the user "Unable to locate help file".
  void ShowHelp() override;
  // The preferences dialog, over the main window when there is one.
  void ShowPreferences() override;
  // Fills the grain filter's profile: three levels of eleven bands that ask
  // for no noise reduction. The image is not read.
  int16_t BuildProfile() override;
};

TARVELLO_NS_END
