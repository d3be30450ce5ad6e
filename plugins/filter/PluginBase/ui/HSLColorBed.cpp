#include "ui/HSLColorBed.h"

#include <algorithm>

#include "core/Application.h"
#include "core/ImageDataProvider.h"
#include "core/ImagePSTile.h"
#include "ui/MacControlDC.h"

TARVELLO_NS_BEGIN

namespace {

// One channel of the HSL model from its shifted hue t.
double Channel(double p, double q, double t) {
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

uint8_t ToByte(double channel) { return static_cast<uint8_t>(static_cast<int>(channel * 65535.0) >> 8); }

}  // namespace

CGenericHSLColorBed::CGenericHSLColorBed() = default;

CGenericHSLColorBed::~CGenericHSLColorBed() { m_image.DeleteTiles(); }

void CGenericHSLColorBed::HSLToRGB(int h, int s, int l, uint8_t& red, uint8_t& green, uint8_t& blue) {
  const double lum = l / 65535.0, sat = s / 65535.0, t = h / 65535.0;
  if (s == 0) {
    red = green = blue = ToByte(lum);
    return;
  }
  const double q = lum < 0.5 ? lum * (1.0 + sat) : lum + sat - lum * sat;
  const double p = 2.0 * lum - q;
  double tr = t + 1.0 / 3.0, tb = t - 1.0 / 3.0;
  if (tr > 1.0) tr -= 1.0;
  if (tb < 0.0) tb += 1.0;
  red = ToByte(Channel(p, q, tr));
  green = ToByte(Channel(p, q, t));
  blue = ToByte(Channel(p, q, tb));
}

void CGenericHSLColorBed::DrawColorBed(MacControlDC* dc, CDRect* rect) {
  if (!dc || !rect) return;
  const int w = RectWidth(*rect), h = RectHeight(*rect);
  if (w <= 0 || h <= 0) return;
  CApplication* application = dc->GetApplication();
  auto* provider =
      application ? dynamic_cast<CImageCacheableDataProvider*>(application->GetImageDataProvider()) : nullptr;
  CImage* image = GetImage();
  // Tiles of another provider, or of another size (the buffer is made for
  // the size the image was set up with), are made again for this bed.
  if (image->GetDataProvider() != provider || image->GetWidth() != w || image->GetHeight() != h)
    image->DeleteTiles();
  if (!provider) return;
  dc->BeginDraw();
  if (image->GetTileCount() == 0) {
    image->SetSize(w, h);
    image->SetScale(1.0f);
    image->SetTileSize(std::max(w, h), 1);
    image->SetDataProvider(provider);
    image->SetForced8Bit(true);
    if (!image->CreateTiles()) {
      dc->EndDraw();
      return;
    }
  }
  CImageTile* tile = image->GetTile(0);
  tile->SetBpp(24);
  auto* data = dynamic_cast<CImagePSTileData*>(tile->GetData());
  // Showing the tile renders it and lets its samples go: every draw writes
  // a fresh buffer.
  if (!data || (!data->GetSourceData() &&
                !data->AllocatePlane(CImagePSTileData::kSource, static_cast<size_t>(w) * h * 3))) {
    dc->EndDraw();
    return;
  }
  auto* samples = static_cast<uint8_t*>(data->GetSourceData());
  uint8_t* red = samples + provider->GetRColorOffset(tile);
  uint8_t* green = samples + provider->GetGColorOffset(tile);
  uint8_t* blue = samples + provider->GetBColorOffset(tile);
  // Interleaved when the provider's offsets say so, planar otherwise.
  const size_t step = provider->GetGColorOffset(tile) == 1 ? 3 : 1;
  size_t at = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, at += step) {
      int hue = 0, sat = 0, lum = 0;
      GetHSL(rect, x, y, hue, sat, lum);
      HSLToRGB(hue, sat, lum, red[at], green[at], blue[at]);
    }
  }
  CDPointF position{static_cast<float>(rect->left), static_cast<float>(rect->top)};
  provider->DisplayTile(dc, tile, &position, 100.0, true, nullptr);
  dc->EndDraw();
}

TARVELLO_NS_END
