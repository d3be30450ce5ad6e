// The value box of list drop-downs and of the zoom box: a component that
// shows the text of the entry whose number equals its holder's integer, and
// lets the user pick another entry from a pop-up menu. Its owner draws it,
// hands it the clicks that hit it, and announces the change afterwards.
#pragma once

#include "ui/ControlComponent.h"
#include "ui/SimpleList.h"
#include "ui/UIText.h"

TARVELLO_NS_BEGIN

class CValueDropDownBox : public CValueComponent {
 public:
  // The number of a separator entry (its text is empty).
  static constexpr unsigned int kSeparator = 65535;

  CValueDropDownBox(CGenericControl* owner, CValueHolder* holder);
  ~CValueDropDownBox() override;

  void OnDraw(MacControlDC* dc) override;
  // The button style the box is drawn in (0 and 2 framed, 1 flat).
  virtual int GetStyle() { return m_style; }
  virtual int* GetStylePtr() { return &m_style; }
  virtual void SetStyle(int style) { m_style = style; }
  // Entries beyond 200 are dropped (texts and numbers each on their own).
  virtual void AddEntry(const UIChar* text, unsigned int value);
  // Numbered by its position: the number of texts held before it.
  virtual void AddEntry(const UIChar* text);
  virtual void AddSeparator();
  virtual void RemoveAll();
  // Sets the holder's integer; the number need not belong to an entry.
  virtual void SelectEntry(unsigned int value);
  virtual int GetEntriesCount();
  // The first entry whose number is the current value; 0 when none is.
  virtual int GetSelection();
  // The selected entry's text; empty without entries.
  virtual const UIChar* GetSelectionText();
  // Pops the entries up as a menu under the box and takes the choice.
  virtual void ShowDropDown();
  void OnClicked(CDPoint*) { ShowDropDown(); }

  // The entry's text and number; null and 0 outside the entries.
  const UIChar* GetEntryText(int index);
  unsigned int GetEntryValue(int index);
  // Whether an entry is a separator (an empty text with the separator's
  // number).
  bool IsSeparator(int index);
  // Whether the menu shows the entry as a separator: a separator, or in the
  // film-grain product's build any entry with empty text.
  bool ShowsAsSeparator(int index);
  // The width of the arrow part for the owner's font.
  int GetArrowWidth();

 private:
  int m_style;
  CSimpleList<UIString> m_texts;
  CSimpleList<unsigned int> m_values;
};

TARVELLO_NS_END
