// Blocking message and question boxes, run in a nested loop over the
// innermost modal dialog.
#pragma once

#include "core/FrameworkNamespace.h"
#include "ui/UIText.h"

TARVELLO_NS_BEGIN

// An alert with the text and one "OK" button. The flag has no use here.
void MessageBox(const UIChar* text, bool flag = false);
// The same with a detail below the text (why something failed).
void MessageBoxWithDetail(const UIChar* text, const UIString& detail);
// The text with "OK" (the default) and "Cancel"; true when OK was chosen.
// Closing the box or Escape answers false.
bool QuestionBox(const UIChar* text);

TARVELLO_NS_END
