// CLVApplicationMeta: what the framework must know about Lustrova's settings.
// It declares the filter parameters (one value per parameter and per group
// heading), the preferences and the eight built-in presets. The dialog, the
// settings files, the host descriptor, the portrait filter and the
// automation console (which reads Lustrova's presets and preferences with
// this class alone) all address these values by their keys.
//
// On its own the class describes a product without dialog, filter or
// commands; the filter runs it through CLVApplication, which adds them.
#pragma once

#include "core/ApplicationFunction.h"
#include "core/FrameworkNamespace.h"
#include "core/ProductIdentity.h"

TARVELLO_NS_BEGIN

class CLVApplicationMeta : public CProductTables {
 public:
  // Value keys the product code itself refers to.
  static constexpr long kPresetIdKey = 'stvS';
  static constexpr long kPortraitSizeKey = 'lvPs';
  static constexpr long kMaskEntriesKey = 'lvMs';
  static constexpr long kApplyMaskKey = 'lvMk';
  static constexpr long kMaskStatusKey = 'lvMn';
  static constexpr long kFeatheringKey = 'lvSx';
  static constexpr long kOpacityKey = 'lvSo';
  static constexpr long kFuzzinessKey = 'lvHw';
  static constexpr long kHueKey = 'lvSh';
  static constexpr long kSaturationKey = 'lvSs';
  static constexpr long kLuminanceKey = 'lvSt';
  static constexpr long kLatitudeKey = 'lvSr';
  static constexpr long kMatteKey = 'lvSa';
  static constexpr long kEnhancementsKey = 'lvEe';
  static constexpr long kEnhanceMaskOnlyKey = 'lvEm';
  static constexpr long kMaskToTransparencyKey = 'lvMt';
  static constexpr long kOutputTargetKey = 'pdOu';
  static constexpr long kNewLayerOpacityKey = 'pdNo';
  static constexpr long kRunFromConsoleKey = 'cnRn';
  static constexpr long kThreadCountKey = 'prTc';
  static constexpr long kCenterWeightedKey = 'prCw';
  static constexpr long kDefaultLatitudeKey = 'prMl';
  static constexpr long kLicenseAcceptedKey = 'prLa';

  // The mask status 'lvMn'.
  enum MaskStatus { kMaskLastUsed = 0, kMaskAuto = 1, kMaskCustom = 2 };

  // Sizes of the three tables.
  static constexpr int kFilterParamCount = 38;
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_CONSOLE
  static constexpr int kPrefParamCount = 31;  // the console has no 'prLn'
#else
  static constexpr int kPrefParamCount = 32;
#endif
  static constexpr int kPredefinedPresetCount = 8;
  // Entries of the built-in preset table (values and preset ends).
  static constexpr int kPresetTableEntries = 64;

  explicit CLVApplicationMeta(CApplication* application) : CProductTables(application) {}
  ~CLVApplicationMeta() override = default;

  // Appends the parameter table to the session's current values, in table
  // order, with the behaviour words and choice texts of its rows.
  void InitFilterParams() override;
  // Appends the preference table to the preferences, in table order, with
  // the choice texts of 'prTm', 'prTc' and 'prLn'.
  void InitPrefParams() override;
  // Appends the eight built-in presets to the application's presets. Each
  // holds only its listed values, so selecting it changes only those.
  void FillPredefinedPresets(wchar_t* groupName) override;
};

TARVELLO_NS_END
