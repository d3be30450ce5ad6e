// The labelled list drop-down of the dialogs: a caption and a value box
// listing named entries; choosing one sets the value to its number. The
// zoom, preset and product combo boxes of the filter dialogs derive from it.
#pragma once

#include "ui/FilterParameterButton.h"

TARVELLO_NS_BEGIN

class CLabel;
class CValueDropDownBox;

class CFilterDropDown : public CFilterParameterButton {
 public:
  // Owns the box; a list value (format 4) fills it with its enum entries.
  CFilterDropDown(CGenericControl* parent, const UIChar* text, CValue* value, CValueDropDownBox* box);
  CFilterDropDown(CGenericControl* parent, const UIChar* text, CValue* value);
  CFilterDropDown(CGenericControl* parent, const UIChar* text, int* data);
  ~CFilterDropDown() override;

  void SetRect(CDRect* rect) override;
  // One entry per notch (down for a negative delta), within the range; in
  // the film-grain product's build over an entry with empty text.
  void OnMouseWheel(CDPoint* point, int delta) override;
  // A click on the box opens its menu, then the change is announced.
  void OnClicked(CDPoint* point) override;
  // Down, Up, End and Home within the range.
  bool OnKeyDown(int key) override;
  void OnDraw(MacControlDC* dc) override;
  int GetStyle() override { return m_dropDownStyle; }
  int* GetStylePtr() override { return &m_dropDownStyle; }
  void SetStyle(int style) override { m_dropDownStyle = style; }

  virtual void AddEntry(const UIChar* text, unsigned int value);
  virtual void AddEntry(const UIChar* text);
  virtual void AddSeparator();
  virtual void RemoveAll();
  virtual void SelectEntry(unsigned int value);
  virtual int GetEntriesCount();
  // Hooks of derived drop-downs that fill their entries and selection.
  virtual void Reload() {}
  virtual void UpdateSelection() {}
  // Takes effect at the next SetRect.
  virtual void SetLabelWidth(int width) { m_labelWidth = width; }

  void Construct(CGenericControl* parent, const UIChar* text, CValue* value, CValueDropDownBox* box);
  CValueDropDownBox* GetBox() { return m_box; }
  CLabel* GetLabel() { return m_label; }
  int GetLabelWidth() const { return m_labelWidth; }

 protected:
  // The value plus step, within the range, written and announced.
  void StepValue(long long value);
  // The value one notch of the wheel leads to, before the range is applied:
  // the next entry, or the one after it when the next has empty text and
  // `overEmptyEntries` is set.
  long long WheelTarget(int delta, bool overEmptyEntries);

 private:

  int m_dropDownStyle;
  int m_labelWidth;
  CLabel* m_label;
  CValueDropDownBox* m_box;
};

TARVELLO_NS_END
