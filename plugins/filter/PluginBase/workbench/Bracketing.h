// Bracketing: a series of preview tabs that differ in one parameter by a
// fixed step, side by side for comparison. The filter dialog makes the
// series (CGenericFilterDlg::DoBracketing); the Parameter Bracketing dialog
// chooses the parameter, the number of previews, the step and whether the
// open previews are replaced, and keeps the choices in the preferences
// 'prBp', 'prBr', 'prBs' and 'prBc'.
#pragma once

#include <vector>

#include "ui/FilterDropDown.h"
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
class CValue;

// A list of the Parameter Bracketing dialog. Its entries carry numbers of
// their own (value keys, numbers of previews, steps), not their positions:
// the wheel and the Up and Down keys move to the neighbouring entry, over
// separators, and stop at the ends; Home and End choose the first and the
// last entry. A value that is no entry's is left as it is.
class CBracketingDropDown : public CFilterDropDown {
 public:
  using CFilterDropDown::CFilterDropDown;
  void OnMouseWheel(CDPoint* point, int delta) override;
  bool OnKeyDown(int key) override;

 private:
  // Moves `step` entries on (a large step stops at the end).
  void StepEntry(int step);
};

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

 protected:
  // What a product's dialog may change of the dialog's lists: the class of
  // the Parameter list (a new control in `parent`, captioned and bound to
  // `key`), and whether the three lists report every change as one to show
  // at once (the framework's lists do).
  virtual CFilterDropDown* NewParameterDropDown(CGenericControl* parent, const UIChar* caption, int* key);
  virtual bool ListsUpdateInstantly() { return true; }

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
