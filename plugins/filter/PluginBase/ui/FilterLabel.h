// A custom-drawn static text, single- or multi-line: the captions of
// dialogs and the name labels of sliders and drop-downs.
#pragma once

#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

class CFilterLabel : public CGenericControl {
 public:
  // Multi-line, 18 high, the text is also the tool tip.
  CFilterLabel(CGenericControl* parent, const UIChar* text);
  ~CFilterLabel() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_LABEL; }
  // Stores the text and redraws; the tool tip stays.
  void SetText(const UIChar* text) override;
  // Background, then the text left-aligned: wrapped from the top when
  // multi-line, else one line centred vertically and clipped at the right.
  void OnDraw(MacControlDC* dc) override;

  virtual bool IsMultiline() { return m_multiline; }
  virtual void SetMultiline(bool multiline) { m_multiline = multiline; }

 private:
  bool m_multiline;
};

TARVELLO_NS_END
