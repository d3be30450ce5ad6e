// A drop-down with two spin buttons, previous and next, left of its arrow
// button; what previous and next mean is the derived class's. The undo list
// and the tab list derive from it.
#pragma once

#include "ui/GenericButton.h"
#include "ui/GenericDropDown.h"

TARVELLO_NS_BEGIN

class CSpinDropDown;

class CSpinDropDownButton : public CPushButton {
 public:
  CSpinDropDownButton(CGenericControl* parent, const UIChar* text, CSpinDropDown* owner, bool next);
  ~CSpinDropDownButton() override;
  // Placed only by Align.
  void SetRect(CDRect*) override {}
  // A repeating button steps at the press and on every repeat tick.
  void OnMouseDown(CDPoint* point) override;
  // A button that does not repeat steps when clicked.
  void OnClicked(CDPoint* point) override;

  // The left (previous) or right (next) half of the owner's client area.
  void Align();
  void OnPress();
  bool IsNext() const { return m_next; }
  void SetOwner(CSpinDropDown* owner) { m_owner = owner; }

 private:
  CSpinDropDown* m_owner;
  bool m_next;
};

class CSpinDropDown : public CGenericDropDown {
 public:
  CSpinDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog);
  ~CSpinDropDown() override;

  void SetRect(CDRect* rect) override;
  // The parts as for any drop-down, then each button by what it can do.
  void EnableControl(bool enable) override;

  virtual void Next() = 0;
  virtual void Previous() = 0;
  virtual bool HasNext() = 0;
  virtual bool HasPrevious() = 0;
  virtual bool HasMenu() { return HasNext() || HasPrevious(); }

  // Enables each button by what it can do, and redraws them.
  void Refresh();
  // The button style of both spin buttons and of the arrow button.
  void SetStyle(int style);
  CSpinDropDownButton* GetNextButton() { return IsAlive(m_nextButton) ? m_nextButton : nullptr; }
  CSpinDropDownButton* GetPreviousButton() { return IsAlive(m_previousButton) ? m_previousButton : nullptr; }

 private:
  CSpinDropDownButton* m_nextButton;
  CSpinDropDownButton* m_previousButton;
};

TARVELLO_NS_END
