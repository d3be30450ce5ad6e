// The gallery: one dialog that shows every control of the toolkit bound to
// values, for the window tests, the screenshots in both themes and the
// drawing benchmark. A test fixture, not part of any product.
#pragma once

#include <vector>

#include "core/ValueList.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

class CFilterCheckbox;
class CFilterLabel;
class CFilterParamGroup;
class CFilterRadioButton;
class CFilterSlider;
class CGenericSlider;
class CImageCheckbox;
class CTextBox;

// The values the gallery's controls edit. They live outside the dialog, so
// that they outlive its controls.
struct CGalleryValues {
  CGalleryValues();
  CValueList parameters;
  int grain = 1;
  int lockA = 1;
  int lockB = 0;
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

 private:
  void DeclareSliders(CFilterParamGroup* column);
  void DeclareOptions(CFilterParamGroup* column);
  void DeclareText(CFilterParamGroup* column);
  CFilterParamGroup* AddColumn(CFilterParamGroup* row, int width);
};

TARVELLO_NS_END
