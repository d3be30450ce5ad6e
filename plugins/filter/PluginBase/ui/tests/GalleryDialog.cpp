#include "GalleryDialog.h"

#include "ui/FilterCheckbox.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/GenericSlider.h"
#include "ui/TextBox.h"

TARVELLO_NS_BEGIN

namespace {

CValue MakeParameter(long key, const wchar_t* name, const wchar_t* tip, int minValue, int maxValue, int value,
                     ValueFormat format) {
  CValue v(key, name, tip, L"", minValue, maxValue, value, 1, 100, format, 2, 0, 0, L"", false);
  v.SetInt(value);
  return v;
}

}  // namespace

CGalleryValues::CGalleryValues() {
  parameters.Add(MakeParameter(kGalleryDetail, L"Detail", L"Detail kept", 0, 100, 40, VF_Percent));
  parameters.Add(MakeParameter(kGalleryShift, L"Shift", L"Colour shift", -100, 100, 0, VF_Signed));
  parameters.Add(MakeParameter(kGalleryTint, L"Tint", L"Tint", -50, 50, 10, VF_SignedPercent));
  parameters.Add(MakeParameter(kGalleryRadius, L"Radius", L"Radius in pixels", 1, 64, 8, VF_Plain));
  parameters.Add(MakeParameter(kGallerySmooth, L"Smooth edges", L"Smooth edges", 0, 1, 1, VF_Plain));
  parameters.Add(MakeParameter(kGalleryMixed, L"Some channels", L"Some channels", -1, 1, -1, VF_Plain));
}

CGalleryDialog::CGalleryDialog(CGalleryValues* v, CApplication* application)
    : CGenericDialog(application), values(v) {}

CGalleryDialog::~CGalleryDialog() = default;

CFilterParamGroup* CGalleryDialog::AddColumn(CFilterParamGroup* row, int width) {
  CFilterParamGroup* column = row->AddGroup(UI_TEXT(""));
  column->SetBorder(false);
  column->SetPadding(0);
  column->SetWidth(width);
  column->SetElementPadding(10);
  column->SetVAlign(CONTROL_ALIGN_STRETCH);
  return column;
}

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
  DeclareText(second);
  AddOKButton();
  AddCancelButton();
  SetDialogDeclared(true);
  Size(kWidth, kHeight, true);
  ReAllign();
}

void CGalleryDialog::DeclareSliders(CFilterParamGroup* column) {
  slidersGroup = column->AddGroup(UI_TEXT("Sliders"));
  slidersGroup->SetExpandable(true);
  slidersGroup->SetHAlign(CONTROL_ALIGN_STRETCH);
  for (long key : {kGalleryDetail, kGalleryShift, kGalleryTint, kGalleryRadius}) {
    bool percent = key == kGalleryDetail || key == kGalleryTint;
    if (CFilterSlider* s = slidersGroup->AddParam<CFilterSlider>(nullptr, key, percent, &values->parameters))
      sliders.push_back(s);
  }
  plainSlider = static_cast<CGenericSlider*>(
      slidersGroup->AddElementSafe(new CGenericSlider(slidersGroup, UI_TEXT("Thumbnails"), 80, false)));
  if (plainSlider) {
    plainSlider->SetHeight(20);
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
    auto* radio = static_cast<CFilterRadioButton*>(
        optionsGroup->AddElementSafe(new CFilterRadioButton(optionsGroup, grains[i], &values->grain)));
    if (!radio) continue;
    radio->SetCheckedValue(i);
    radio->SetHeight(18);
    if (i == 0) radio->SetGroupBegin(true);
    radios.push_back(radio);
  }
  CFilterParamGroup* images = optionsGroup->AddGroup(UI_TEXT(""));
  images->SetBorder(false);
  images->SetDirection(ALIGN_HORIZONTAL);
  images->SetPadding(0);
  images->SetHeight(25);
  images->SetElementPadding(4);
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

void CGalleryDialog::ReAllign() { AlignDialogControls(ALIGN_FREEFORM, 0, nullptr, false); }

void CGalleryDialog::LayOut() {
  if (!IsDialogDeclared()) {
    SetMainGroup(nullptr);
    DeclareDialog();
  }
  CDRect r = MakeCDRect(0, 0, kHeight, kWidth);
  SetRect(&r);
  ReAllign();
}

TARVELLO_NS_END
