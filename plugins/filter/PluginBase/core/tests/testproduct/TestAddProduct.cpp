/*
 * Implements a small test product: a filter that adds a constant to the colour samples, a dialog
 * without a window and the parameter tables. The amount travels under one key, kTestAddAmountKey:
 * InitFilterParams declares it, the dialog writes it into the current session values, and OnFilter
 * reads it from the list it is given. Environment variables are looked up at each call, so a test
 * can change them between runs in one process.
 */
#include "TestAddProduct.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Application.h"
#include "core/ImagePSTile.h"
#include "core/PluginMain.h"
#include "ui/GenericDialog.h"

TARVELLO_NS_BEGIN

CApplicationFunction* NewApplicationFunction(CApplication* application) { return new CTestAddProduct(application); }

TARVELLO_NS_END

void CTestAddFilter::Shift(CImageTile* tile) {
  // Samples are stored plane after plane, each W * H samples without row padding. With W = 100, H
  // = 50 and 16-bit samples, row 2 of plane 1 starts at byte (5000 + 200) * 2 = 10400.
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const int W = tile->GetWidth(), H = tile->GetHeight();
  const size_t bytes = tile->GetBpp() == 48 ? 2 : 1;
  auto* s = static_cast<uint8_t*>(data->GetSourceData());
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < H; ++y) {
      uint8_t* row = s + (static_cast<size_t>(plane) * W * H + static_cast<size_t>(y) * W) * bytes;
      // Source and target overlap, so this has to be memmove. The first kShift columns keep their
      // old samples.
      std::memmove(row + kShift * bytes, row, (W - kShift) * bytes);
    }
}

void CTestAddFilter::OnFilter(CImageTile* tile, CValueDataList* parameters, bool) {
  // TESTADD_FAIL=task makes every tile run out of memory (tests of failure).
  const char* fail = std::getenv("TESTADD_FAIL");
  // Thrown before a sample is touched, so a failed tile keeps its source data.
  if (fail && std::strcmp(fail, "task") == 0) throw std::bad_alloc();
  // TESTADD_MODE=shift first moves the image 8 pixels to the right, so each
  // tile's left border comes from its padding (tests that tiles see the
  // unfiltered image there).
  const char* mode = std::getenv("TESTADD_MODE");
  if (mode && std::strcmp(mode, "shift") == 0) Shift(tile);
  CValueData* value = parameters->GetByKey(kTestAddAmountKey);
  // Without the parameter the amount is 0 and the samples stay as they are.
  const int amount = value ? value->GetInt() : 0;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const auto* mask = static_cast<const uint8_t*>(data->GetMaskData());
  const size_t pixels = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
  const bool wide = tile->GetBpp() == 48;
  for (int plane = 0; plane < 3; ++plane)
    for (size_t i = 0; i < pixels; ++i) {
      // The mask has one byte per pixel and serves all three planes, so it is indexed by i and not
      // by at.
      const int weight = mask ? mask[i] : 255;
      const size_t at = plane * pixels + i;
      if (wide) {
        auto* s = static_cast<uint16_t*>(data->GetSourceData());
        // The sum is formed in int and capped before narrowing, or it would wrap: 65000 + 20 * 256
        // = 70120 becomes 65535. At weight 128 the same amount adds 655360 / 255 = 2570.
        s[at] = static_cast<uint16_t>(std::min(65535, s[at] + amount * 256 * weight / 255));
      } else {
        auto* s = static_cast<uint8_t*>(data->GetSourceData());
        s[at] = static_cast<uint8_t>(std::min(255, s[at] + amount * weight / 255));
      }
    }
  // Adding changes no transparency.
  data->SetOutTransData(nullptr);
}

namespace {

// The "dialog": answered by TESTADD_DIALOG, without a window.
class CTestAddDialog : public CGenericDialog {
 public:
  using CGenericDialog::CGenericDialog;
  void DeclareDialog() override {}
  bool DoModal(CGenericDialog*, const UIChar*, bool) override {
    const char* answer = std::getenv("TESTADD_DIALOG");
    if (!answer || std::strcmp(answer, "cancel") == 0) return false;
    CApplication* application = GetDialogApplication();
    // An answer that is not a number confirms the dialog with 0, since atoi returns 0 for it. The
    // value is stored before PrepareForApply is called.
    application->GetSession()->GetCurrent()->GetByKey(kTestAddAmountKey)->SetInt(std::atoi(answer));
    application->PrepareForApply();
    return true;
  }
};

}  // namespace

CGenericDialog* CTestAddProduct::NewMainWindow() { return new CTestAddDialog(GetApplication()); }

void CTestAddProduct::InitFilterParams() {
  CValue amount(kTestAddAmountKey, L"Amount", L"", L"", 0, 100, kTestAddDefaultAmount, 1, 100, VF_Plain, 2, 0, 0,
                L"amount", false);
  GetApplication()->AddFilterParam(amount);
}

void CTestAddProduct::InitPrefParams() {
  CValue license('prLa', L"License Accepted", L"", L"", 0, 1, 0, 1, 100, VF_Plain, 0, 0, 0, L"", false);
  CValue threads('prTc', L"Threads", L"", L"", 0, 64, 0, 1, 100, VF_Plain, 0, 0, 0, L"", false);
  GetApplication()->AddPrefParam(license);
  GetApplication()->AddPrefParam(threads);
}
