// Bracketing: a series of preview tabs that differ in one parameter by a
// fixed step, side by side for comparison. The filter dialog makes the
// series (CGenericFilterDlg::DoBracketing); the Parameter Bracketing dialog
// chooses the parameter, the number of previews, the step and whether the
// open previews are replaced, and keeps the choices in the preferences
// 'prBp', 'prBr', 'prBs' and 'prBc'.
#pragma once

#include <vector>

#include "ui/GenericDialog.h"
#include "ui/SimpleList.h"

TARVELLO_NS_BEGIN

// The preferences that keep the Parameter Bracketing dialog's choices: the
// parameter, the number of previews, the step and whether the series
// replaces the open previews.
constexpr long kBracketingParameterKey = 'prBp';
constexpr long kBracketingPreviewsKey = 'prBr';
constexpr long kBracketingStepKey = 'prBs';
constexpr long kBracketingReplaceKey = 'prBc';

class CFilterCheckbox;
class CFilterDropDown;
class CValue;

// One bracketing request.
class CParameterBracketing {
 public:
  long m_valueKey = 0;
  int m_previews = 0;
  int m_step = 0;
};

// Recent bracketing requests, the most recent first.
class CBracketingList : public CSimpleList<CParameterBracketing> {
 public:
  ~CBracketingList() override = default;
  void Init() override {}
};

// The values of one series: the tab that keeps the current value stands at
// `centre` (counted from the first tab of the series), the others step away
// from it by `step` value units, each within the value's range.
struct CBracketingSeries {
  int centre = 0;
  std::vector<int> values;
};

// The series of `total` tabs around the current value `current` of a value
// with the range min..max and the value step `unit`. The current value is
// moved off the centre when the series would run past an end of the range.
// A step or unit below 1 counts as 1 (a missing preference reads as 0).
CBracketingSeries MakeBracketingSeries(int current, int minValue, int maxValue, int unit, int step, int total);

// The Parameter Bracketing dialog.
class CBracketingDialog : public CGenericDialog {
 public:
  explicit CBracketingDialog(CApplication* application);
  ~CBracketingDialog() override;

  void CreateControl(bool update) override;
  void DeclareDialog() override;
  // A choice changed: the steps offered follow the parameter's format.
  void PostUpdatePreview(int step, bool redraw, bool process) override;
  // Stores the four choices in the preferences and saves them.
  bool OnBeforeOK() override;
  // The dialog's controls: the spacers into the first group, the body into
  // the second.
  virtual void CreateChildren(CFilterParamGroup* spacerGroup, CFilterParamGroup* group, CGenericControl* extra);

  int GetPreviews() const { return m_previews; }
  int GetStep() const { return m_step; }
  int GetParameterKey() const { return m_parameterKey; }
  int GetReplace() const { return m_replace; }
  CFilterDropDown* GetPreviewsDropDown() { return m_previewsDropDown; }
  CFilterDropDown* GetStepDropDown() { return m_stepDropDown; }
  CFilterDropDown* GetParameterDropDown() { return m_parameterDropDown; }
  CFilterCheckbox* GetReplaceBox() { return m_replaceBox; }

 private:
  // The session's current value of the chosen parameter, or null.
  CValue* ChosenValue();
  void FillParameters();

  int m_previews;
  int m_step;
  int m_parameterKey;
  int m_replace;
  CFilterDropDown* m_previewsDropDown;
  CFilterDropDown* m_stepDropDown;
  CFilterDropDown* m_parameterDropDown;
  CFilterCheckbox* m_replaceBox;
};

TARVELLO_NS_END
