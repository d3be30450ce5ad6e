/*
 * Paints a control in one BeginDraw/EndDraw pass, background first and the image over it; an image
 * ID of 0 leaves the background alone.
 */
#include "ui/StaticBox.h"

#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CStaticBox::CStaticBox(CGenericControl* parent, const UIChar* text) : CGenericControl(parent, text), m_imageID(0) {
  SetToolTip(text);
}

CStaticBox::~CStaticBox() = default;

void CStaticBox::OnDraw(MacControlDC* dc) {
  if (!dc) return;
  CDRect r;
  GetDrawRect(&r);
  dc->BeginDraw();
  dc->FillRect(&r, GetBackgroundColor(dc));
  if (m_imageID != 0) dc->DrawImage(&r, m_imageID);
  dc->EndDraw();
}

TARVELLO_NS_END
