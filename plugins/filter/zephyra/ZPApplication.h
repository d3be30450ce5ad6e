// CZPApplication: the product object Zephyra hands to the framework's
// application. On top of the tables of CZPApplicationMeta it supplies the
// noise filter (with the image's noise profile), the commands of the dialog
// (About, Help, Preferences) and the step that measures the image's noise
// before the dialog opens.
#pragma once

#include "ZPApplicationMeta.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CZPApplication : public CZPApplicationMeta {
 public:
  // Name of the user guide, in the folder that holds the plug-in bundle.
  static constexpr const wchar_t* kUserGuideName = L"ZephyraPluginUsersGuide.pdf";

  explicit CZPApplication(CApplication* application) : CZPApplicationMeta(application) {}
  ~CZPApplication() override = default;

  // The noise dialog (a CZephyraFilter), owned by the caller.
  CGenericDialog* NewMainWindow() override;
  // A new noise filter (a CImageZPFilter) that answers its value look-ups
  // through the application and owns a zero-filled noise profile.
  CImageFilter* NewImageFilter() override;
  void OnLoadApplication() override {}
  void OnPresetChanged(CPreset* preset) override { (void)preset; }
  // The About box above the main window.
  void ShowAbout() override;
  // Opens the user guide with the desktop's default application, or tells
  // the user "Unable to locate help file".
  void ShowHelp() override;
  // The preferences dialog over the main window (without a parent when
  // there is none).
  void ShowPreferences() override;
  // Measures the noise of the host's filter area into the image filter's
  // profile, on as many tasks as the thread-count preference says (0: the
  // processor count, at most 8), in 600-pixel tiles with 92 pixels of
  // padding. Without an image (the About call) every profile value is 1.
  // The pass's error (a tile that could not be loaded), 0 when measured.
  int16_t BuildProfile() override;
};

TARVELLO_NS_END
