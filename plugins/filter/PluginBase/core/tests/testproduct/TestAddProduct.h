// TestAdd: the smallest product on the framework, a test fixture and not a
// deliverable. One parameter, 'tsAd' (0..100), is added to every colour
// sample, weighted by the selection: 8-bit samples get amount * w / 255,
// 16-bit working samples (0..65535) amount * 256 * w / 255, w being the mask
// byte (255 without a selection). Preferences: the licence flag 'prLa' and
// the thread count 'prTc'. Environment variables steer it from the tests:
// TESTADD_FAIL=task makes every tile fail; TESTADD_DIALOG=<n> confirms its
// dialog with the amount n, =cancel cancels it (without it the dialog
// cannot be answered and counts as cancelled).
#pragma once

#include "core/ApplicationFunction.h"
#include "core/ImageFilter.h"

TARVELLO_USING_NS

constexpr long kTestAddAmountKey = 'tsAd';
constexpr int kTestAddDefaultAmount = 20;

class CTestAddFilter : public CImageFilter {
 public:
  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) override;
  static constexpr int kShift = 8;

 private:
  static void Shift(CImageTile* tile);
};

class CTestAddProduct : public CProductTables {
 public:
  using CProductTables::CProductTables;

  void InitFilterParams() override;
  void InitPrefParams() override;
  CGenericDialog* NewMainWindow() override;
  CImageFilter* NewImageFilter() override { return new CTestAddFilter(); }
};
