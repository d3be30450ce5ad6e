/*
 * Overrides the framework's factory method to return a newly allocated CBraketComboBox, which
 * receives the caller's key pointer unchanged.
 */
#include "GrainBracketingDialog.h"

#include "GrainSelectControls.h"

TARVELLO_NS_BEGIN
namespace Grain {

CFilterDropDown* CGrainBracketingDialog::NewParameterDropDown(CGenericControl* parent, const UIChar* caption,
                                                              int* key) {
  return new CBraketComboBox(parent, caption, key);
}

}  // namespace Grain
TARVELLO_NS_END
