// An editable combo: a text box over the drop-down's client area whose list
// is filtered to the entries that begin with the typed text (letter case
// aside). The save-preset dialog picks a preset name and group with it.
#pragma once

#include <string>
#include <vector>

#include "ui/GenericDropDown.h"
#include "ui/TextBox.h"

TARVELLO_NS_BEGIN

class CEditDropDown;

class CEditDropDownTextBox : public CTextBox {
 public:
  CEditDropDownTextBox(CGenericControl* parent, const UIChar* text, CEditDropDown* owner);
  ~CEditDropDownTextBox() override;
  void SetRect(CDRect*) override {}
  // Return, Escape, Down and Up act on the list (see the combo).
  bool OnKeyDown(int key) override;
  // Typing filters the list and shows the matches.
  bool OnKeyUp(int key) override;
  // Losing the focus closes the list.
  void OnFocus(bool gained) override;

  // The combo's client rectangle, one pixel in at the top and bottom, one
  // out at the left and in at the right.
  void Align();
  void SetOwner(CEditDropDown* owner) { m_owner = owner; }

 private:
  CEditDropDown* m_owner;
};

class CEditDropDown : public CGenericDropDown {
 public:
  // Characters of the typed text that take part in the filter.
  static constexpr int kFilterLength = 63;

  CEditDropDown(CGenericControl* parent, const UIChar* text, CGenericDialog* dialog);
  ~CEditDropDown() override;

  void SetRect(CDRect* rect) override;
  // The text box's text.
  void SetText(const UIChar* text) override;
  const UIChar* GetText() override;
  void SetFocus() override;
  void ShowDropDown(bool show) override { ShowDropDown(show, false); }
  // The chosen entry's text goes into the text box.
  void OnSelectionChange(CTreeItem* item, bool final) override;

  // Showing with filter shows the matches only (nothing when none match).
  // A closed list always holds every entry.
  void ShowDropDown(bool show, bool filter);
  void FilterItems();
  void UnfilterItems();
  // The entries of the list on screen (the matches while filtered).
  int GetNumberOfEntries();
  const UIChar* GetEntry(int index);
  void RemoveAll();
  void AddEntry(const UIChar* text);
  // Ascending by character code (upper case before lower case).
  void SortAll();
  void SetBuffer(UIChar* buffer, int size);
  void ReadControl();

  bool IsFiltered() const { return m_filtered; }
  void SetFiltered(bool filtered) { m_filtered = filtered; }
  bool IsIgnoringSelection() const { return m_ignoreSelection; }
  void SetIgnoreSelection(bool ignore) { m_ignoreSelection = ignore; }
  CEditDropDownTextBox* GetTextBox() { return IsAlive(m_textBox) ? m_textBox : nullptr; }
  // The typed text the list was last filtered by.
  const UIString& GetFilterText() const { return m_filterText; }
  UIString ReadTypedText();

 private:
  CEditDropDownTextBox* m_textBox;
  std::vector<UIString> m_backup;
  UIChar* m_buffer;
  int m_bufferSize;
  bool m_filtered;
  bool m_ignoreSelection;
  UIString m_filterText;
};

TARVELLO_NS_END
