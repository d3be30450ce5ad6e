#include "LVApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LVImageFilter.h"
#include "LustrovaFilter.h"
#include "LVPreferencesDialog.h"
#include "LVSkinToneMask.h"
#include "core/Application.h"
#include "core/Image.h"
#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/PluginMain.h"
#include "engine/MathEx.h"
#include "ui/Translator.h"
#include "workbench/AboutDialog.h"

TARVELLO_NS_BEGIN

namespace {

constexpr long kMaskKeys[5] = {CLVApplicationMeta::kHueKey, CLVApplicationMeta::kSaturationKey,
                               CLVApplicationMeta::kLuminanceKey, CLVApplicationMeta::kLatitudeKey,
                               CLVApplicationMeta::kFuzzinessKey};

// Bins of the histogram: 32 steps of hue, saturation and luminance.
constexpr int kSide = 32;
inline int Bin(int h, int s, int l) { return h * 1024 + s * 32 + l; }

// The weight of a counted pixel with centre weighting: the square of its
// luminance step (l8 / 32, 0..7), times the radial falloff f (1 inside the
// central circle, down to 1/3 at twice its radius) damped at the two ends
// of the hue range.
int CentreWeight(int x, int y, int w, int h, int h8, int l8) {
  const int hw = w / 2;
  const int hh = h / 2;
  const double d = std::min(hw, hh) / 2;
  double f = 1.0;
  // An image under 4 pixels a side has no central circle: no falloff.
  if (d > 0.0) {
    const double r = std::sqrt(static_cast<double>((x - hw) * (x - hw) + (y - hh) * (y - hh)));
    const double t = std::clamp(r - d, 0.0, d);
    f = 1.0 - 2.0 * t / (3.0 * d);
  }
  if (h8 <= 3) f = f * h8 * 0.25;
  if (h8 >= 29) f = f * (32 - h8) / 28;
  const int step = l8 / 32;
  return static_cast<int>(step * step * f * 100.0);
}

}  // namespace

// The host entry point builds Lustrova's product object here.
CApplicationFunction* NewApplicationFunction(CApplication* application) { return new CLVApplication(application); }

CGenericDialog* CLVApplication::NewMainWindow() { return new CLustrovaFilter(GetApplication()); }

CImageFilter* CLVApplication::NewImageFilter() {
  auto* filter = new CLVImageFilter();
  filter->SetValueProvider(GetApplication());
  filter->BuildProfile();
  return filter;
}

void CLVApplication::OnLoadApplication() {
  CalcDefaultMask();
  SwitchMask();
}

void CLVApplication::OnPresetChanged(CPreset* /*preset*/) { SwitchMask(); }

void CLVApplication::ShowAbout() { CAboutDialog::Run(GetApplication()); }

void CLVApplication::ShowPreferences() {
  CApplication* application = GetApplication();
  if (!application) return;
  CLVPreferencesDialog dialog(application);
  dialog.DoModal(application->GetMainWindow(), TRANSLATOR::_Preferences, false);
}

void CLVApplication::ShowHelp() {
  if (CApplication* application = GetApplication()) application->ShowUserGuide(kUserGuideName);
}

void CLVApplication::CalcDefaultMask() {
  CApplication* application = GetApplication();
  if (!application) return;
  auto* provider = dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider());
  if (!provider) return;  // no image (the About call)
  CValue* centre = application->GetPreferences()->GetByKey(kCenterWeightedKey);
  const bool centreWeighted = centre != nullptr && centre->GetInt() == 1;

  const int W = provider->GetImageWidth();
  const int H = provider->GetImageHeight();
  if (W < 1 || H < 1) return;
  const int longSide = std::max(W, H);
  const int divisor = longSide < 600 ? 1 : longSide / 300;
  const int scaled = longSide / divisor;
  // One tile holds the whole reduced image.
  CImage image;
  image.SetSize(W, H);
  image.SetTileSize(longSide, 1);
  image.SetScale(static_cast<float>(scaled) / static_cast<float>(longSide));
  image.SetDataProvider(provider);
  if (!image.CreateTiles()) return;
  image.SetForced8Bit(true);
  CImageTile* tile = image.GetTile(0);
  // A host that refused the pixels (or a cancelled read) leaves the
  // automatic values as they were.
  if (!provider->CacheImage(&image, false) || !provider->LoadTile(tile)) {
    image.DeleteTiles();
    return;
  }
  auto* data = dynamic_cast<CImagePSTileData*>(tile->GetData());
  const auto* samples = data != nullptr ? static_cast<const uint8_t*>(data->GetSourceData()) : nullptr;
  if (samples != nullptr && tile->GetBpp() == 24) {
    MeasureMask(samples + provider->GetRColorOffset(tile), samples + provider->GetGColorOffset(tile),
                samples + provider->GetBColorOffset(tile), tile->GetWidth(), tile->GetHeight(), centreWeighted);
  }
  tile->UnloadData();
  image.DeleteTiles();
}

void CLVApplication::MeasureMask(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int width,
                                 int height, bool centreWeighted) {
  std::vector<int> weighted(kHistogramBins, 0);
  std::vector<int> smoothed(kHistogramBins, 0);
  std::vector<int> index(kHistogramBins);

  // Every pixel whose hue lies in the first eighth of the circle (from red
  // towards yellow) counts in the bin of its hue, saturation and luminance.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t p = static_cast<size_t>(y) * width + x;
      const int r = red[p] << 8;
      const int g = green[p] << 8;
      const int b = blue[p] << 8;
      const SkinHsl c = ToSkinHsl(r, g, b);
      const int h8 = c.h > 65535 ? 255 : c.h / 256;
      if (h8 >= kSide) continue;
      const int s8 = c.s > 65535 ? 255 : c.s / 256;
      const int sum = std::max(r, std::max(g, b)) + std::min(r, std::min(g, b));
      const int l8 = std::min(sum / 512, 255);
      const int weight = centreWeighted ? CentreWeight(x, y, width, height, h8, l8) : 100;
      weighted[Bin(h8, s8 / 8, l8 / 8)] += weight;
    }
  }

  // Box sums of 7 x 7 x 5 bins of the counts in hundreds, rounded up, over
  // the saturations and luminances away from the ends of their scales.
  std::vector<int> hundreds(kHistogramBins);
  for (int i = 0; i < kHistogramBins; ++i) hundreds[i] = MathEx::Ceil(weighted[i] * 0.01);
  for (int h = 0; h < kSide; ++h) {
    for (int s = 4; s <= 29; ++s) {
      for (int l = 4; l <= 27; ++l) {
        int total = 0;
        for (int hh = std::max(h - 3, 0); hh <= std::min(h + 3, kSide - 1); ++hh) {
          for (int ss = s - 3; ss <= std::min(s + 3, kSide - 1); ++ss) {
            for (int ll = l - 2; ll <= l + 2; ++ll) total += hundreds[Bin(hh, ss, ll)];
          }
        }
        smoothed[Bin(h, s, l)] = total;
      }
    }
  }

  for (int i = 0; i < kHistogramBins; ++i) index[i] = i;
  MathEx::QuicksortW(smoothed.data(), index.data(), weighted.data(), 0, kHistogramBins - 1);

  // The strongest bins, brighter ones weighted up towards the ends of the
  // hue range and hues near the middle of it weighted most.
  double sumH = 0.0;
  double sumS = 0.0;
  double sumL = 0.0;
  double sumE = 0.0;
  int minH = 0;
  int maxH = 0;
  int minS = 0;
  int maxS = 0;
  int minL = 0;
  int maxL = 0;
  for (int i = 0; i < kMeanEntries; ++i) {
    const int bin = index[i];
    int A = smoothed[i];
    const int h = bin / 1024;
    const int s = (bin % 1024) / 32;
    const int l = bin % 32;
    const int C = (128 - l) * A / 128;
    if (h <= 5) {
      A = C + (A - C) * h / 6;
    } else if (h >= 27) {
      A = C + (A - C) * (32 - h) / 6;
    }
    const int E = (16 - std::abs(16 - h)) * A / 16;
    if (i < kSpreadEntries) {
      if (i == 0) {
        minH = maxH = h;
        minS = maxS = s;
        minL = maxL = l;
      }
      minH = std::min(minH, h);
      maxH = std::max(maxH, h);
      minS = std::min(minS, s);
      maxS = std::max(maxS, s);
      minL = std::min(minL, l);
      maxL = std::max(maxL, l);
    }
    sumH += h * E;
    sumS += s * E;
    sumL += l * E;
    sumE += E;
  }
  const double meanH = sumE > 0.0 ? sumH / sumE : sumH;
  const double meanS = sumE > 0.0 ? sumS / sumE : sumS;
  const double meanL = sumE > 0.0 ? sumL / sumE : sumL;
  SetAutoH(static_cast<int>(meanH * 6.666666666666667));
  SetAutoS(static_cast<int>(meanS * 3.1372549019607843));
  SetAutoL(static_cast<int>(meanL * 3.1372549019607843));

  const int hs = (maxH - minH) * 25600 / 19200;
  const int ss = (maxS - minS) / 2;
  const int ls = maxL - minL;
  const int latitude = std::max(2 * std::max(hs, std::max(ss, ls)), 40);
  SetAutoR(latitude);
  const float half = static_cast<float>(latitude) / 2.0f;
  if (static_cast<float>(hs) >= half) {
    SetAutoHW(100);
  } else {
    const float q = static_cast<float>(latitude) / 10.0f;
    const int fuzziness = static_cast<int>((static_cast<float>(hs) - q) * 100.0f / (half - q));
    SetAutoHW(std::clamp(fuzziness, 20, 100));
  }
}

void CLVApplication::SwitchMask() {
  CApplication* application = GetApplication();
  if (!application) return;
  CSession* session = application->GetSession();
  CValueList* current = session->GetCurrent();
  CValue* status = current->GetByKey(kMaskStatusKey);
  if (status == nullptr) return;
  switch (status->GetInt()) {
    case kMaskAuto: {
      const int values[5] = {GetAutoH(), GetAutoS(), GetAutoL(), GetAutoR(), GetAutoHW()};
      for (int i = 0; i < 5; ++i) {
        if (CValue* v = current->GetByKey(kMaskKeys[i])) v->SetInt(values[i]);
      }
      break;
    }
    case kMaskLastUsed: {
      CValueDataList* initial = session->GetInitial();
      CValueData* opened[5];
      for (int i = 0; i < 5; ++i) {
        opened[i] = initial->GetByKey(kMaskKeys[i]);
        if (opened[i] == nullptr) return;
      }
      for (int i = 0; i < 5; ++i) {
        if (CValue* v = current->GetByKey(kMaskKeys[i])) v->SetInt(opened[i]->GetInt());
      }
      break;
    }
    default:
      break;  // "Custom": the mask stays as the user set it
  }
}

bool CLVApplication::IsCurrentMaskCustom() {
  CApplication* application = GetApplication();
  if (!application) return false;
  CSession* session = application->GetSession();
  CValueList* current = session->GetCurrent();
  int values[5];
  for (int i = 0; i < 5; ++i) {
    CValue* v = current->GetByKey(kMaskKeys[i]);
    values[i] = v != nullptr ? v->GetInt() : 0;
  }
  const int automatic[5] = {GetAutoH(), GetAutoS(), GetAutoL(), GetAutoR(), GetAutoHW()};
  if (std::equal(values, values + 5, automatic)) return false;
  CValueDataList* initial = session->GetInitial();
  for (int i = 0; i < 5; ++i) {
    CValueData* opened = initial->GetByKey(kMaskKeys[i]);
    if (opened != nullptr && opened->GetInt() != values[i]) return true;
  }
  return false;
}

TARVELLO_NS_END
