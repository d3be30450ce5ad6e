// CZPApplicationMeta: what the framework must know about Zephyra's settings.
// It declares the filter parameters (one value per parameter and per group
// heading), the preferences and the 14 built-in presets. The dialog, the
// preferences panel, the settings files, the host descriptor and the noise
// filter all address these values by their keys.
//
// On its own the class describes a product without dialog, filter or
// commands; Zephyra always uses it through CZPApplication, which adds them.
#pragma once

#include "core/ApplicationFunction.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CZPApplicationMeta : public CProductTables {
 public:
  // Value keys the product code itself refers to.
  static constexpr long kPresetIdKey = 'stvS';
  static constexpr long kOutputTargetKey = 'pdOu';
  static constexpr long kNewLayerOpacityKey = 'pdNo';
  static constexpr long kOutputTypeKey = 'pdOt';
  static constexpr long kThreadCountKey = 'prTc';
  static constexpr long kLicenseAcceptedKey = 'prLa';
  // Behaviour of the output values: kept out of preset files, history,
  // preview filtering and bracketing, copied into every preview and through
  // the history. Zephyra's dialog shows no output control, so they belong to
  // one run: the host descriptor gets them, the last-used document does not
  // (a run's new layer or document would otherwise become every later
  // run's, without the user seeing it).
  static constexpr int kOutputBehaviour = 0xDB0000;

  // Sizes of the three tables.
  static constexpr int kFilterParamCount = 47;
  static constexpr int kPrefParamCount = 33;
  static constexpr int kPredefinedPresetCount = 14;

  explicit CZPApplicationMeta(CApplication* application) : CProductTables(application) {}
  ~CZPApplicationMeta() override = default;

  // Appends the parameter table to the session's current values, in table
  // order, then attaches the texts of the choice values and the behaviour of
  // the output values to the stored rows.
  void InitFilterParams() override;
  // Appends the preference table to the preferences, in table order, then
  // attaches the texts of 'prTm', 'prTc' and 'prLn'.
  void InitPrefParams() override;
  // Appends the 14 built-in presets to the application's presets. Each holds
  // its listed values and every other level-2 parameter (except the preset
  // identifier) at its default, in the order of the current values.
  void FillPredefinedPresets(wchar_t* groupName) override;
  int16_t BuildProfile() override = 0;
};

TARVELLO_NS_END
