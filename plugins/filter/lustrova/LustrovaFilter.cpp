// The portrait dialog's structure: its members, the settings panel, the
// Output and Mask Preview sections of the right column, the preview view,
// and what happens when it opens.
#include "LustrovaFilter.h"

#include "LVActions.h"
#include "LVApplicationMeta.h"
#include "LVContextMenus.h"
#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/Session.h"
#include "ui/ContextMenu.h"
#include "ui/FilterLabel.h"
#include "ui/FilterParamGroup.h"
#include "ui/FilterSlider.h"
#include "ui/ImageLVMaskPreview.h"
#include "ui/SkinColorBox.h"
#include "ui/SkinColorSampleBox.h"
#include "ui/StaticBox.h"
#include "ui/Translator.h"
#include "ui/ValueDropDownBox.h"
#include "workbench/FilterContextMenus.h"
#include "workbench/ImageView.h"

TARVELLO_NS_BEGIN

namespace {

constexpr int kButtonFont = 7;
constexpr long kMatteKey = 'lvSa';
constexpr long kAutoExpandKey = 'prMe';
constexpr int kLogoImage = 11001;
// The mask thumbnail: the column's width, a little less high so that the
// Output group, the Mask Preview and the navigator fit the column together.
constexpr int kMaskPreviewWidth = 220;
constexpr int kMaskPreviewHeight = 190;

// Ignores a null group, which lets the panel code add spacing without checking its containers
// first.
void AddBlank(CGenericContainer* group, int width, int height) {
  if (group) group->AddElementSafe(new CBlankControl(group, width, height));
}

// An untitled group without border or padding.
CFilterParamGroup* AddPlainGroup(CFilterParamGroup* parent, AlignDirection direction) {
  // A null parent gives a null result, so a failed group passes on as null and callers need one
  // test on the group they want to fill.
  CFilterParamGroup* group = parent ? parent->AddGroup(UI_TEXT("")) : nullptr;
  if (!group) return nullptr;
  group->SetBorder(false);
  group->SetPadding(0);
  group->SetDirection(direction);
  return group;
}

// A titled group of the panel: no padding, its body `borderPadding` inside.
CFilterParamGroup* AddTitledGroup(CFilterParamGroup* parent, const UIChar* title, int borderStyle, int borderPadding) {
  CFilterParamGroup* group = parent ? parent->AddGroup(title) : nullptr;
  if (!group) return nullptr;
  group->SetBorderStyle(borderStyle);
  group->SetPadding(0);
  group->SetBorderPadding(borderPadding);
  return group;
}

// The On/Off switch of a title bar.
void AddOnOffBox(CGenericContainer* caption, CValue* value) {
  // A null value adds no switch, so the results of CurrentValue can be passed straight in. The
  // caption is not tested and must exist.
  auto* box = value ? static_cast<COnOffCheckBox*>(caption->AddElementSafe(new COnOffCheckBox(caption, value))) : nullptr;
  if (!box) return;
  box->SetWidth(25);
  box->SetHeight(20);
  box->SetPadding(2);
  box->SetStyle(2);
  box->SetFont(kButtonFont);
  box->SetTextAlign(static_cast<CDTextAlign>(1));
}

// A label of the read-out, font 7; its text is its tool tip.
CFilterLabel* AddReadOutLabel(CGenericContainer* row, const UIChar* text, int width) {
  auto* label = static_cast<CFilterLabel*>(row->AddElementSafe(new CFilterLabel(row, text)));
  if (!label) return nullptr;
  label->SetWidth(width);
  label->SetHeight(12);
  label->SetFont(kButtonFont);
  label->SetMultiline(false);
  return label;
}

}  // namespace

// ------------------------------------------------------------- controls

COnOffCheckBox::COnOffCheckBox(CGenericControl* parent, CValue* value)
    : CImageCheckbox(parent, TRANSLATOR::_On_, value) {}

COnOffCheckBox::~COnOffCheckBox() = default;

// The text is worked out from the checked state at each call, so the On caption given to the
// constructor does not stay fixed.
const UIChar* COnOffCheckBox::GetText() { return IsChecked() ? TRANSLATOR::_On_ : TRANSLATOR::_Off_; }

CLVFilterDropDown::~CLVFilterDropDown() = default;

// A negative delta moves to the next entry and a positive one to the previous. Example: from entry
// 3 with an empty entry 4 below it, a negative delta makes the candidate 5.
void CLVFilterDropDown::OnMouseWheel(CDPoint*, int delta) {
  if (!IsEnabled()) return;
  const int step = delta < 0 ? 1 : delta > 0 ? -1 : 0;
  const int current = GetInt();
  // The sum is made in 64 bits so that a value at the edge of the int range cannot overflow; the
  // range test on the next line then guards the narrowing cast. A candidate outside the list has
  // no text to look up and goes to StepValue as it is.
  long long candidate = static_cast<long long>(current) + step;
  // A separator has no text: the wheel moves past it.
  const UIChar* text = candidate >= 0 && candidate < GetEntriesCount() && GetBox()
                           ? GetBox()->GetEntryText(static_cast<int>(candidate))
                           : nullptr;
  if (text && !*text) candidate = static_cast<long long>(current) + (step >= 0 ? 2 : -2);
  StepValue(candidate);
  // The drop-down may no longer exist once StepValue returns, so IsAlive is asked before any
  // member is used. The previous choice is held in a local for the same reason.
  if (IsAlive(this)) ChooseStepped(current);
}

bool CLVFilterDropDown::OnKeyDown(int key) {
  // Taken before the base class handles the key, since afterwards the old choice is gone. A key
  // the base does not handle is reported as unhandled and triggers no action.
  const int current = GetInt();
  if (!CFilterDropDown::OnKeyDown(key)) return false;
  if (IsAlive(this)) ChooseStepped(current);
  return true;
}

// Shared end of the wheel and key handlers. Comparing with the previous choice keeps a step that
// changed nothing from running the action again, and an action ID of 0 means there is no action to
// run. The caller must have made sure that the object is still alive, because members are read
// here.
void CLVFilterDropDown::ChooseStepped(int previous) {
  // A drop-down whose choice is handled by its action (the mask status
  // applies the mask it names) hands a stepped choice to the action too,
  // as the menu does: otherwise the status would show a mask the values
  // do not hold.
  if (GetInt() != previous && GetActionID() != 0) OnAction(this, nullptr, GetActionID());
}

// --------------------------------------------------------------- dialog

CLustrovaFilter::CLustrovaFilter(CApplication* application)
    : CGenericFilterDlg(application),
      m_maskPreview(nullptr),
      m_skinColorBox(nullptr),
      m_skinHueBox(nullptr),
      m_pickButton(nullptr),
      m_expandButton(nullptr),
      m_maskSliders{},
      m_maskDropDown(nullptr),
      m_colorGroup(nullptr),
      m_enhancementsGroup(nullptr),
      m_portraitSizeDropDown(nullptr),
      m_maskPreviewGroup(nullptr),
      m_readOut{},
      m_sampleBox(nullptr),
      m_outputGroup(nullptr),
      m_transparencyCheckbox(nullptr),
      m_transparencyWarning(nullptr),
      m_outputDropDown(nullptr),
      m_matteNone(1),
      m_matteBlack(0),
      m_matteWhite(0),
      m_pickMode(0),
      m_expandMode(0),
      m_autoExpand(1) {}

// Deletes none of the controls: the pointers kept in the members refer to elements that were
// handed to their groups through AddElementSafe.
CLustrovaFilter::~CLustrovaFilter() = default;

// Returns null both without a current value list and for a key the list does not hold. The panel
// code treats null as a reason to leave out the control concerned.
CValue* CLustrovaFilter::CurrentValue(long key) {
  CValueList* current = Current();
  return current ? current->GetByKey(key) : nullptr;
}

// Creates a slider on the current values and attaches its value menu. The integer menu takes
// precedence over the percent flag, which otherwise chooses between the percent and the short
// provider; the menu name passed in has to suit that choice. The result is null when the group is
// null or the slider could not be added, so callers test it before setting anything further.
CFilterSlider* CLustrovaFilter::AddSlider(CFilterParamGroup* group, long key, bool percent, const UIChar* menu,
                                          bool integerMenu) {
  CFilterSlider* slider = group ? group->AddParam<CFilterSlider>(nullptr, key, percent, Current()) : nullptr;
  if (!slider) return nullptr;
  void* provider = integerMenu ? CContextMenuProvider::Get<C1239ContextMenuProvider>(menu)
                   : percent   ? CContextMenuProvider::Get<C1237ContextMenuProvider>(menu)
                               : CContextMenuProvider::Get<C1240ContextMenuProvider>(menu);
  slider->SetContextMenuProvider(static_cast<CContextMenuProvider*>(provider));
  return slider;
}

void CLustrovaFilter::Init() {
  CApplication* application = GetDialogApplication();
  // Read before the base Init so that whatever it sets up already finds the stored choice. The
  // Auto Expand box works on this member and CreateControl tests it; without an application it is
  // 0.
  m_autoExpand = application ? application->GetPreferenceValue(kAutoExpandKey, 0) : 0;
  CGenericFilterDlg::Init();
}

void CLustrovaFilter::DeclareDialog() {
  // The Show Mask choice starts from the matte of the current values.
  CValue* matte = CurrentValue(kMatteKey);
  // A missing matte value counts as 0 and selects None. The comparisons below set at most one of
  // the three flags; a matte other than 0, 1 or 2 leaves them all clear.
  const int shown = matte ? matte->GetInt() : 0;
  m_matteNone = shown == 0;
  m_matteWhite = shown == 1;
  m_matteBlack = shown == 2;
  // The flags are set before this call because the Show Mask radio buttons are bound to their
  // addresses and take their first state from them.
  CGenericFilterDlg::DeclareDialog();
}

// Fills the column with three sections from top to bottom: Detail Smoothing, Skin Tones Mask and
// Enhancements. The spacer column receives just the blanks between them. A control whose value or
// group is missing is left out and its member stays null, so code using those members has to test
// them.
void CLustrovaFilter::_CreateSettingsPanel(CFilterParamGroup* column, CFilterParamGroup* spacerColumn) {
  if (!column) return;
  CValueList* current = Current();

  // Detail Smoothing.
  if (CFilterParamGroup* detail = AddTitledGroup(column, TRANSLATOR::_DetailSmoothing, 0, 10)) {
    AddBlank(detail, 3, 3);
    for (long key : {'stvN', 'stvO', 'stvP'})
      if (CFilterSlider* s = AddSlider(detail, key, false, kIntegerSliderMenuName, true)) s->SetDialogUpdateStep(0);
    if (CFilterSlider* s = AddSlider(detail, 'stvB', false, kShortSliderMenuName, false)) s->SetDialogUpdateStep(0);
    AddBlank(detail, 3, 3);
    // The print size is a drop-down instead of a slider, and it exists just when the current
    // values hold 'lvPs'. It has no action ID set here, so a wheel or key step changes the value
    // without running an action.
    if (CValue* size = CurrentValue('lvPs')) {
      m_portraitSizeDropDown = static_cast<CFilterDropDown*>(
          detail->AddElementSafe(new CLVFilterDropDown(detail, TRANSLATOR::_PortraitSize_, size)));
      if (m_portraitSizeDropDown) {
        m_portraitSizeDropDown->SetToolTip(TRANSLATOR::_Select_portrait_print_size_at);
        m_portraitSizeDropDown->SetLeftPadding(15);
        m_portraitSizeDropDown->SetWidth(240);
      }
    }
  }
  AddBlank(spacerColumn, 3, 3);

  // Skin Tones Mask: the status and the switch in the title bar.
  CFilterParamGroup* mask = AddTitledGroup(column, TRANSLATOR::_Skin_Tones_Mask, 0, 1);
  if (mask) {
    mask->SetFirstElementPos(0);
    if (CGenericContainer* caption = mask->GetCaptionGroup()) {
      if (CValue* status = CurrentValue('lvMn')) {
        m_maskDropDown =
            static_cast<CFilterDropDown*>(caption->AddElementSafe(new CLVFilterDropDown(caption, UI_TEXT(""), status)));
        if (m_maskDropDown) {
          m_maskDropDown->SetToolTip(TRANSLATOR::_Mask);
          m_maskDropDown->SetWidth(80);
          m_maskDropDown->SetHeight(20);
          m_maskDropDown->SetPadding(2);
          m_maskDropDown->SetLabelWidth(0);
          // This ID is what makes ChooseStepped pass wheel and key steps on to the dialog. Without
          // it a step would change the status value but the named mask would not be applied.
          m_maskDropDown->SetActionID(LV_ACTION_MASK_STATUS);
          m_maskDropDown->SetShadowedText(false);
          m_maskDropDown->SetUpdateDialog(false);
          m_maskDropDown->SetStyle(2);
        }
      }
      AddBlank(caption, 0, 0);
      AddOnOffBox(caption, CurrentValue('lvMk'));
    }
  }
  // The body is a group of its own inside the mask section, which has no padding; its controls get
  // their inner distance here while the title bar stays flush.
  if (CFilterParamGroup* body = mask ? mask->AddGroup(UI_TEXT("")) : nullptr) {
    body->SetPadding(5);
    body->SetFirstElementPos(0);
    body->SetBorder(false);
    AddBlank(body, 3, 3);
    // The index in m_maskSliders is fixed by the parameter and not by the place on the panel: 0
    // 'lvSh', 1 'lvHw', 2 'lvSx', 3 'lvSs', 4 'lvSt', 5 'lvSr', 6 'lvSo'. Sliders can be moved on
    // the panel, but code that uses the array depends on these numbers.
    m_maskSliders[2] = AddSlider(body, 'lvSx', false, kIntegerSliderMenuName, true);
    m_maskSliders[6] = AddSlider(body, 'lvSo', true, kPercentSliderMenuName, false);
    m_maskSliders[1] = AddSlider(body, 'lvHw', true, kPercentSliderMenuName, false);
    for (int i : {2, 6, 1})
      if (m_maskSliders[i]) m_maskSliders[i]->SetInstantUpdate(true);
    AddBlank(body, 3, 3);

    // The colour boxes, Show Mask and the pickers, side by side.
    m_colorGroup = AddPlainGroup(body, ALIGN_HORIZONTAL);
    if (m_colorGroup) {
      if (CFilterParamGroup* boxes = AddPlainGroup(m_colorGroup, ALIGN_VERTICAL)) {
        AddBlank(boxes, 0, 0);
        m_skinColorBox = boxes->AddParam<CSkinColorBox>(UI_TEXT(""), 'lvSt', current);
        m_skinHueBox = boxes->AddParam<CSkinColorHueBox>(UI_TEXT(""), 'lvSh', current);
        // Both boxes get the same four values, although one is created on 'lvSt' and the other on
        // 'lvSh', since each needs the whole mask colour with its latitude. The casts to the
        // common base give the list a single element type.
        for (CSkinColorRangeBox* b : {static_cast<CSkinColorRangeBox*>(m_skinColorBox),
                                      static_cast<CSkinColorRangeBox*>(m_skinHueBox)}) {
          if (!b) continue;
          b->SetInstantUpdate(true);
          b->SetHueParam(CurrentValue('lvSh'));
          b->SetSaturationParam(CurrentValue('lvSs'));
          b->SetLuminanceParam(CurrentValue('lvSt'));
          b->SetLatitudeParam(CurrentValue('lvSr'));
        }
      }
      AddBlank(m_colorGroup, 3, 3);
      if (CFilterParamGroup* show = AddPlainGroup(m_colorGroup, ALIGN_VERTICAL)) {
        show->SetFirstElementPos(6);
        if (auto* label = static_cast<CFilterLabel*>(show->AddElementSafe(new CFilterLabel(show, TRANSLATOR::_ShowMask)))) {
          label->SetWidth(83);
          label->SetHeight(16);
          label->SetFont(kButtonFont);
        }
        struct Radio {
          const UIChar* text;
          int* flag;
          int action;
        };
        // Each button writes to its own int, with 1 as the checked value, so the three flags have
        // to be kept exclusive as a set. DeclareDialog must set them before the buttons are built.
        const Radio radios[] = {{TRANSLATOR::_None, &m_matteNone, LV_ACTION_MASK_NONE},
                                {TRANSLATOR::_White, &m_matteWhite, LV_ACTION_MASK_WHITE},
                                {TRANSLATOR::_Black, &m_matteBlack, LV_ACTION_MASK_BLACK}};
        for (const Radio& r : radios) {
          auto* radio = static_cast<CFilterRadioButton*>(show->AddElementSafe(new CFilterRadioButton(show, r.text, r.flag)));
          if (!radio) continue;
          radio->SetCheckedValue(1);
          radio->SetWidth(60);
          radio->SetHeight(17);
          radio->SetPadding(2);
          radio->SetFont(kButtonFont);
          radio->SetActionID(r.action);
          // None comes first in the table and opens the radio group, which the White and Black
          // buttons then follow.
          if (r.flag == &m_matteNone) radio->SetGroupBegin(true);
        }
        AddBlank(show, 6, 6);
        if (CFilterParamGroup* pickers = AddPlainGroup(show, ALIGN_HORIZONTAL)) {
          struct Picker {
            CImageCheckbox** button;
            int* flag;
            int image, disabledImage, action;
            const UIChar* toolTip;
          };
          // The table holds the addresses of the button members, so the loop can store each new
          // control in its own member. The mode flags start at 0 in the constructor, which leaves
          // both pickers off when the dialog is built.
          const Picker buttons[] = {
              {&m_pickButton, &m_pickMode, 2101, 2111, LV_ACTION_PICK, TRANSLATOR::_PickMaskColor},
              {&m_expandButton, &m_expandMode, 2102, 2112, LV_ACTION_EXPAND, TRANSLATOR::_ExpandMaskColor}};
          for (const Picker& p : buttons) {
            // The result is stored even when it is null, and the null test comes after that; a
            // failed button therefore leaves a null member.
            auto* button =
                static_cast<CImageCheckbox*>(pickers->AddElementSafe(new CImageCheckbox(pickers, UI_TEXT(""), p.flag)));
            *p.button = button;
            if (!button) continue;
            button->SetWidth(26);
            button->SetHeight(25);
            button->SetStyle(1);
            button->SetFont(kButtonFont);
            button->SetImageID(p.image);
            button->SetDisabledImageID(p.disabledImage);
            button->SetActionID(p.action);
            button->SetToolTip(p.toolTip);
          }
        }
      }
      AddBlank(m_colorGroup, 4, 4);
    }
    AddBlank(body, 3, 3);
    // Maps the order on the panel to the slots of m_maskSliders: the second key, 'lvSs', goes to
    // slot 3, because slots 1 and 2 belong to sliders created above. The two arrays must be
    // changed together.
    const int colorSliders[4] = {0, 3, 4, 5};
    const long colorKeys[4] = {'lvSh', 'lvSs', 'lvSt', 'lvSr'};
    for (int i = 0; i < 4; ++i) {
      m_maskSliders[colorSliders[i]] = AddSlider(body, colorKeys[i], false, kIntegerSliderMenuName, true);
      if (m_maskSliders[colorSliders[i]]) m_maskSliders[colorSliders[i]]->SetInstantUpdate(true);
    }
  }
  AddBlank(spacerColumn, 3, 3);

  // Enhancements: "Use Mask" and the switch in the title bar.
  m_enhancementsGroup = AddTitledGroup(column, TRANSLATOR::_Enhancements, 2, 10);
  // Returning here drops nothing else, as Enhancements is the last section; a section added after
  // it would need a different check.
  if (!m_enhancementsGroup) return;
  m_enhancementsGroup->SetBorderStyle(0);
  m_enhancementsGroup->SetExpandable(true);
  if (CGenericContainer* caption = m_enhancementsGroup->GetCaptionGroup()) {
    // The title bar carries two separate values: 'lvEm' for the use of the mask and 'lvEe' for the
    // On/Off switch. Either can be missing without affecting the other.
    if (CValue* useMask = CurrentValue('lvEm'))
      if (auto* box = static_cast<CFilterCheckbox*>(
              caption->AddElementSafe(new CFilterCheckbox(caption, TRANSLATOR::_UseMask, useMask)))) {
        box->SetWidth(80);
        box->SetHeight(20);
        box->SetFont(kButtonFont);
        box->SetShadowedText(false);
      }
    AddOnOffBox(caption, CurrentValue('lvEe'));
  }
  AddBlank(m_enhancementsGroup, 3, 3);
  for (long key : {'stvM', 'kxBl'})
    if (CFilterSlider* s = AddSlider(m_enhancementsGroup, key, false, kShortSliderMenuName, false)) s->SetDialogUpdateStep(0);
  for (long key : {'st4V', 'lvHu', 'st4X', 'st4W'})
    if (CFilterSlider* s = AddSlider(m_enhancementsGroup, key, false, kIntegerSliderMenuName, true))
      s->SetDialogUpdateStep(0);
}

// Supplies the portrait's own view class in place of a plain image view. The group takes the new
// view as an element, and the pointer returned is null when there is no group.
CImageView* CLustrovaFilter::_CreateImageView(CFilterParamGroup* group) {
  if (!group) return nullptr;
  return static_cast<CImageView*>(group->AddElementSafe(new CImageLVView(group, nullptr)));
}

void CLustrovaFilter::CreatePreviewPart(int left, int top) {
  // The base class runs first because the view and the right column used below are not created in
  // this method. Both are tested, so a dialog without them skips the two adjustments.
  CGenericFilterDlg::CreatePreviewPart(left, top);
  // The portrait view's menu adds the mattes and the pickers.
  if (m_imageView)
    m_imageView->SetContextMenuProvider(static_cast<CContextMenuProvider*>(
        CContextMenuProvider::Get<CLVImageViewMenuProvider>(kLVImageViewMenuName)));
  // The portrait's logo is the theme pair of its bundle (the dark theme's
  // own image on the dark theme).
  if (CGenericContainer* caption = m_rightColumn ? m_rightColumn->GetCaptionGroup() : nullptr)
    for (int i = 0; i < caption->GetElementsCount(); ++i)
      if (auto* logo = dynamic_cast<CStaticBox*>(caption->GetElement(i))) {
        logo->SetImageID(kLogoImage);
        break;
      }
}

// Builds the Output group: its choice sits in the title bar and the transparency option in a row
// below. The group is anchored to the end of the column. A missing 'pdOu' or 'lvMt' leaves out
// just its own control, and the rest is still created.
void CLustrovaFilter::_CreateImageOutput(CFilterParamGroup* column, CFilterParamGroup*) {
  if (!column) return;
  m_outputGroup = column->AddGroup(TRANSLATOR::_Output);
  if (!m_outputGroup) return;
  m_outputGroup->SetExpandable(true);
  m_outputGroup->SetVAlign(CONTROL_ALIGN_END);
  m_outputGroup->SetHAlign(CONTROL_ALIGN_CENTER);
  if (CGenericContainer* caption = m_outputGroup->GetCaptionGroup())
    if (CValue* output = CurrentValue('pdOu')) {
      m_outputDropDown =
          static_cast<CFilterDropDown*>(caption->AddElementSafe(new CLVFilterDropDown(caption, UI_TEXT(""), output)));
      if (m_outputDropDown) {
        m_outputDropDown->SetToolTip(TRANSLATOR::_OutputOptions);
        m_outputDropDown->SetWidth(110);
        m_outputDropDown->SetHeight(20);
        m_outputDropDown->SetPadding(2);
        m_outputDropDown->SetLabelWidth(0);
        m_outputDropDown->SetStyle(2);
      }
    }
  AddBlank(m_outputGroup, 3, 3);
  if (CFilterParamGroup* row = AddPlainGroup(m_outputGroup, ALIGN_HORIZONTAL)) {
    row->SetWidth(220);
    if (CValue* transparency = CurrentValue('lvMt')) {
      m_transparencyCheckbox = static_cast<CFilterCheckbox*>(
          row->AddElementSafe(new CFilterCheckbox(row, TRANSLATOR::_CreateTransparencyMask, transparency)));
      if (m_transparencyCheckbox) {
        m_transparencyCheckbox->SetToolTip(TRANSLATOR::_Check_this_box_to_convert_into_Transparency_Mask);
        m_transparencyCheckbox->SetWidth(185);
        m_transparencyCheckbox->SetHeight(18);
        m_transparencyCheckbox->SetLeftPadding(8);
        m_transparencyCheckbox->SetFont(kButtonFont);
        m_transparencyCheckbox->SetShadowedText(false);
      }
    }
    // The warning icon is created whether or not the check box exists, and nothing in this method
    // decides when it is visible. Its text is given again as the tool tip because the box shows an
    // image.
    m_transparencyWarning = static_cast<CStaticBox*>(row->AddElementSafe(new CStaticBox(
        row, TRANSLATOR::_Transparency_channel_is_locked_or_not_available_for_the_current_layer)));
    if (m_transparencyWarning) {
      m_transparencyWarning->SetImageID(501);
      m_transparencyWarning->SetToolTip(TRANSLATOR::_Transparency_channel_is_locked_or_not_available_for_the_current_layer);
      m_transparencyWarning->SetWidth(18);
      m_transparencyWarning->SetHeight(18);
      m_transparencyWarning->SetTopPadding(2);
    }
  }
  AddBlank(m_outputGroup, 3, 3);
}

// Builds the Mask Preview group in three layers: the Auto Expand box in the title bar, the mask
// thumbnail, and the colour read-out beneath it. If the group cannot be added, all the members
// filled here stay null.
void CLustrovaFilter::_CreateAboveNavigatorSection(CFilterParamGroup* column, CFilterParamGroup*) {
  if (!column) return;
  CApplication* application = GetDialogApplication();
  // The provider is null when there is no application or when its data provider is of another
  // kind. The preview is still created then, but without an image size.
  auto* provider =
      application ? dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()) : nullptr;
  m_maskPreviewGroup = column->AddGroup(TRANSLATOR::_MaskPreview);
  if (!m_maskPreviewGroup) return;
  m_maskPreviewGroup->SetExpandable(true);
  m_maskPreviewGroup->SetPadding(0);
  m_maskPreviewGroup->SetVAlign(CONTROL_ALIGN_END);
  m_maskPreviewGroup->SetHAlign(CONTROL_ALIGN_CENTER);
  // This box is bound to the member m_autoExpand by its address and not to an entry of the current
  // values, so ticking it does not alter the filter's settings. The member has to live as long as
  // the box.
  if (CGenericContainer* caption = m_maskPreviewGroup->GetCaptionGroup())
    if (auto* box = static_cast<CFilterCheckbox*>(
            caption->AddElementSafe(new CFilterCheckbox(caption, TRANSLATOR::_AutoExpand, &m_autoExpand)))) {
      box->SetWidth(90);
      box->SetHeight(20);
      box->SetFont(kButtonFont);
      box->SetShadowedText(false);
    }
  AddBlank(m_maskPreviewGroup, 2, 2);
  m_maskPreview = static_cast<CImageLVMaskPreview*>(
      m_maskPreviewGroup->AddElementSafe(new CImageLVMaskPreview(m_maskPreviewGroup, nullptr)));
  if (m_maskPreview) {
    m_maskPreview->SetImageDataProvider(provider);
    // The size can be read just from an existing provider, whereas the provider itself is passed
    // on even when it is null.
    if (provider) m_maskPreview->SetImageSize(provider->GetImageWidth(), provider->GetImageHeight());
    m_maskPreview->SetImageTileSize(600, 32);
    m_maskPreview->SetImageFilter(application ? application->GetImageFilter() : nullptr);
    m_maskPreview->SetWidth(kMaskPreviewWidth);
    m_maskPreview->SetHeight(kMaskPreviewHeight);
    m_maskPreview->SetHAlign(CONTROL_ALIGN_CENTER);
  }
  AddBlank(m_maskPreviewGroup, 3, 3);

  // The colour under the picker: its swatch and its H, S, L and R, G, B.
  CFilterParamGroup* readOut = AddPlainGroup(m_maskPreviewGroup, ALIGN_HORIZONTAL);
  if (!readOut) return;
  readOut->SetHAlign(CONTROL_ALIGN_CENTER);
  if (CFilterParamGroup* swatch = AddPlainGroup(readOut, ALIGN_VERTICAL)) {
    m_sampleBox = static_cast<CSkinColorSampleBox*>(swatch->AddElementSafe(new CSkinColorSampleBox(swatch, nullptr)));
    if (m_sampleBox) {
      m_sampleBox->SetWidth(40);
      m_sampleBox->SetHeight(40);
    }
  }
  AddBlank(readOut, 8, 8);
  struct Row {
    const UIChar* name;
    int width;
  };
  // The first index is the column and the second the row. The widths apply to the value labels;
  // the hue gets the widest one because it also has to hold the text shown for a colour that is
  // not skin.
  const Row columns[2][3] = {{{UI_TEXT("H:"), 85}, {UI_TEXT("S:"), 50}, {UI_TEXT("L:"), 50}},
                             {{UI_TEXT("R:"), 25}, {UI_TEXT("G:"), 25}, {UI_TEXT("B:"), 25}}};
  for (int c = 0; c < 2; ++c) {
    CFilterParamGroup* column3 = AddPlainGroup(readOut, ALIGN_VERTICAL);
    // A column that cannot be created leaves its three read-out members null, and the other column
    // is still built.
    if (!column3) continue;
    for (int r = 0; r < 3; ++r) {
      CFilterParamGroup* row = AddPlainGroup(column3, ALIGN_HORIZONTAL);
      if (!row) continue;
      AddReadOutLabel(row, columns[c][r].name, 12);
      // The slots run H, S, L, R, G, B: column 1, row 2 gives 1 * 3 + 2 = 5, the blue value. The
      // label starts empty, and the name label beside it is not kept because its text never
      // changes here.
      m_readOut[c * 3 + r] = AddReadOutLabel(row, UI_TEXT(""), columns[c][r].width);
      AddBlank(column3, 1, 1);
    }
    AddBlank(readOut, 6, 6);
  }
  AddBlank(m_maskPreviewGroup, 3, 3);
}

void CLustrovaFilter::CreateControl(bool update) {
  // The base class goes first so that the preview group and the swatch, if they were built, are
  // there to be closed and hidden.
  CGenericFilterDlg::CreateControl(update);
  // While the Mask Preview opens by itself with a picker, it starts closed;
  // the swatch shows once there is a colour to show.
  if (m_maskPreviewGroup && m_autoExpand == 1 && m_maskPreviewGroup->IsExpanded()) m_maskPreviewGroup->Expand(false);
  // Hidden whatever the Auto Expand setting is, since no colour has been sampled at this point.
  if (m_sampleBox) m_sampleBox->ShowControl(false);
}

void CLustrovaFilter::OnShowDialog() {
  CGenericFilterDlg::OnShowDialog();
  // Passing no colour puts the read-out into its starting state. It comes after the base call, so
  // it acts on a dialog that has already been through its own opening step.
  ShowColorInfo(nullptr);
}

TARVELLO_NS_END
