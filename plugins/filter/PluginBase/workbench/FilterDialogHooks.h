// What the workbench's preview controls (the image view, the preview tabs,
// the undo list) ask of the filter dialog they sit in. The filter dialog
// implements it; a control whose dialog does not gets the answers of a
// dialog that shows no mask and has nothing to undo.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CGenericControl;

class CFilterDialogHooks {
 public:
  virtual ~CFilterDialogHooks() = default;

  // 0 when no mask is shown; a product's view shows its mask for 1 or 2.
  virtual int GetShowMask() { return 0; }
  // The states of the image view's context-menu items.
  virtual bool GetPreviewPopupMenuItemEnabled(int action) = 0;
  virtual bool GetPreviewPopupMenuItemChecked(int action) = 0;
  // Undo, redo and a jump in the current preview's history (index -1: the
  // settings the dialog opened with).
  virtual void DoUndo() = 0;
  virtual void DoRedo() = 0;
  virtual void GoToHistory(int index) = 0;
};

// The hooks of the control's dialog, or null.
CFilterDialogHooks* FilterDialogHooksOf(CGenericControl* control);

TARVELLO_NS_END
