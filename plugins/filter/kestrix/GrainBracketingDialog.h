// Kestrix's Parameter Bracketing dialog: the framework's dialog with the
// grain product's Parameter list (CBraketComboBox: its wheel visits every
// entry, separators too, and every change re-fills the steps), and lists
// that do not ask for an update at once on a change.
#pragma once

#include "core/FrameworkNamespace.h"
#include "workbench/Bracketing.h"

TARVELLO_NS_BEGIN
namespace Grain {

class CGrainBracketingDialog : public CBracketingDialog {
 public:
  using CBracketingDialog::CBracketingDialog;

 protected:
  CFilterDropDown* NewParameterDropDown(CGenericControl* parent, const UIChar* caption, int* key) override;
  bool ListsUpdateInstantly() override { return false; }
};

}  // namespace Grain
TARVELLO_NS_END
