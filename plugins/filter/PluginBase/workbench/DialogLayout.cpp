/*
 * Each helper asks a parent for a new untitled group and sets its look before handing it back, so
 * a dialog can nest them and need only test the result for null.
 */
#include "workbench/DialogLayout.h"

#include "ui/FilterParamGroup.h"
#include "ui/GenericButton.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

CFilterParamGroup* AddDialogOuterGroup(CGenericDialog* dialog) {
  CFilterParamGroup* main = dialog->GetMainGroup() ? dialog->GetMainGroup() : dialog->AddMainGroup();
  CFilterParamGroup* outer = main ? main->AddGroup(UI_TEXT("")) : nullptr;
  if (!outer) return nullptr;
  outer->SetBorderStyle(2);
  outer->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
  outer->SetHAlign(CONTROL_ALIGN_STRETCH);
  outer->SetPadding(5);
  outer->SetTopPadding(0);
  outer->SetBottomPadding(50);
  return outer;
}

CFilterParamGroup* AddBorderlessGroup(CFilterParamGroup* parent, AlignDirection direction) {
  CFilterParamGroup* group = parent ? parent->AddGroup(UI_TEXT("")) : nullptr;
  if (!group) return nullptr;
  group->SetDirection(direction);
  group->SetBorder(false);
  return group;
}

// A positive count needs a real group, since the pointer is not tested here; a count of zero or
// less adds nothing.
void AddBlankSpacer(CGenericControl* group, int size, int count) {
  for (int i = 0; i < count; ++i) group->AddElementSafe(new CBlankControl(group, size, size));
}

TARVELLO_NS_END
