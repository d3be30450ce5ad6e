#include "ColorEngine.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace plughost {

namespace {

// The transforms between one RGB space and Lab. lcms2 transforms made
// without a cache may be used from several threads at once.
struct Transforms {
  cmsHTRANSFORM rgbToLab = nullptr;
  cmsHTRANSFORM labToRgb = nullptr;

  // Takes the RGB profile; throws when lcms2 cannot make the transforms.
  explicit Transforms(cmsHPROFILE rgb) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);  // D50
    if (rgb && lab) {
      const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
      rgbToLab = cmsCreateTransform(rgb, TYPE_RGB_FLT, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
      labToRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, rgb, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, flags);
    }
    if (rgb) cmsCloseProfile(rgb);
    if (lab) cmsCloseProfile(lab);
    if (!rgbToLab || !labToRgb) {
      release();
      throw std::runtime_error("cannot create the colour transforms");
    }
  }
  ~Transforms() { release(); }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

 private:
  void release() {
    if (rgbToLab) cmsDeleteTransform(rgbToLab);
    if (labToRgb) cmsDeleteTransform(labToRgb);
    rgbToLab = labToRgb = nullptr;
  }
};

Transforms& SrgbTransforms() {
  static Transforms t(cmsCreate_sRGBProfile());
  return t;
}

// lcms2 reports errors through a handler; a profile it cannot use simply
// gives no transforms, so its messages are not shown.
void QuietLcms(cmsContext, cmsUInt32Number, const char*) {}

// The transforms of embedded profiles, made once per profile; nullptr for
// a profile that is no usable RGB profile.
std::shared_ptr<Transforms> ProfileTransforms(const IccProfile& icc) {
  static std::mutex mutex;
  static std::map<IccProfile, std::shared_ptr<Transforms>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(icc); it != cache.end()) return it->second;
  static const bool quiet = (cmsSetLogErrorHandler(QuietLcms), true);
  (void)quiet;
  std::shared_ptr<Transforms> t;
  cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (p && cmsGetColorSpace(p) == cmsSigRgbData) {
    try {
      t = std::make_shared<Transforms>(p);
    } catch (const std::runtime_error&) {
    }
  } else if (p) {
    cmsCloseProfile(p);
  }
  if (cache.size() >= 16) cache.clear();  // a batch of many differently profiled images
  cache[icc] = t;
  return t;
}

// The transforms for the profile: its own when it is usable, sRGB's
// otherwise. `keep` holds a profile's transforms while they are used.
Transforms& TransformsFor(const IccProfile* icc, std::shared_ptr<Transforms>& keep) {
  if (icc && !icc->empty()) keep = ProfileTransforms(*icc);
  return keep ? *keep : SrgbTransforms();
}

constexpr size_t kChunk = 4096;

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline uint32_t RoundTo(double v, uint32_t max) {
  double r = std::floor(v + 0.5);
  return static_cast<uint32_t>(Clamp(r, 0.0, static_cast<double>(max)));
}

// One encoding: the full-scale value of a channel (255 or 32768).
struct Encoding {
  uint32_t full;
};

// Decodes channel triples to floating point in the space's natural units.
void Decode(int32_t space, Encoding e, const uint32_t* in, double* out) {
  const double f = e.full;
  switch (space) {
    case kSpaceRGB:
    case kSpaceHSL:
      out[0] = in[0] / f;
      out[1] = in[1] / f;
      out[2] = in[2] / f;
      break;
    case kSpaceLab:
      out[0] = in[0] * 100.0 / f;
      if (e.full == 255) {
        out[1] = static_cast<double>(in[1]) - 128.0;
        out[2] = static_cast<double>(in[2]) - 128.0;
      } else {
        out[1] = in[1] / 128.0 - 128.0;
        out[2] = in[2] / 128.0 - 128.0;
      }
      break;
  }
}

void Encode(int32_t space, Encoding e, const double* in, uint32_t* out) {
  const double f = e.full;
  switch (space) {
    case kSpaceRGB:
    case kSpaceHSL:
      out[0] = RoundTo(in[0] * f, e.full);
      out[1] = RoundTo(in[1] * f, e.full);
      out[2] = RoundTo(in[2] * f, e.full);
      break;
    case kSpaceLab:
      out[0] = RoundTo(in[0] * f / 100.0, e.full);
      if (e.full == 255) {
        out[1] = RoundTo(in[1] + 128.0, 255);
        out[2] = RoundTo(in[2] + 128.0, 255);
      } else {
        out[1] = RoundTo((in[1] + 128.0) * 128.0, e.full);
        out[2] = RoundTo((in[2] + 128.0) * 128.0, e.full);
      }
      break;
  }
}

// Converts decoded colours (three doubles each) from one space to another.
void ConvertDecoded(int32_t inSpace, int32_t outSpace, double* c, size_t count, const IccProfile* profile) {
  if (inSpace == outSpace) return;
  std::vector<float> rgb(count * 3);
  // To RGB.
  if (inSpace == kSpaceLab) {
    LabToRgb(c, rgb.data(), count, profile);
  } else if (inSpace == kSpaceHSL) {
    for (size_t i = 0; i < count; ++i) {
      double r, g, b;
      HslToRgb(c[3 * i], c[3 * i + 1], c[3 * i + 2], r, g, b);
      rgb[3 * i] = static_cast<float>(r);
      rgb[3 * i + 1] = static_cast<float>(g);
      rgb[3 * i + 2] = static_cast<float>(b);
    }
  } else {
    for (size_t i = 0; i < 3 * count; ++i) rgb[i] = static_cast<float>(c[i]);
  }
  // From RGB.
  if (outSpace == kSpaceLab) {
    RgbToLab(rgb.data(), c, count, profile);
  } else if (outSpace == kSpaceHSL) {
    for (size_t i = 0; i < count; ++i)
      RgbToHsl(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], c[3 * i], c[3 * i + 1], c[3 * i + 2]);
  } else {
    for (size_t i = 0; i < 3 * count; ++i) c[i] = rgb[i];
  }
}

template <typename T>
bool ConvertColors(int32_t inSpace, int32_t outSpace, T* colors, size_t count, Encoding e, const IccProfile* profile) {
  if (!IsKnownColorSpace(inSpace) || !IsKnownColorSpace(outSpace)) return false;
  if (inSpace == outSpace || count == 0) return true;
  std::vector<double> buf(kChunk * 3);
  for (size_t start = 0; start < count; start += kChunk) {
    size_t n = std::min(kChunk, count - start);
    T* c = colors + 4 * start;
    for (size_t i = 0; i < n; ++i) {
      uint32_t in[3] = {c[4 * i + 1], c[4 * i + 2], c[4 * i + 3]};
      Decode(inSpace, e, in, &buf[3 * i]);
    }
    ConvertDecoded(inSpace, outSpace, buf.data(), n, profile);
    for (size_t i = 0; i < n; ++i) {
      uint32_t out[3];
      Encode(outSpace, e, &buf[3 * i], out);
      c[4 * i + 1] = static_cast<T>(out[0]);
      c[4 * i + 2] = static_cast<T>(out[1]);
      c[4 * i + 3] = static_cast<T>(out[2]);
    }
  }
  return true;
}

}  // namespace

bool IsKnownColorSpace(int32_t space) { return space == kSpaceRGB || space == kSpaceHSL || space == kSpaceLab; }

ProfileSpace ProfileColorSpace(const IccProfile& icc) {
  if (icc.empty()) return ProfileSpace::Unreadable;
  cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (!p) return ProfileSpace::Unreadable;
  ProfileSpace space = ProfileSpace::Other;
  switch (cmsGetColorSpace(p)) {
    case cmsSigRgbData: space = ProfileSpace::RGB; break;
    case cmsSigGrayData: space = ProfileSpace::Grey; break;
    case cmsSigLabData: space = ProfileSpace::Lab; break;
    default: break;
  }
  cmsCloseProfile(p);
  return space;
}

bool IsUsableRgbProfile(const IccProfile& icc) { return !icc.empty() && ProfileTransforms(icc) != nullptr; }

std::string ProfileDescription(const IccProfile& icc) {
  if (icc.empty()) return "";
  cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (!p) return "";
  char text[256] = {0};
  cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
  std::string d = text;
  if (d.empty()) {
    switch (cmsGetColorSpace(p)) {
      case cmsSigRgbData: d = "an RGB profile"; break;
      case cmsSigGrayData: d = "a grey profile"; break;
      case cmsSigCmykData: d = "a CMYK profile"; break;
      case cmsSigLabData: d = "a Lab profile"; break;
      default: d = "a profile"; break;
    }
  }
  cmsCloseProfile(p);
  return d;
}

void RgbToLab(const float* rgb, double* lab, size_t count, const IccProfile* profile) {
  std::shared_ptr<Transforms> keep;
  Transforms& t = TransformsFor(profile, keep);
  for (size_t start = 0; start < count; start += kChunk) {
    size_t n = std::min(kChunk, count - start);
    cmsDoTransform(t.rgbToLab, rgb + 3 * start, lab + 3 * start, static_cast<cmsUInt32Number>(n));
  }
}

void LabToRgb(const double* lab, float* rgb, size_t count, const IccProfile* profile) {
  std::shared_ptr<Transforms> keep;
  Transforms& t = TransformsFor(profile, keep);
  for (size_t start = 0; start < count; start += kChunk) {
    size_t n = std::min(kChunk, count - start);
    cmsDoTransform(t.labToRgb, lab + 3 * start, rgb + 3 * start, static_cast<cmsUInt32Number>(n));
  }
  for (size_t i = 0; i < 3 * count; ++i) {
    float v = rgb[i];
    rgb[i] = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  }
}

void RgbToHsl(double r, double g, double b, double& h, double& s, double& l) {
  double mx = std::max({r, g, b});
  double mn = std::min({r, g, b});
  l = (mx + mn) / 2.0;
  double d = mx - mn;
  if (d <= 0.0) {
    h = 0.0;
    s = 0.0;
    return;
  }
  s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
  double hh;
  if (mx == r)
    hh = (g - b) / d + (g < b ? 6.0 : 0.0);
  else if (mx == g)
    hh = (b - r) / d + 2.0;
  else
    hh = (r - g) / d + 4.0;
  h = hh / 6.0;
  if (h >= 1.0) h -= 1.0;
}

namespace {
double HueToChannel(double p, double q, double t) {
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}
}  // namespace

void HslToRgb(double h, double s, double l, double& r, double& g, double& b) {
  if (s <= 0.0) {
    r = g = b = l;
    return;
  }
  double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  double p = 2.0 * l - q;
  r = HueToChannel(p, q, h + 1.0 / 3.0);
  g = HueToChannel(p, q, h);
  b = HueToChannel(p, q, h - 1.0 / 3.0);
}

bool ConvertColors8(int32_t inSpace, int32_t outSpace, uint8_t* colors, size_t count, const IccProfile* profile) {
  return ConvertColors(inSpace, outSpace, colors, count, Encoding{255}, profile);
}

bool ConvertColors16(int32_t inSpace, int32_t outSpace, uint16_t* colors, size_t count, const IccProfile* profile) {
  return ConvertColors(inSpace, outSpace, colors, count, Encoding{32768}, profile);
}

}  // namespace plughost
