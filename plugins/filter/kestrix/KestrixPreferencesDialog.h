// Kestrix's Preferences dialog. Interface: the colour theme and its
// brightness, the backgrounds of the main preview and of the thumbnails
// (each with its shade named) and whether a background follows the mask
// colour. Performance: the number of threads and the thumbnail cache and
// size. Changes show at once; Cancel returns to the preferences as they
// were, OK stores them, Reset returns the interface, cache and performance
// preferences to their defaults.
#pragma once

#include "core/FrameworkNamespace.h"
#include "workbench/PreferencesDialog.h"

TARVELLO_NS_BEGIN

class CFilterLabel;

class CZPPreferencesDialog : public CPreferencesDialog {
 public:
  explicit CZPPreferencesDialog(CApplication* application);
  ~CZPPreferencesDialog() override;

  void CreateChildren(CFilterParamGroup* spacerGroup, CFilterParamGroup* group, CGenericControl* extra) override;

  CFilterLabel* GetColorNameLabel() { return m_colorNameLabel; }
  CFilterLabel* GetThumbnailColorNameLabel() { return m_thumbnailColorNameLabel; }

 private:
  CFilterLabel* m_colorNameLabel;
  CFilterLabel* m_thumbnailColorNameLabel;
};

TARVELLO_NS_END
