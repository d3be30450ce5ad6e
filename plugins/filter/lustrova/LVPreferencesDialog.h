// Lustrova's Preferences dialog: three tabs, Skin Tones Mask (the latitude
// of a picked colour, the switch to expanding after a pick, the centre
// weighting of the automatic mask), Interface (theme, brightness, the
// backgrounds of the main preview and of the thumbnails, the thumbnails'
// mask colour) and Performance (threads, thumbnail cache and size).
// Changes show at once; Cancel returns to the preferences as they were; OK
// stores them and measures the automatic mask again with the new settings.
#pragma once

#include "core/FrameworkNamespace.h"
#include "workbench/PreferencesDialog.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CFilterSlider;

class CLVPreferencesDialog : public CPreferencesDialog {
 public:
  explicit CLVPreferencesDialog(CApplication* application);
  ~CLVPreferencesDialog() override;

  void CreateChildren(CFilterParamGroup* spacerGroup, CFilterParamGroup* group, CGenericControl* extra) override;
  // Writes the preferences document, then measures the automatic mask again
  // (the centre weighting may have changed).
  bool OnBeforeOK() override;
  // Reset also covers the mask defaults and the thumbnails' mask colour.
  std::vector<long> GetResetKeys() override;

  CFilterLabel* GetPreviewShadeLabel() { return m_previewShadeLabel; }
  CFilterLabel* GetThumbnailShadeLabel() { return m_thumbnailShadeLabel; }

 private:
  CFilterLabel* m_previewShadeLabel;
  CFilterLabel* m_thumbnailShadeLabel;
};

TARVELLO_NS_END
