/*
 * Finds a control's dialog and cross-casts it to the hooks interface; a miss gives null.
 */
#include "workbench/FilterDialogHooks.h"

#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

CFilterDialogHooks* FilterDialogHooksOf(CGenericControl* control) {
  CGenericDialog* dialog = control ? control->GetDialog() : nullptr;
  return dynamic_cast<CFilterDialogHooks*>(dialog);
}

TARVELLO_NS_END
