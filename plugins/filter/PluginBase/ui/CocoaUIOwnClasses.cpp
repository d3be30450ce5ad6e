// The filters' window classes: compiled into the deliverable and registered
// under its class prefix the first time a window is made.
#include "ui/CocoaUI.h"

TARVELLO_NS_BEGIN

void CCocoaUI::BindWindowClasses() {}

void CCocoaUI::UnbindWindowClasses() {}

const CUIClassSet& CCocoaUI::BoundWindowClasses() {
  static const CUIClassSet own = RegisterCocoaClasses(TARVELLO_CLASS_PREFIX);
  return own;
}

std::string CCocoaUI::WindowClassesProblem() { return std::string(); }

TARVELLO_NS_END
