// A plain control that fills itself with its background and can show a
// theme image (the About logo, the bracketing icon, the preview logo).
#pragma once

#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

class CStaticBox : public CGenericControl {
 public:
  CStaticBox(CGenericControl* parent, const UIChar* text);
  ~CStaticBox() override;
  int GetPlatformControlType() override { return PLATFORM_VIEW_STATIC; }
  // Takes the pointer (for its tool tip) but shows no hover state.
  bool HasMouseEvents() override { return true; }
  void OnMouseMove(CDPoint*) override {}
  void OnMouseEnter() override {}
  void OnMouseLeave() override {}
  void OnDraw(MacControlDC* dc) override;

  int GetImageID() const { return m_imageID; }
  void SetImageID(int id) { m_imageID = id; }

 protected:
  int m_imageID;
};

TARVELLO_NS_END
