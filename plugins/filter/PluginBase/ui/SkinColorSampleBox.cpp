/*
 * Draws a white outline on the full rectangle, then fills the inside, one pixel in, with black or
 * with a colour bed whose points all get one colour from GetHSL.
 */
#include "ui/SkinColorSampleBox.h"

#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

CSkinColorSampleBox::CSkinColorSampleBox(CGenericControl* parent, const UIChar* text)
    : CStaticBox(parent, text), m_hue(0), m_saturation(0), m_luminance(0), m_black(true) {
  SetWidth(20);
  SetHeight(20);
}

CSkinColorSampleBox::~CSkinColorSampleBox() = default;

void CSkinColorSampleBox::GetHSL(CDRect*, int, int, int& h, int& s, int& l) {
  // 255 becomes 65280; the setters do not limit their input.
  h = m_hue * 256;
  s = m_saturation * 256;
  l = m_luminance * 256;
}

void CSkinColorSampleBox::OnDraw(MacControlDC* dc) {
  if (!dc || !IsVisible()) return;
  dc->BeginDraw();
  CDRect r;
  GetDrawRect(&r);
  dc->DrawRect(&r, dc->GetWhiteColor());
  CDRect inner = MakeCDRect(r.top + 1, r.left + 1, r.bottom - 1, r.right - 1);
  if (m_black)
    dc->FillRect(&inner, dc->GetBlackColor());
  else
    DrawColorBed(dc, &inner);
  dc->EndDraw();
}

TARVELLO_NS_END
