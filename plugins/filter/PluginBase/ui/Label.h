// The text component of composite controls: the name of a slider or a
// drop-down and the "%" sign after a percentage's number.
#pragma once

#include "ui/ControlComponent.h"

TARVELLO_NS_BEGIN

class CLabel : public CControlComponent {
 public:
  // Empty text (the owner's is shown), the owner's alignment.
  explicit CLabel(CGenericControl* control);
  ~CLabel() override;

  virtual void SetText(const UIChar* text);
  virtual void SetTextAlign(CDTextAlign align) { m_textAlign = align; }
  // In the owner's font: the text colour, lighter while the owner is hot,
  // inactive while it is disabled; shadowed while it is enabled.
  void OnDraw(MacControlDC* dc) override;
  // Its own text, or the owner's when it has none.
  const UIChar* GetText() override;
  // Its own alignment, or the owner's while it is -1.
  CDTextAlign GetTextAlign() override;

 private:
  UIString m_text;
  CDTextAlign m_textAlign;
};

TARVELLO_NS_END
