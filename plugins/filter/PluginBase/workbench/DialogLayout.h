// Layout pieces the workbench's small dialogs share: the engraved outer
// group that holds a dialog's content above its button row, borderless
// rows and columns, and blank spacers.
#pragma once

#include "core/FrameworkNamespace.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

class CFilterParamGroup;
class CGenericControl;
class CGenericDialog;

// In the dialog's main group (made when missing): an untitled group with the
// engraved border, stretched across the dialog with 5 pixels of padding and
// 50 left free at the bottom for the buttons. Null when refused.
CFilterParamGroup* AddDialogOuterGroup(CGenericDialog* dialog);

// An untitled group without a border that lays its children out in the
// direction. Null when refused.
CFilterParamGroup* AddBorderlessGroup(CFilterParamGroup* parent, AlignDirection direction);

// Blank squares of the given size in the group, one or count of them.
void AddBlankSpacer(CGenericControl* group, int size, int count = 1);

TARVELLO_NS_END
