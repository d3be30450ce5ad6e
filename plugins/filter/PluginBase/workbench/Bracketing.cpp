/*
 * Lets the user choose a parameter, a step and a number of previews for a bracketing series, and
 * computes the values of such a series. CreateChildren loads the stored choices into fields and
 * gives the controls the addresses of those fields; FillParameters and PostUpdatePreview then fill
 * the lists. The steps on offer depend on the chosen parameter's format, so PostUpdatePreview
 * rebuilds them from ChosenValue. OnBeforeOK writes the fields back to the preferences.
 * MakeBracketingSeries stands apart from the dialog and works on plain numbers.
 */
#include "workbench/Bracketing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/Application.h"
#include "core/Session.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/StaticBox.h"
#include "ui/Translator.h"
#include "ui/ValueDropDownBox.h"
#include "workbench/DialogLayout.h"

TARVELLO_NS_BEGIN

namespace {

constexpr int kDialogIcon = 202;

// The steps offered for a display format: integers for plain and signed
// numbers, percentages for percentages, none for a choice among texts.
struct StepEntry {
  // CBracketingDropDown has a method with the same name as this struct; inside that class the name
  // means the method.
  const UIChar* text;
  int step;
};
// The first entry of each table is also the fallback when the stored step is not in the table.
const StepEntry kIntegerSteps[] = {{UI_TEXT("2"), 2}, {UI_TEXT("4"), 4}, {UI_TEXT("6"), 6}, {UI_TEXT("8"), 8},
                                   {UI_TEXT("10"), 10}};
const StepEntry kPercentSteps[] = {{UI_TEXT("5%"), 5},   {UI_TEXT("10%"), 10}, {UI_TEXT("15%"), 15},
                                   {UI_TEXT("20%"), 20}, {UI_TEXT("25%"), 25}, {UI_TEXT("30%"), 30}};

// The parameter choice's tool tip (the portrait product's table holds the
// same text under another name).
const UIChar* SelectTheParameterText() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
  return TRANSLATOR::_Selecttheparameter;
#else
  return TRANSLATOR::_Select_the_parameter;
#endif
}

}  // namespace

// Only the sign of delta counts: a positive one moves to the previous entry, a negative one to the
// next, by one entry however large it is.
void CBracketingDropDown::OnMouseWheel(CDPoint*, int delta) { StepEntry(delta < 0 ? 1 : delta > 0 ? -1 : 0); }

bool CBracketingDropDown::OnKeyDown(int key) {
  const int many = GetEntriesCount();
  switch (key) {
    case KEY_DOWN: StepEntry(1); return true;
    case KEY_UP: StepEntry(-1); return true;
    // The entry count is more than the moves available from any position, so StepEntry stops at
    // the last selectable entry; its negative does the same towards the first. Both keys count as
    // handled even if nothing moves.
    case KEY_END: StepEntry(many); return true;
    case KEY_HOME: StepEntry(-many); return true;
    default: return false;
  }
}

void CBracketingDropDown::StepEntry(int step) {
  CValueDropDownBox* box = GetBox();
  const int count = GetEntriesCount();
  if (!box || step == 0 || count == 0) return;
  // Entry values are unsigned, so the bound integer is converted before it is compared.
  const unsigned int current = static_cast<unsigned int>(GetInt());
  int at = -1;
  for (int i = 0; i < count && at < 0; ++i)
    if (!box->IsSeparator(i) && box->GetEntryValue(i) == current) at = i;
  // A value that matches no entry gives no starting point, so the choice stays as it is.
  if (at < 0) return;
  const int direction = step > 0 ? 1 : -1;
  int target = at;
  // Separators are passed over without using up a move. With a separator at index 2, one step down
  // from index 1 lands on index 3. At either end the last entry reached is kept.
  for (int i = at + direction, left = step * direction; i >= 0 && i < count && left > 0; i += direction) {
    if (box->IsSeparator(i)) continue;
    target = i;
    --left;
  }
  if (target == at) return;
  SetInt(static_cast<int>(box->GetEntryValue(target)));
  OnValueChanged();
  // The change handler may have destroyed this control, so it is redrawn only if it still exists.
  if (IsAlive(this)) RedrawControl(true, false);
}

// The current value sits at index centre, and its neighbours differ by step / unit. For 50 in 0 to
// 100 with unit 1, step 10 and total 5, the series is 30, 40, 50, 60, 70 with centre 2. A total
// below 1 gives a series without values. minValue must not exceed maxValue, since std::clamp needs
// ordered bounds.
CBracketingSeries MakeBracketingSeries(int current, int minValue, int maxValue, int unit, int step, int total) {
  CBracketingSeries series;
  if (total < 1) return series;
  step = std::max(step, 1);
  unit = std::max(unit, 1);
  const int half = total / 2;
  // Where the current value stands in the series: in the middle, unless the
  // steps above (or below) it would leave the range.
  const double above = static_cast<double>(unit) * (maxValue - current) / step;
  // Zero or less means at most half steps fit above, rounding a partial step up. For 95 in 0 to
  // 100 with step 10 and total 5, above is 0.5 and a is -1, so centre becomes 3 and the series is
  // 65, 75, 85, 95, 100.
  const int a = static_cast<int>(std::ceil(above - half));
  int shift;
  if (a <= 0) {
    shift = a;
  } else {
    const double below = static_cast<double>(unit) * (current - minValue) / step;
    // Reached only with enough room above. For 5 in 0 to 100 with step 10 and total 5, below is
    // 0.5 and the shift is 2, so the series starts at the current value: 5, 15, 25, 35, 45.
    shift = std::max(0, static_cast<int>(std::floor(total * 0.5 - below)));
  }
  series.centre = std::clamp(half - shift, 0, total - 1);
  series.values.reserve(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) {
    // Multiplying before dividing keeps fractional steps: unit 2 and step 5 around 50 give 45, 48,
    // 50, 52, 55, as the division truncates towards zero.
    const long long v = current + (static_cast<long long>(i - series.centre) * step) / unit;
    // Clamping can repeat a limit in a narrow range: 5 in 0 to 10 with step 10 and total 5 gives
    // 0, 0, 0, 5, 10.
    series.values.push_back(static_cast<int>(std::clamp<long long>(v, minValue, maxValue)));
  }
  return series;
}

CBracketingDialog::CBracketingDialog(CApplication* application)
    : CGenericDialog(application),
      m_previews(3),
      m_step(2),
      m_parameterKey(0),
      m_replace(1),
      m_previewsDropDown(nullptr),
      m_stepDropDown(nullptr),
      m_parameterDropDown(nullptr),
      m_replaceBox(nullptr) {}

CBracketingDialog::~CBracketingDialog() = default;

void CBracketingDialog::DeclareDialog() {
  CFilterParamGroup* group = AddDialogOuterGroup(this);
  if (group) {
    group->SetFirstElementPos(1);
    group->SetBorderPadding(1);
    group->SetElementPadding(1);
    // The one group serves both as the place for the spacer and as the parent of the body.
    CreateChildren(group, group, nullptr);
  }
  AddOKButton();
  AddCancelButton();
  SetDialogDeclared(true);
}

void CBracketingDialog::CreateChildren(CFilterParamGroup* spacerGroup, CFilterParamGroup* group, CGenericControl*) {
  CApplication* application = GetDialogApplication();
  CPreferences* preferences = application ? application->GetPreferences() : nullptr;
  // Loaded before the controls are made, because FillParameters checks the stored key against the
  // parameters on offer. Without preferences the constructor's values stand.
  if (preferences) {
    m_parameterKey = preferences->GetPrefParam(kBracketingParameterKey);
    m_previews = preferences->GetPrefParam(kBracketingPreviewsKey);
    m_step = preferences->GetPrefParam(kBracketingStepKey);
    m_replace = preferences->GetPrefParam(kBracketingReplaceKey) == 1 ? 1 : 0;
  }
  // The list below offers just these three counts, and StepEntry cannot move from a value that has
  // no entry. The step is checked later, in PostUpdatePreview, because its list depends on the
  // parameter.
  if (m_previews != 3 && m_previews != 5 && m_previews != 7) m_previews = 3;

  AddBlankSpacer(spacerGroup, 3, 3);
  CFilterParamGroup* body = group->AddGroup(UI_TEXT(""));
  if (!body) return;
  body->SetBorderPadding(10);
  AddBlankSpacer(body, 3, 4);

  if (CFilterParamGroup* row = body->AddGroup(UI_TEXT(""))) {
    row->SetDirection(ALIGN_HORIZONTAL);
    row->SetBorder(false);
    auto* icon = static_cast<CStaticBox*>(row->AddElementSafe(new CStaticBox(row, UI_TEXT(""))));
    if (icon) {
      icon->SetImageID(kDialogIcon);
      icon->SetVAlign(CONTROL_ALIGN_START);
      icon->SetWidth(42);
      icon->SetHeight(42);
    }
    AddBlankSpacer(row, 10);
    auto* text = static_cast<CFilterLabel*>(
        row->AddElementSafe(new CFilterLabel(row, TRANSLATOR::_Bracketing_will_create_a_series_of)));
    if (text) {
      text->SetWidth(280);
      text->SetHeight(80);
      text->SetFont(7);
    }
    AddBlankSpacer(row, 5);
  }

  AddBlankSpacer(body, 20);
  const bool instant = ListsUpdateInstantly();
  m_parameterDropDown = static_cast<CFilterDropDown*>(
      body->AddElementSafe(NewParameterDropDown(body, TRANSLATOR::_Parameter, &m_parameterKey)));
  if (m_parameterDropDown) {
    m_parameterDropDown->SetToolTip(SelectTheParameterText());
    m_parameterDropDown->SetLabelWidth(130);
    m_parameterDropDown->SetInstantUpdate(instant);
    // Needs m_parameterDropDown to be set, as it adds the entries straight to that list.
    FillParameters();
  }

  AddBlankSpacer(body, 3, 2);
  m_previewsDropDown = static_cast<CFilterDropDown*>(
      body->AddElementSafe(new CBracketingDropDown(body, TRANSLATOR::_NumberofPreviews, &m_previews)));
  if (m_previewsDropDown) {
    m_previewsDropDown->SetToolTip(TRANSLATOR::_Select_the_number_of_generated_previews);
    m_previewsDropDown->SetHAlign(CONTROL_ALIGN_START);
    m_previewsDropDown->SetLabelWidth(130);
    m_previewsDropDown->SetWidth(250);
    m_previewsDropDown->AddEntry(UI_TEXT("3"), 3);
    m_previewsDropDown->AddEntry(UI_TEXT("5"), 5);
    m_previewsDropDown->AddEntry(UI_TEXT("7"), 7);
    m_previewsDropDown->SetInstantUpdate(instant);
  }

  AddBlankSpacer(body, 3, 1);
  // Starts without entries; PostUpdatePreview adds those that suit the chosen parameter.
  m_stepDropDown =
      static_cast<CFilterDropDown*>(body->AddElementSafe(new CBracketingDropDown(body, TRANSLATOR::_BracketingStep_, &m_step)));
  if (m_stepDropDown) {
    m_stepDropDown->SetToolTip(TRANSLATOR::_Select_the_bracketing_step);
    m_stepDropDown->SetHAlign(CONTROL_ALIGN_START);
    m_stepDropDown->SetLabelWidth(130);
    m_stepDropDown->SetWidth(250);
    m_stepDropDown->SetInstantUpdate(instant);
  }

  AddBlankSpacer(body, 3, 5);
  m_replaceBox =
      static_cast<CFilterCheckbox*>(body->AddElementSafe(new CFilterCheckbox(body, TRANSLATOR::_Replaceopenpreviews, &m_replace)));
  if (m_replaceBox) m_replaceBox->SetWidth(300);
  AddBlankSpacer(body, 3, 2);
}

CFilterDropDown* CBracketingDialog::NewParameterDropDown(CGenericControl* parent, const UIChar* caption, int* key) {
  return new CBracketingDropDown(parent, caption, key);
}

void CBracketingDialog::FillParameters() {
  CApplication* application = GetDialogApplication();
  CValueList* current = application ? application->GetSession()->GetCurrent() : nullptr;
  if (!current) return;
  bool offered = false;
  bool keep = false;
  int first = 0;
  long lastParent = 0;
  for (CValue& value : current->GetValues()) {
    // Offers only level 2 values that carry both behaviours.
    if (value.GetValueLevel() != 2 || !value.CheckValueBehaviour(VB_PresetDocument) ||
        !value.CheckValueBehaviour(VB_Bracketing))
      continue;
    // The groups of the parameters stand apart.
    if (offered && value.GetValueParentKey() != lastParent) m_parameterDropDown->AddSeparator();
    m_parameterDropDown->AddEntry(value.GetValueDescription(), static_cast<unsigned int>(value.GetValueKey()));
    if (!offered) first = static_cast<int>(value.GetValueKey());
    if (value.GetValueKey() == m_parameterKey) keep = true;
    offered = true;
    // Moves on only for offered values, so a group with none of them adds no separator of its own.
    // Values of one group have to be adjacent in the list to stay together.
    lastParent = value.GetValueParentKey();
  }
  // A stored key survives if it is among the entries. Otherwise the first offered parameter is
  // taken, or 0 if there is none.
  if (!keep) m_parameterKey = offered ? first : 0;
}

// Looks the key up afresh on each call, so the result follows the latest choice in the parameter
// list.
CValue* CBracketingDialog::ChosenValue() {
  CApplication* application = GetDialogApplication();
  return application ? application->GetSession()->GetCurrent()->GetByKey(m_parameterKey) : nullptr;
}

// Ignores its arguments and works from the chosen value alone. Without a value or a step list,
// both lists and m_step stay unchanged.
void CBracketingDialog::PostUpdatePreview(int, bool, bool) {
  CValue* value = ChosenValue();
  if (!value || !m_stepDropDown) return;
  // Cleared first, since the entries of the previous parameter would otherwise remain in front of
  // the new ones.
  m_stepDropDown->RemoveAll();
  const ValueFormat format = value->GetFormat();
  const StepEntry* first = nullptr;
  size_t count = 0;
  if (format == VF_Plain || format == VF_Signed) {
    first = kIntegerSteps;
    count = std::size(kIntegerSteps);
  } else if (format == VF_Percent || format == VF_SignedPercent) {
    first = kPercentSteps;
    count = std::size(kPercentSteps);
  }
  bool offered = false;
  for (size_t i = 0; i < count; ++i) {
    m_stepDropDown->AddEntry(first[i].text, static_cast<unsigned int>(first[i].step));
    // A step found in both tables outlives a change of format: 10 stays when going from
    // percentages to integers, while 15 becomes 2.
    offered = offered || first[i].step == m_step;
  }
  // A step the list does not offer (one chosen for a parameter of another
  // kind) would show as an empty choice: the first step is taken instead.
  if (count > 0 && !offered) m_step = first[0].step;
  // A choice among texts has no distance to step by, so the step and the number of previews are
  // both disabled for it.
  const bool stepped = format != VF_List;
  m_stepDropDown->EnableControl(stepped);
  if (m_previewsDropDown) m_previewsDropDown->EnableControl(stepped);
  // Comes after m_step is settled, so that the list shows the step that is really in use.
  m_stepDropDown->UpdateControl();
  m_stepDropDown->RedrawControl(true, false);
}

void CBracketingDialog::CreateControl(bool update) {
  CGenericDialog::CreateControl(update);
  Size(410, 360, true);
  if (m_parameterDropDown) m_parameterDropDown->UpdateControl();
  // Called directly to fill the step list for the initial parameter, before the controls are
  // aligned.
  PostUpdatePreview(0, true, true);
  AlignDialogControls(ALIGN_FREEFORM, 2, nullptr, false);
}

bool CBracketingDialog::OnBeforeOK() {
  CApplication* application = GetDialogApplication();
  if (application) {
    CPreferences* preferences = application->GetPreferences();
    // Choices corrected while the dialog was being filled, such as an unlisted step, reach the
    // preferences only here.
    preferences->SetPrefParam(kBracketingParameterKey, m_parameterKey);
    preferences->SetPrefParam(kBracketingPreviewsKey, m_previews);
    preferences->SetPrefParam(kBracketingStepKey, m_step);
    preferences->SetPrefParam(kBracketingReplaceKey, m_replace);
    // A failed save is reported but does not keep the dialog open; the base class decides the
    // result.
    if (!application->SavePreferences()) application->ReportUnsavedSettings("preferences");
  }
  return CGenericDialog::OnBeforeOK();
}

TARVELLO_NS_END
