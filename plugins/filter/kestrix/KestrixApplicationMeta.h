// CZPApplicationMeta: what the framework must know about Kestrix's settings.
// It declares the 81 filter parameters (grain, tone, colour, black and white,
// toning, the five section switches and the preset choice), the 32
// preferences and the 85 built-in presets: the generic preset and the five
// categories Color Films, Black & White Films, Grain Effects, Split Toning
// and Other Effects. The settings files, the host descriptor, the grain
// filter and the dialog all address these values by their keys.
//
// On its own the class describes a product without dialog or filter;
// Kestrix always uses it through CZPApplication, which adds them.
#pragma once

#include "core/ApplicationFunction.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CZPApplicationMeta : public CProductTables {
 public:
  // Value keys the product code itself refers to.
  static constexpr long kPresetIdKey = 'stvS';
  static constexpr long kThreadCountKey = 'prTc';
  static constexpr long kLicenseAcceptedKey = 'prLa';

  // Sizes of the tables.
  static constexpr int kFilterParamCount = 81;
  static constexpr int kPrefParamCount = 32;
  static constexpr int kPredefinedPresetCount = 85;

  explicit CZPApplicationMeta(CApplication* application) : CProductTables(application) {}
  ~CZPApplicationMeta() override = default;

  // Appends the parameter table to the session's current values, in table
  // order, then the texts of the choice values to the stored rows.
  void InitFilterParams() override;
  // Appends the preference table to the preferences, in table order, then
  // the texts of 'prTm' and 'prTc'.
  void InitPrefParams() override;
  // Appends every built-in preset: the generic preset "Default/Reset" in the
  // group given, then the five categories in their own groups.
  void FillPredefinedPresets(wchar_t* groupName) override;
  // The six groups one by one. Each preset holds its listed values and every
  // other level-2 parameter (except the preset choice) at its default, in
  // the order of the current values.
  virtual void FillPredefinedPresetsGeneric(const wchar_t* groupName);
  virtual void FillPredefinedPresetsCF(const wchar_t* groupName);
  virtual void FillPredefinedPresetsBW(const wchar_t* groupName);
  virtual void FillPredefinedPresetsGE(const wchar_t* groupName);
  virtual void FillPredefinedPresetsST(const wchar_t* groupName);
  virtual void FillPredefinedPresetsOF(const wchar_t* groupName);
  // The five categories' groups, in the order above.
  void AddBuiltInPresetGroups(std::vector<std::wstring>& groups) override;
  int16_t BuildProfile() override = 0;
  // The grain filter records only its settings: no output target, no
  // new-layer opacity, never replayed by the automation console.
  bool HasOutputOptions() override { return false; }
};

TARVELLO_NS_END
