/*
 * Builds a dialog that shows the toolkit's controls in three columns and fills them with sample
 * data. DeclareDialog creates the groups and controls and ties many of them to fields or
 * parameters of a CGalleryValues owned by the caller. CreateControl then adds the entries of the
 * combo and the edit list, which can be filled just after the base class has created the controls.
 * LayOut is the way in without a window: it declares if needed, sets the dialog's rectangle and
 * aligns. The tab bar and preset tree subclasses add closing and renaming to the stock controls.
 */
#include "GalleryDialog.h"

#include <algorithm>
#include <string>

#include "ui/ComboDropDown.h"
#include "ui/EditDropDown.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericSlider.h"
#include "ui/MacControlDC.h"
#include "ui/ScrollableView.h"
#include "ui/SpinDropDown.h"
#include "ui/TabDropDown.h"
#include "ui/TextBox.h"

TARVELLO_NS_BEGIN

namespace {

// Builds one integer parameter. The starting value goes in twice, to the constructor and through
// SetInt, so the current value is set explicitly.
CValue MakeParameter(long key, const wchar_t* name, const wchar_t* tip, int minValue, int maxValue, int value,
                     ValueFormat format) {
  CValue v(key, name, tip, L"", minValue, maxValue, value, 1, 100, format, 2, 0, 0, L"", false);
  v.SetInt(value);
  return v;
}

}  // namespace

CGalleryTabBar::CGalleryTabBar(CGenericContainer* parent) : CTabBar(parent) {
  SetLeftMargin(10);
  SetScrolling(true);
  SetTopBorder(false);
  SetCloseButton(true);
  // The list gets this bar as well as the parent, so it belongs to the same container but works on
  // these tabs.
  SetTabList(new CTabDropDown(parent, UI_TEXT(""), this, nullptr));
  ShowTabList(true);
}

// Removes a tab together with its page, then selects a neighbour. An index without a tab changes
// nothing.
void CGalleryTabBar::OnCloseButtonPressed(int index) {
  CTabStrip* strip = GetTab(index);
  if (!strip) return;
  // The page must be fetched before DeleteElement, since the strip is not to be used after that
  // call. From then on the pointer serves just to find the page among the tab group's elements by
  // identity.
  CGenericControl* page = strip->GetPage();
  DeleteElement(index);
  if (CFilterParamGroup* group = GetTabGroup())
    for (int i = 0; page && i < group->GetElementsCount(); ++i)
      if (group->GetElement(i) == page) group->DeleteElement(i);
  // The tab that moved into the gap is selected, or the new last one. Closing index 1 of 6 gives
  // min(1, 4) = 1, the former third tab; closing index 5 gives min(5, 4) = 4. Closing the sole tab
  // passes -1.
  SelectTab(std::min(index, GetTabCount() - 1));
  RedrawControl(true, false);
}

bool CGalleryPresetTree::OnKeyDown(int key) {
  // F2 renames the selected preset.
  if (key == 120) return StartEditItem(0);
  return CTreeControl::OnKeyDown(key);
}

// Renames leaves alone: an item with children, such as a preset group, does not start an edit
// here. The F2 path in OnKeyDown makes no such check.
void CGalleryPresetTree::OnDoubleClick() {
  if (GetSelection() && GetSelection()->GetSize() == 0) StartEditItem(0);
}

// Decides whether an edit is accepted; false refuses it. The name is read from the selected item,
// because the call brings just the field number.
bool CGalleryPresetTree::OnEditItem(int field) {
  // A preset needs a name.
  if (field == 0 && GetSelection() && GetSelection()->name.empty()) return false;
  // Counts accepted edits of whichever field; a refused empty name returns before this.
  ++renames;
  return true;
}

CGalleryValues::CGalleryValues() {
  parameters.Add(MakeParameter(kGalleryDetail, L"Detail", L"Detail kept", 0, 100, 40, VF_Percent));
  parameters.Add(MakeParameter(kGalleryShift, L"Shift", L"Colour shift", -100, 100, 0, VF_Signed));
  parameters.Add(MakeParameter(kGalleryTint, L"Tint", L"Tint", -50, 50, 10, VF_SignedPercent));
  parameters.Add(MakeParameter(kGalleryRadius, L"Radius", L"Radius in pixels", 1, 64, 8, VF_Plain));
  parameters.Add(MakeParameter(kGallerySmooth, L"Smooth edges", L"Smooth edges", 0, 1, 1, VF_Plain));
  // The range begins at -1 instead of 0 and the value starts there, which gives this check box a
  // third value besides 0 and 1.
  parameters.Add(MakeParameter(kGalleryMixed, L"Some channels", L"Some channels", -1, 1, -1, VF_Plain));
  // Three entries match the range 0 to 2. They are added to the local value first, so that it is
  // complete when the list receives it.
  CValue mode = MakeParameter(kGalleryMode, L"Mode", L"Colour mode", 0, 2, 1, VF_List);
  for (const wchar_t* entry : {L"Natural", L"Vivid", L"Muted"}) mode.AddEnumEntry(entry);
  parameters.Add(mode);
}

// Keeps the pointer without taking ownership. It must not be null, as the Declare methods
// dereference it.
CGalleryDialog::CGalleryDialog(CGalleryValues* v, CApplication* application)
    : CGenericDialog(application), values(v) {}

CGalleryDialog::~CGalleryDialog() = default;

// Makes a borderless, unpadded group of fixed width that stretches vertically, so the visible
// frames come from the groups put inside it.
CFilterParamGroup* CGalleryDialog::AddColumn(CFilterParamGroup* row, int width) {
  CFilterParamGroup* column = row->AddGroup(UI_TEXT(""));
  column->SetBorder(false);
  column->SetPadding(0);
  column->SetWidth(width);
  column->SetElementPadding(10);
  column->SetVAlign(CONTROL_ALIGN_STRETCH);
  return column;
}

// Builds the whole control tree, row first, then columns from left to right. The widths 300 + 300
// + 310, two gaps of 10 and side paddings of 10 add up to 950 of the 960 in kWidth, so widening a
// column soon needs a wider dialog.
void CGalleryDialog::DeclareDialog() {
  CFilterParamGroup* main = AddMainGroup();
  CFilterParamGroup* row = main->AddGroup(UI_TEXT(""));
  row->SetBorder(false);
  row->SetDirection(ALIGN_HORIZONTAL);
  row->SetElementPadding(10);
  row->SetHAlign(CONTROL_ALIGN_STRETCH_PADDED);
  row->SetVAlign(CONTROL_ALIGN_STRETCH_PADDED);
  row->SetPadding(0);
  row->SetLeftPadding(10);
  row->SetTopPadding(10);
  row->SetRightPadding(10);
  row->SetBottomPadding(43);
  CFilterParamGroup* first = AddColumn(row, 300);
  DeclareSliders(first);
  DeclareOptions(first);
  CFilterParamGroup* second = AddColumn(row, 300);
  DeclareLists(second);
  DeclareText(second);
  DeclareScrollView(second);
  CFilterParamGroup* third = AddColumn(row, 310);
  DeclareTabs(third);
  DeclareTrees(third);
  AddOKButton();
  AddCancelButton();
  // LayOut tests this flag to avoid declaring again. That matters because the sliders, radios and
  // imageChecks vectors are appended to and not cleared, so a second pass would leave the earlier
  // pointers in front.
  SetDialogDeclared(true);
  Size(kWidth, kHeight, true);
  ReAllign();
}

void CGalleryDialog::DeclareSliders(CFilterParamGroup* column) {
  slidersGroup = column->AddGroup(UI_TEXT("Sliders"));
  slidersGroup->SetExpandable(true);
  slidersGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  // The order of the keys sets the order on screen and in the vector: sliders[0] is Detail, which
  // the tests rely on.
  for (long key : {kGalleryDetail, kGalleryShift, kGalleryTint, kGalleryRadius}) {
    // Must agree with the formats given in CGalleryValues: Detail and Tint are the two percent
    // values.
    bool percent = key == kGalleryDetail || key == kGalleryTint;
    if (CFilterSlider* s = slidersGroup->AddParam<CFilterSlider>(nullptr, key, percent, &values->parameters))
      sliders.push_back(s);
  }
  // Bound to no parameter, so its number lives in the control itself. Here, as with the other
  // controls added by hand, the pointer returned by AddElementSafe is kept and tested for null
  // before use.
  plainSlider = static_cast<CGenericSlider*>(
      slidersGroup->AddElementSafe(new CGenericSlider(slidersGroup, UI_TEXT("Thumbnails"), 80, false)));
  if (plainSlider) {
    plainSlider->SetHeight(20);
    // Limits come before the value, so 96 is set when the range 40 to 200 already holds.
    plainSlider->SetLimits(40, 200);
    plainSlider->SetValue(96);
  }
}

void CGalleryDialog::DeclareOptions(CFilterParamGroup* column) {
  optionsGroup = column->AddGroup(UI_TEXT("Options"));
  optionsGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  smooth = optionsGroup->AddParam<CFilterCheckbox>(nullptr, kGallerySmooth, &values->parameters);
  mixed = optionsGroup->AddParam<CFilterCheckbox>(nullptr, kGalleryMixed, &values->parameters);
  const UIChar* grains[] = {UI_TEXT("Fine grain"), UI_TEXT("Medium grain"), UI_TEXT("Coarse grain")};
  for (int i = 0; i < 3; ++i) {
    // The three buttons share one int and differ by their checked value. With grain starting at 1,
    // Medium grain is the one chosen at first; clicking the third stores 2.
    auto* radio = static_cast<CFilterRadioButton*>(
        optionsGroup->AddElementSafe(new CFilterRadioButton(optionsGroup, grains[i], &values->grain)));
    if (!radio) continue;
    radio->SetCheckedValue(i);
    radio->SetHeight(18);
    // Just the first button opens the group; the two after it belong to the same choice.
    if (i == 0) radio->SetGroupBegin(true);
    radios.push_back(radio);
  }
  CFilterParamGroup* images = optionsGroup->AddGroup(UI_TEXT(""));
  images->SetBorder(false);
  images->SetDirection(ALIGN_HORIZONTAL);
  images->SetPadding(0);
  images->SetHeight(25);
  images->SetElementPadding(4);
  // The loop runs over the addresses of the two ints, so comparing the pointer tells which box is
  // being built and picks its image and tip.
  for (int* lock : {&values->lockA, &values->lockB}) {
    auto* box = static_cast<CImageCheckbox*>(images->AddElementSafe(new CImageCheckbox(images, UI_TEXT(""), lock)));
    if (!box) continue;
    box->SetImageID(lock == &values->lockA ? 2007 : 2008);
    box->SetWidth(25);
    box->SetHeight(25);
    box->SetToolTip(lock == &values->lockA ? UI_TEXT("Keep the history") : UI_TEXT("Keep the presets"));
    imageChecks.push_back(box);
  }
}

void CGalleryDialog::DeclareText(CFilterParamGroup* column) {
  textGroup = column->AddGroup(UI_TEXT("Text"));
  textGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  label = static_cast<CFilterLabel*>(textGroup->AddElementSafe(new CFilterLabel(
      textGroup, UI_TEXT("A label wraps its text at word boundaries inside its rectangle, starting at the top."))));
  if (label) label->SetHeight(48);
  textBox = static_cast<CTextBox*>(textGroup->AddElementSafe(new CTextBox(textGroup, UI_TEXT("Night Scene"))));
  if (textBox) textBox->SetHeight(22);
}

void CGalleryDialog::DeclareLists(CFilterParamGroup* column) {
  listsGroup = column->AddGroup(UI_TEXT("Lists"));
  listsGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  listsGroup->SetElementPadding(4);
  // Takes its entries from the parameter's own list, unlike quality below, which is bound to a
  // plain int and has its entries added here.
  mode = listsGroup->AddParam<CFilterDropDown>(nullptr, kGalleryMode, &values->parameters);
  quality = static_cast<CFilterDropDown*>(
      listsGroup->AddElementSafe(new CFilterDropDown(listsGroup, UI_TEXT("Quality"), &values->quality)));
  if (quality) {
    quality->AddEntry(UI_TEXT("Draft"), 0);
    quality->AddEntry(UI_TEXT("Normal"), 1);
    // The separator carries no value, so the data values stay 0, 1 and 2 although Best is the
    // fourth row.
    quality->AddSeparator();
    quality->AddEntry(UI_TEXT("Best"), 2);
    quality->SetDataMaxValue(2);
  }
  // The combo and the edit list start empty; FillLists adds their entries later. The stepper needs
  // no filling, as its Reload builds the ten steps itself.
  combo = static_cast<CComboDropDown*>(
      listsGroup->AddElementSafe(new CComboDropDown(listsGroup, UI_TEXT("Preset"), nullptr)));
  if (combo) combo->SetHeight(23);
  edit = static_cast<CEditDropDown*>(
      listsGroup->AddElementSafe(new CEditDropDown(listsGroup, UI_TEXT("Name"), nullptr)));
  if (edit) edit->SetHeight(23);
  stepper = static_cast<CGalleryStepDropDown*>(
      listsGroup->AddElementSafe(new CGalleryStepDropDown(listsGroup, UI_TEXT("Step"), &values->step)));
  if (stepper) {
    stepper->SetHeight(23);
    if (CSpinDropDownButton* next = stepper->GetNextButton()) {
      next->SetImageID(601);
      // A second image for the disabled state: HasNext turns false at 9 and HasPrevious at 0.
      next->SetDisabledImageID(611);
    }
    if (CSpinDropDownButton* previous = stepper->GetPreviousButton()) {
      previous->SetImageID(602);
      previous->SetDisabledImageID(612);
    }
  }
}

void CGalleryDialog::DeclareScrollView(CFilterParamGroup* column) {
  viewGroup = column->AddGroup(UI_TEXT("Scroll view"));
  viewGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  canvas = static_cast<CGalleryCanvas*>(viewGroup->AddElementSafe(new CGalleryCanvas(viewGroup, UI_TEXT(""))));
  if (canvas) {
    canvas->SetHeight(150);
    // Larger than the view in both directions (the column is 300 wide, the view 150 high), so both
    // axes scroll. With cells of 40 the drawing is 16 by 12 cells.
    canvas->SetFullSize(640, 480);
  }
}

void CGalleryDialog::DeclareTabs(CFilterParamGroup* column) {
  tabsGroup = column->AddGroup(UI_TEXT("Tabs"));
  tabsGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  tabsGroup->SetBorderPadding(0);
  tabs = static_cast<CGalleryTabBar*>(tabsGroup->AddElementSafe(new CGalleryTabBar(tabsGroup)));
  if (!tabs) return;
  tabs->SetTabGroupHeight(44);
  const wchar_t* pages[] = {L"The noise of the sky is smoothed; edges keep their detail.",
                            L"A second preview with stronger luminance settings.",
                            L"Colour noise only.", L"Shadows and highlights apart.", L"Sharpening after the noise.",
                            L"The last preview of the row."};
  // The bound must match the number of texts in pages. For i = 0 the tab is named "Preview 1", its
  // short text is "1" and its tip "Settings of Preview 1".
  for (int i = 0; i < 6; ++i) {
    std::wstring name = L"Preview " + std::to_wstring(i + 1);
    CTabStrip* tab = tabs->AddTab(name.c_str(), std::to_wstring(i + 1).c_str(), (L"Settings of " + name).c_str(), true);
    if (!tab || !tab->GetPage()) continue;
    auto* page = static_cast<CFilterParamGroup*>(tab->GetPage());
    page->SetPadding(6);
    // Equal to the tab group height set above. Less the padding of 6 at top and bottom, 32 remain,
    // the height of the label.
    page->SetHeight(44);
    if (auto* text = static_cast<CFilterLabel*>(page->AddElementSafe(new CFilterLabel(page, pages[i]))))
      text->SetHeight(32);
  }
  tabs->SelectTab(0);
}

void CGalleryDialog::DeclareTrees(CFilterParamGroup* column) {
  treeGroup = column->AddGroup(UI_TEXT("Presets"));
  treeGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  tree = static_cast<CGalleryPresetTree*>(treeGroup->AddElementSafe(new CGalleryPresetTree(treeGroup)));
  if (tree) {
    tree->SetHeight(150);
    CTreeItem* generic = tree->GetRoot()->Add(UI_TEXT("Generic Presets"), nullptr);
    for (const UIChar* name : {UI_TEXT("Default"), UI_TEXT("Night Scene"), UI_TEXT("Full noise reduction")})
      generic->Add(name, nullptr);
    generic->SetExpanded(true);
    CTreeItem* custom = tree->GetRoot()->Add(UI_TEXT("Custom"), nullptr);
    custom->Add(UI_TEXT("Evening light"), nullptr)->description = UI_TEXT("Warm, little grain");
    custom->Add(UI_TEXT("Studio"), nullptr);
    custom->SetExpanded(true);
    // Index 1 counts from zero among the children of Generic Presets, so Night Scene is selected.
    tree->SetSelection(generic->GetItem(1), false, false);
  }
  checkGroup = column->AddGroup(UI_TEXT("Export"));
  checkGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  checkTree = static_cast<CCheckboxTreeControl*>(
      checkGroup->AddElementSafe(new CCheckboxTreeControl(checkGroup, UI_TEXT(""))));
  if (checkTree) {
    checkTree->SetHeight(112);
    CTreeItem* generic = checkTree->GetRoot()->Add(UI_TEXT("Generic Presets"), nullptr);
    for (const UIChar* name : {UI_TEXT("Default"), UI_TEXT("Night Scene")}) generic->Add(name, nullptr)->checked = 1;
    generic->checked = 1;
    CTreeItem* custom = checkTree->GetRoot()->Add(UI_TEXT("Custom"), nullptr);
    custom->Add(UI_TEXT("Evening light"), nullptr)->checked = 1;
    custom->Add(UI_TEXT("Studio"), nullptr);
    // Group states are written by hand to agree with their children: 1 where both are ticked, -1
    // for mixed, since Evening light is ticked and Studio is left as created.
    custom->checked = -1;
    generic->SetExpanded(true);
    custom->SetExpanded(true);
  }
}

// Fills each list just when it is empty, so a repeated CreateControl neither doubles the entries
// nor resets the chosen preset or the typed name.
void CGalleryDialog::FillLists() {
  if (combo) {
    // This local is the combo's own list and hides the member tree, the preset tree of the third
    // column.
    CTreeControl* tree = combo->GetTree();
    if (tree && tree->GetRoot()->GetSize() == 0) {
      CTreeItem* generic = tree->GetRoot()->Add(UI_TEXT("Generic Presets"), nullptr);
      // Headers are siblings of their presets, not parents: everything is added to the root. They
      // count in the index, so GetItem(2) below is Night Scene, after the header and Default.
      generic->header = true;
      generic->selectable = false;
      for (const UIChar* name : {UI_TEXT("Default"), UI_TEXT("Night Scene"), UI_TEXT("Portrait")})
        tree->GetRoot()->Add(name, nullptr);
      CTreeItem* custom = tree->GetRoot()->Add(UI_TEXT("Custom"), nullptr);
      custom->header = true;
      custom->selectable = false;
      tree->GetRoot()->Add(UI_TEXT("Soft light"), nullptr)->description = UI_TEXT("Saved for the evening shots");
      tree->SetSelection(tree->GetRoot()->GetItem(2), false, false);
      // Hands the selection to the combo explicitly, so that the combo itself takes up the item
      // just selected in its list.
      combo->OnSelectionChange(tree->GetSelection(), false);
    }
  }
  if (edit && edit->GetNumberOfEntries() == 0) {
    for (const UIChar* name : {UI_TEXT("Alpha"), UI_TEXT("alpine"), UI_TEXT("Beta"), UI_TEXT("Gamma")})
      edit->AddEntry(name);
    edit->SetText(UI_TEXT("Alpha"));
  }
}

void CGalleryDialog::CreateControl(bool update) {
  // The base call must come first; before it the lists may not exist and FillLists would find no
  // tree to fill.
  CGenericDialog::CreateControl(update);
  FillLists();
}

void CGalleryDialog::ReAllign() { AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false); }

void CGalleryDialog::LayOut() {
  if (!IsDialogDeclared()) {
    // Clears the main group so that DeclareDialog starts from a new one.
    SetMainGroup(nullptr);
    DeclareDialog();
  }
  // The order is top, left, bottom, right, so height comes before width, the reverse of the Size
  // call.
  CDRect r = MakeCDRect(0, 0, kHeight, kWidth);
  SetRect(&r);
  // Aligns again, because the alignment done in DeclareDialog came before this rectangle was set,
  // and an already declared dialog skips that step altogether.
  ReAllign();
}

TARVELLO_NS_END
