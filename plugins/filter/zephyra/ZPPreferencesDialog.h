// Zephyra's Preferences dialog: the colour theme and its brightness, the
// main preview's background and the number of threads. Changes show at
// once; Cancel returns to the preferences as they were, OK stores them.
#pragma once

#include "core/FrameworkNamespace.h"
#include "workbench/PreferencesDialog.h"

TARVELLO_NS_BEGIN

class CFilterLabel;
class CFilterSlider;

class CZPPreferencesDialog : public CPreferencesDialog {
 public:
  explicit CZPPreferencesDialog(CApplication* application);
  ~CZPPreferencesDialog() override;

  // Two tabs: Interface (theme, brightness, preview background) and
  // Performance (threads).
  void CreateChildren(CFilterParamGroup* spacerGroup, CFilterParamGroup* group, CGenericControl* extra) override;

  CFilterLabel* GetColorNameLabel() { return m_colorNameLabel; }

 private:
  CFilterLabel* m_colorNameLabel;
};

TARVELLO_NS_END
