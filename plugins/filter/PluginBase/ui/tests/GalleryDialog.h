// The gallery: one dialog that shows every control of the toolkit bound to
// values, for the window tests, the screenshots in both themes and the
// drawing benchmark. A test fixture, not part of any product.
#pragma once

#include <vector>

#include <string>

#include "core/ValueList.h"
#include "ui/GenericDialog.h"
#include "ui/MacControlDC.h"
#include "ui/ScrollableView.h"
#include "ui/SpinDropDown.h"
#include "ui/CheckboxTreeControl.h"
#include "ui/TabBar.h"

TARVELLO_NS_BEGIN

class CComboDropDown;
class CEditDropDown;
class CFilterCheckbox;
class CFilterDropDown;
class CFilterLabel;
class CFilterParamGroup;
class CFilterRadioButton;
class CFilterSlider;
class CGenericSlider;
class CImageCheckbox;
class CTextBox;

// A spin drop-down over a value of 0 .. 9: previous and next step it, the
// list shows every step.
class CGalleryStepDropDown : public CSpinDropDown {
 public:
  CGalleryStepDropDown(CGenericControl* parent, const UIChar* text, int* value)
      : CSpinDropDown(parent, text, nullptr), m_value(value) {}
  void Next() override { Select(*m_value + 1); }
  void Previous() override { Select(*m_value - 1); }
  bool HasNext() override { return *m_value < 9; }
  bool HasPrevious() override { return *m_value > 0; }
  void Reload() override {
    CTreeControl* tree = GetTree();
    if (!tree) return;
    tree->SetSelection(nullptr, false, false);
    tree->GetRoot()->Clear();
    for (int i = 0; i < 10; ++i) {
      std::wstring name = L"Step " + std::to_wstring(i + 1);
      CTreeItem* item = tree->GetRoot()->Add(name.c_str(), nullptr);
      item->description = i % 3 == 0 ? L"A step with a description below its name" : L"";
    }
    tree->SetSelection(tree->GetRoot()->GetItem(*m_value), false, false);
    Refresh();
  }
  void OnSelectionChange(CTreeItem* item, bool) override {
    CTreeControl* tree = GetTree();
    int index = tree && item ? tree->GetRoot()->IndexOf(item) : -1;
    if (index >= 0) *m_value = index;
    Refresh();
  }

 private:
  void Select(int value) {
    *m_value = value;
    if (CTreeControl* tree = GetTree()) tree->SetSelection(tree->GetRoot()->GetItem(value), false, false);
    Refresh();
  }
  int* m_value;
};

// A scroll view over a drawing larger than itself: a grid of tinted cells.
class CGalleryCanvas : public CScrollableView {
 public:
  CGalleryCanvas(CGenericControl* parent, const UIChar* text) : CScrollableView(parent, text) {}
  void DrawScrolled(MacControlDC* dc, int x, int y, int width, int height) override {
    CDRect d;
    GetDrawRect(&d);
    CDRect client = MakeCDRect(d.top, d.left, d.top + height, d.left + width);
    dc->FillRect(&client, dc->GetScrollBgColor());
    for (int row = y / 40; row * 40 < y + height; ++row)
      for (int col = x / 40; col * 40 < x + width; ++col) {
        CDRect cell = MakeCDRect(d.top + row * 40 - y + 2, d.left + col * 40 - x + 2, d.top + row * 40 - y + 38,
                                 d.left + col * 40 - x + 38);
        dc->FillRect(&cell, MakeCDColor(60 + (col * 23) % 160, 80 + (row * 31) % 140, 150));
      }
  }
};

// A tab bar like the preview tabs: close buttons, scrolling and a tab list;
// closing a tab deletes it with its page.
class CGalleryTabBar : public CTabBar {
 public:
  explicit CGalleryTabBar(CGenericContainer* parent);
  int GetMaxElementsCount() override { return 100; }
  void OnCloseButtonPressed(int index) override;
};

// A preset tree whose names can be edited in place (F2 or a double click).
class CGalleryPresetTree : public CTreeControl {
 public:
  explicit CGalleryPresetTree(CGenericControl* parent) : CTreeControl(parent, UI_TEXT(""), false, false) {}
  bool OnKeyDown(int key) override;
  void OnDoubleClick() override;
  bool OnEditItem(int field) override;
  int renames = 0;
};

// The values the gallery's controls edit. They live outside the dialog, so
// that they outlive its controls.
struct CGalleryValues {
  CGalleryValues();
  CValueList parameters;
  int grain = 1;
  int lockA = 1;
  int lockB = 0;
  int quality = 2;
  int step = 3;
  CValue* Get(long key) { return parameters.GetByKey(key); }
};

// Keys of the gallery's parameters.
enum : long {
  kGalleryDetail = 'gaDe',
  kGalleryShift = 'gaSh',
  kGalleryTint = 'gaTi',
  kGalleryRadius = 'gaRa',
  kGallerySmooth = 'gaSm',
  kGalleryMixed = 'gaMi',
  kGalleryMode = 'gaMo',
};

class CGalleryDialog : public CGenericDialog {
 public:
  // Content size of the gallery's window.
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 640;

  explicit CGalleryDialog(CGalleryValues* values, CApplication* application = nullptr);
  ~CGalleryDialog() override;

  void DeclareDialog() override;
  void ReAllign() override;
  // The controls, then the entries of the lists (they exist from here on).
  void CreateControl(bool update) override;
  void PostUpdatePreview(int, bool, bool) override { ++announcements; }

  // Lays the gallery out without a window (drawing into image surfaces).
  void LayOut();

  CGalleryValues* values;
  int announcements = 0;

  CFilterParamGroup* slidersGroup = nullptr;
  std::vector<CFilterSlider*> sliders;
  CGenericSlider* plainSlider = nullptr;
  CFilterParamGroup* optionsGroup = nullptr;
  CFilterCheckbox* smooth = nullptr;
  CFilterCheckbox* mixed = nullptr;
  std::vector<CFilterRadioButton*> radios;
  std::vector<CImageCheckbox*> imageChecks;
  CFilterParamGroup* textGroup = nullptr;
  CFilterLabel* label = nullptr;
  CTextBox* textBox = nullptr;
  CFilterParamGroup* listsGroup = nullptr;
  CFilterDropDown* mode = nullptr;
  CFilterDropDown* quality = nullptr;
  CComboDropDown* combo = nullptr;
  CEditDropDown* edit = nullptr;
  CGalleryStepDropDown* stepper = nullptr;
  CFilterParamGroup* viewGroup = nullptr;
  CGalleryCanvas* canvas = nullptr;
  CFilterParamGroup* tabsGroup = nullptr;
  CGalleryTabBar* tabs = nullptr;
  CFilterParamGroup* treeGroup = nullptr;
  CGalleryPresetTree* tree = nullptr;
  CFilterParamGroup* checkGroup = nullptr;
  CCheckboxTreeControl* checkTree = nullptr;

 private:
  void DeclareSliders(CFilterParamGroup* column);
  void DeclareOptions(CFilterParamGroup* column);
  void DeclareText(CFilterParamGroup* column);
  void DeclareLists(CFilterParamGroup* column);
  void DeclareScrollView(CFilterParamGroup* column);
  void DeclareTabs(CFilterParamGroup* column);
  void DeclareTrees(CFilterParamGroup* column);
  void FillLists();
  CFilterParamGroup* AddColumn(CFilterParamGroup* row, int width);
};

TARVELLO_NS_END
