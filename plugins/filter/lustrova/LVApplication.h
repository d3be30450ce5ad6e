// CLVApplication: the product object Lustrova hands to the framework's
// application. On top of the tables of CLVApplicationMeta it supplies the
// portrait filter, the commands of the dialog (About, Help, Preferences)
// and the automatic skin-tone mask: five values (hue, saturation,
// luminance, latitude, hue fuzziness) measured from a colour histogram of
// the whole image when the filter starts, written into the mask whenever
// the mask status 'lvMn' is "Auto".
#pragma once

#include <cstdint>

#include "LVApplicationMeta.h"
#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CLVApplication : public CLVApplicationMeta {
 public:
  // Name of the user guide, in the folder that holds the plug-in bundle.
  static constexpr const wchar_t* kUserGuideName = L"LustrovaPluginUsersGuide.pdf";

  // Histogram of the automatic mask: 32 x 32 x 32 bins of hue (the first
  // eighth of the hue circle), saturation and luminance.
  static constexpr int kHistogramBins = 32768;
  // Entries of the sorted histogram that make the means, and the first of
  // them whose spread makes the latitude.
  static constexpr int kMeanEntries = 10000;
  static constexpr int kSpreadEntries = 5000;

  explicit CLVApplication(CApplication* application) : CLVApplicationMeta(application) {}
  ~CLVApplication() override = default;

  // The portrait dialog (CLustrovaFilter).
  CGenericDialog* NewMainWindow() override;
  // A new portrait filter (a CImageLVFilter) that answers its value look-ups
  // through the application and owns its profile, filled with the fixed
  // portrait profile.
  CImageFilter* NewImageFilter() override;
  // Measures the automatic mask, then applies the mask status.
  void OnLoadApplication() override;
  // A preset was selected: the mask status applies again.
  void OnPresetChanged(CPreset* preset) override;
  // The About box above the main window.
  void ShowAbout() override;
  // Opens the user guide with the desktop's default application, or tells
  // the user "Unable to locate help file".
  void ShowHelp() override;
  // The preferences dialog over the main window (alone without one).
  void ShowPreferences() override;

  virtual int GetAutoH() { return m_AutoH; }
  virtual int* GetAutoHPtr() { return &m_AutoH; }
  virtual void SetAutoH(int v) { m_AutoH = v; }
  virtual int GetAutoS() { return m_AutoS; }
  virtual int* GetAutoSPtr() { return &m_AutoS; }
  virtual void SetAutoS(int v) { m_AutoS = v; }
  virtual int GetAutoL() { return m_AutoL; }
  virtual int* GetAutoLPtr() { return &m_AutoL; }
  virtual void SetAutoL(int v) { m_AutoL = v; }
  virtual int GetAutoR() { return m_AutoR; }
  virtual int* GetAutoRPtr() { return &m_AutoR; }
  virtual void SetAutoR(int v) { m_AutoR = v; }
  virtual int GetAutoHW() { return m_AutoHW; }
  virtual int* GetAutoHWPtr() { return &m_AutoHW; }
  virtual void SetAutoHW(int v) { m_AutoHW = v; }

  // Computes the five automatic values from the host image, reduced to a
  // long side of 300 to 599 pixels (full size below 600) in 8-bit samples.
  // When the image cannot be read the values stay as they were.
  void CalcDefaultMask();
  // Applies 'lvMn' to the current mask values: "Auto" writes the automatic
  // values, "Last Used" restores those the dialog opened with (when all five
  // are there), "Custom" keeps them.
  void SwitchMask();
  // False when the current mask values equal the automatic ones or those
  // the dialog opened with.
  bool IsCurrentMaskCustom();

  // The five values measured from an 8-bit image held as three planes of
  // width x height samples (red, green, blue), with or without centre
  // weighting. CalcDefaultMask runs this on the reduced host image.
  void MeasureMask(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int width, int height,
                   bool centreWeighted);

 private:
  int m_AutoH = 0;
  int m_AutoS = 0;
  int m_AutoL = 0;
  int m_AutoR = 0;
  int m_AutoHW = 0;
};

TARVELLO_NS_END
