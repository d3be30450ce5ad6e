/*
 * Moves tile samples between the host's filter record and planar buffers of its own, converting
 * depth and Lab on the way, and draws tiles into the preview. A load copies from the cached 8-bit
 * copy when one covers the tile and otherwise reads the host plane by plane; a save reverses the
 * conversions and writes the inner rectangle alone. Display renders a tile into a memory context,
 * then drops its samples, so filtered pixels survive only as that rendering. Loads and saves share
 * one filter record holding a single request at a time, so they must not interleave.
 */
#include "core/ImagePSDataProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Application.h"
#include "core/HostSuites.h"
#include "core/PluginMain.h"
#include "core/ProductIdentity.h"
#include "tvsdk/ColorSpaceSuite.h"
#include "tvsdk/PixelMap.h"
#include "ui/MacControlDC.h"
#include "ui/UITypes.h"
#include "tvsdk/HostErrors.h"

TARVELLO_NS_BEGIN

namespace {

constexpr int16_t kRequestPadding = 255;
// The suite takes the count as an int16_t, so this must stay at or below 32767. It also sizes the
// scratch buffer in ConvertLAB, four entries per colour, 40000 entries here.
constexpr int kColorBatch = 10000;  // colours per call of the colour suite
// Under this key 1 makes the filter work in RGB and 2 in Lab, whatever the image is; other values,
// including the default 0, keep the image's own mode.
constexpr long kLabPreferenceKey = 'prLb';

// The portrait product always filters RGB: Lab images are converted on the
// way in and out, and its tiles carry no Lab flag.
constexpr bool kAlwaysConvertLab = TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT;

// Tile rectangles count from the corner of the filtered area, the host's from the document: with
// filterRect.left at 100, a tile edge at 256 becomes 356.
HostRect32 Moved(const _RECT& r, const HostRect32& origin) {
  return HostRect32{r.left + origin.left, r.top + origin.top, r.right + origin.left, r.bottom + origin.top};
}

// The host's largest 16-bit sample.
constexpr uint16_t kHostMax16 = 32768;
// Host 16-bit samples (0..32768) to the working range 0..65535.
inline uint16_t Widen16(uint16_t v) { return static_cast<uint16_t>(std::min<int>(v * 2, 65535)); }
// Working samples back to the host's range: halved, and the working maximum
// (the host's 32768, doubled and capped) back to 32768, so that a sample the
// filter left alone returns unchanged.
inline uint16_t Halve16(uint16_t v) { return v == 65535 ? 32768 : static_cast<uint16_t>(v >> 1); }
// Host 16-bit samples to 8 bits: v / 128 rounded, at most 255.
inline uint8_t Narrow16(uint16_t v) { return static_cast<uint8_t>(std::min<int>((v >> 7) + ((v >> 6) & 1), 255)); }

// One row of host samples as 8-bit samples.
void ReadRow8(const uint8_t* row, uint8_t* out, int width, bool hostWide) {
  if (!hostWide) {
    std::memcpy(out, row, width);
    return;
  }
  // The cap in Narrow16 matters at the top of the range: 32768 / 128 is 256, which would wrap to 0
  // in a byte, while 16384 gives 128.
  const auto* in = reinterpret_cast<const uint16_t*>(row);
  for (int x = 0; x < width; ++x) out[x] = Narrow16(in[x]);
}

}  // namespace

// Only lists the 8-bit copy. The result is ignored on purpose of the fallback: without a copy,
// LoadTile reads tiles from the host. The cleanup has to be repeated in the handler because a
// destructor does not run for an object whose constructor threw.
CImagePSDataProvider::CImagePSDataProvider(CApplication* application)
    : m_FilterRecord(gFilterRecord), m_Application(application) {
  try {
    ListInitialCopy();
  } catch (...) {
    // The cached copies' tiles go through this class: free them here.
    ClearCache();
    m_Cache.clear();
    throw;
  }
}

// The copies have to go while this object is still whole, because their tiles are released through
// DeleteTiles.
CImagePSDataProvider::~CImagePSDataProvider() {
  ClearCache();
  m_Cache.clear();
}

CGenericMemoryAllocator* CImagePSDataProvider::Allocator() {
  CGenericMemoryAllocator* allocator = m_Application ? m_Application->GetMemoryAllocator() : nullptr;
  return allocator ? allocator : &m_OwnAllocator;
}

// An empty filterRect or a missing record gives a size of 0 and so fails here. Loading, saving and
// caching all ask this first and need no size check of their own.
bool CImagePSDataProvider::IsImageSupported() {
  if (!m_FilterRecord) return false;
  const int w = GetImageWidth();
  const int h = GetImageHeight();
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide;
}

// Shared by InitCache and ListInitialCopy, so both describe the same copy. The forced 8-bit flag
// makes LoadSourceTile produce 24-bit tiles even from a 16-bit host image, the depth
// CachedDisplayTile insists on.
void CImagePSDataProvider::DescribeInitialCopy(CImage& image, CImageCacheableDataProvider* provider) {
  image.SetSize(provider->GetImageWidth(), provider->GetImageHeight());
  image.SetTileSize(kCacheTileSize, kCacheTilePadding);
  image.SetForced8Bit(true);
  image.SetDataProvider(provider);
}

bool CImagePSDataProvider::InitCache() {
  if (!IsImageSupported()) return false;
  CImage image;
  DescribeInitialCopy(image, this);
  if (!image.CreateTiles()) return false;
  return CacheImage(&image, false);
}

bool CImagePSDataProvider::ListInitialCopy() {
  if (!IsImageSupported()) return false;
  CImage image;
  DescribeInitialCopy(image, this);
  if (!image.CreateTiles()) return false;
  return CacheImageOnFirstUse(&image);
}

// The caller owns the array and its tiles and gives both back through DeleteTiles with the same
// count.
CImageTile** CImagePSDataProvider::CreateTiles(int count) {
  auto** tiles = new CImageTile*[count];
  for (int i = 0; i < count; ++i) tiles[i] = new CImagePSTile(Allocator());
  return tiles;
}

void CImagePSDataProvider::DeleteTiles(CImageTile** tiles, int count) {
  // UndisplayTile destroys the memory contexts only when it is given a drawing context; with null
  // it would merely forget them, so one without a target is made for the loop.
  MacControlDC dc(nullptr);
  for (int i = 0; i < count; ++i) {
    UndisplayTile(&dc, tiles[i]);
    delete tiles[i];
  }
  delete[] tiles;
}

int CImagePSDataProvider::GetImageWidth() {
  return m_FilterRecord ? m_FilterRecord->filterRect.right - m_FilterRecord->filterRect.left : 0;
}

int CImagePSDataProvider::GetImageHeight() {
  return m_FilterRecord ? m_FilterRecord->filterRect.bottom - m_FilterRecord->filterRect.top : 0;
}

// Counts three colour planes whatever the host image has: depth 8 gives 24 and depth 16 gives 48,
// the same two values tiles use.
int CImagePSDataProvider::GetImageBPP() { return m_FilterRecord ? m_FilterRecord->depth * 3 : 0; }

bool CImagePSDataProvider::IsTransparencyAvailable() {
  return m_FilterRecord && m_FilterRecord->outTransparencyMask == 1;
}

int CImagePSDataProvider::GetRColorOffset(CImageTile*) { return 0; }
// Offsets count samples, not bytes, in the order red, green, blue plane. A 256 x 256 tile has
// green at 65536 and blue at 131072; in a 48-bit tile the byte offsets are twice that.
int CImagePSDataProvider::GetGColorOffset(CImageTile* tile) { return tile->GetWidth() * tile->GetHeight(); }
int CImagePSDataProvider::GetBColorOffset(CImageTile* tile) { return 2 * tile->GetWidth() * tile->GetHeight(); }

bool CImagePSDataProvider::IsLabImage() {
  return m_FilterRecord &&
         (m_FilterRecord->imageMode == kHostModeLab || m_FilterRecord->imageMode == kHostModeLab16);
}

int CImagePSDataProvider::GetLabPreference() {
  return m_Application ? m_Application->GetPreferenceValue(kLabPreferenceKey, 0) : 0;
}

int CImagePSDataProvider::GetColorDisplayMode() {
  // Indexed by the distance from kHostModeGrayScale16, so the order here must follow the host's
  // consecutive 16-bit mode constants. DrawPixels gives the depth separately in colBytes, which is
  // why the mode can be reduced to its 8-bit counterpart.
  static const int kDeepModes[] = {kHostModeGrayScale, kHostModeRGB, kHostModeLab,
                                   kHostModeCMYK, kHostModeMultichannel, kHostModeDuotone};
  int mode = m_FilterRecord ? m_FilterRecord->imageMode : kHostModeRGB;
  if (mode >= kHostModeGrayScale16 && mode <= kHostModeDuotone16) mode = kDeepModes[mode - kHostModeGrayScale16];
  // From here on the answer follows the samples, not the document: AfterLoad has converted them
  // according to the same product switch and preference, and the host would show wrong colours if
  // the two disagreed.
  if (kAlwaysConvertLab) return kHostModeRGB;
  const int lab = GetLabPreference();
  if (lab == 1) return kHostModeRGB;
  if (lab == 2) return kHostModeLab;
  return mode;
}

void CImagePSDataProvider::OnHostResult(int16_t code) {
  if (code == 0) return;
  ReportHostResult(code);
  if (code == kHostErrUserCancelled && m_Application) m_Application->SetUserCancelled(true);
}

// An empty rectangle asks the host for nothing. Without this, the rectangles of a finished or
// failed request would still stand in the shared record at the next advanceState.
void CImagePSDataProvider::ClearRequests(HostFilterRecord* record) {
  record->inRect = HostRect32{0, 0, 0, 0};
  record->outRect = HostRect32{0, 0, 0, 0};
  record->maskRect = HostRect32{0, 0, 0, 0};
}

// Fetches one plane, for reading or for writing. The caller sets rectangles, rates and padding
// first, and they stay in force from plane to plane. The data pointer is good only until the next
// call, so a plane must be used up before another is requested. On failure the rectangles are
// cleared already and the caller can simply return.
bool CImagePSDataProvider::RequestPlane(int plane, bool output) {
  HostFilterRecord* fr = m_FilterRecord;
  int16_t& lo = output ? fr->outLoPlane : fr->inLoPlane;
  int16_t& hi = output ? fr->outHiPlane : fr->inHiPlane;
  lo = hi = static_cast<int16_t>(plane);
  const int16_t result = fr->advanceState();
  OnHostResult(result);
  if (result == 0 && (output ? fr->outData : fr->inData)) return true;
  ClearRequests(m_FilterRecord);
  return false;
}

// Brings freshly read samples into the colour space the filter works in and flags the tiles left
// in Lab. A Lab image with preference 1 becomes RGB; with preference 0 it stays Lab and is
// flagged; an RGB image with preference 2 is converted to Lab and flagged.
void CImagePSDataProvider::AfterLoad(CImageTile* tile) {
  const bool lab = IsLabImage();
  if (kAlwaysConvertLab) {
    if (lab) ConvertLAB(tile, true);
    return;
  }
  const int preference = GetLabPreference();
  if (lab && preference == 1) {
    ConvertLAB(tile, true);
  } else if (lab) {
    tile->SetLABMode(true);
  } else if (preference == 2) {
    ConvertLAB(tile, false);
    tile->SetLABMode(true);
  }
}

// The mirror of AfterLoad. It decides from the preference as it is now, not from the tile's Lab
// flag, so the preference must not change between loading a tile and saving it. The conversion
// overwrites the tile's own samples.
void CImagePSDataProvider::BeforeSave(CImageTile* tile) {
  const bool lab = IsLabImage();
  if (kAlwaysConvertLab) {
    if (lab) ConvertLAB(tile, false);
    return;
  }
  const int preference = GetLabPreference();
  if (lab && preference == 1)
    ConvertLAB(tile, false);
  else if (!lab && preference == 2)
    ConvertLAB(tile, true);
}

bool CImagePSDataProvider::LoadTile(CImageTile* tile) {
  // A rendering made ahead belongs to the samples about to be replaced; left in place, the next
  // redraw would show it as the new result.
  DropPendingDisplay(tile);
  CImage* image = tile->GetImage();
  CCacheImage* copy = image ? FindCachedImage(image) : nullptr;
  if (!copy || copy->GetTileCount() == 0 || tile->GetIndex() >= copy->GetTileCount())
    return LoadSourceTile(tile);

  CImageTile* cached = copy->GetTile(tile->GetIndex());
  auto* from = static_cast<CImagePSTileData*>(cached->GetData());
  auto* to = static_cast<CImagePSTileData*>(tile->GetData());
  // These planes are replaced, since their size may differ: a source plane left from a 48-bit load
  // is twice as large as a 24-bit one. The colour mask has one byte per pixel at either depth, so
  // an existing buffer is reused.
  to->FreePlane(CImagePSTileData::kSource);
  to->FreePlane(CImagePSTileData::kMask);
  to->FreePlane(CImagePSTileData::kTrans);

  const size_t pixels = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
  // The copied buffers are as wide as the cached tile's samples.
  const size_t colourBytes = pixels * 3 * (cached->GetBpp() == 48 ? 2 : 1);
  const CImagePSTileData::Plane planes[] = {CImagePSTileData::kSource, CImagePSTileData::kMask,
                                            CImagePSTileData::kTrans, CImagePSTileData::kColorMask};
  for (CImagePSTileData::Plane plane : planes) {
    void* source = from->GetPlane(plane);
    // A plane the cached tile lacks, such as the mask of an image without a selection, stays
    // absent in the target too.
    if (!source) continue;
    const size_t bytes = plane == CImagePSTileData::kSource ? colourBytes : pixels;
    if (copy->IsTransient()) {
      // A transient copy hands its buffers over instead of copying them.
      to->AttachPlane(plane, from->DetachPlane(plane));
      continue;
    }
    if (!to->GetPlane(plane) && !to->AllocatePlane(plane, bytes)) return false;
    std::memcpy(to->GetPlane(plane), source, bytes);
  }
  // This path does not go through AfterLoad, so the depth and the Lab flag have to come from the
  // cached tile together with the samples they describe.
  tile->SetBpp(cached->GetBpp());
  tile->SetLABMode(cached->IsLABMode());
  return true;
}

// Reads one tile from the host: colour planes first, the selection mask along with the first of
// them, transparency last. Colour samples become 8 or 16 bits wide; mask and transparency are kept
// at 8 bits.
bool CImagePSDataProvider::LoadSourceTile(CImageTile* tile) {
  HostFilterRecord* fr = m_FilterRecord;
  if (!fr || !fr->advanceState || !IsImageSupported()) return false;
  CImage* image = tile->GetImage();
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const bool hostWide = fr->depth == 16;
  // A 16-bit host image gives 48-bit tiles unless the image is forced to 8 bits; then the tile is
  // 24-bit and each row is narrowed while it is copied. An 8-bit host image gives 24-bit tiles.
  const bool wide = hostWide && !(image && image->IsForced8Bit());
  tile->SetBpp(wide ? 48 : 24);

  const int W = tile->GetWidth();
  const int H = tile->GetHeight();
  const size_t pixels = static_cast<size_t>(W) * H;
  using P = CImagePSTileData;
  // An existing buffer is filled again without checking its size, so a tile whose depth changes
  // must have had its source plane freed before.
  if (!data->GetSourceData() && !data->AllocatePlane(P::kSource, pixels * 3 * (wide ? 2 : 1))) return false;
  if (fr->haveMask && !data->GetMaskData() && !data->AllocatePlane(P::kMask, pixels)) return false;
  if (fr->inTransparencyMask != 0 && !data->GetTransData() && !data->AllocatePlane(P::kTrans, pixels))
    return false;
  if (!data->GetColorMaskData()) {
    if (!data->AllocatePlane(P::kColorMask, pixels)) return false;
    // Opaque: an engine that writes no output transparency changes nothing.
    std::memset(data->GetColorMaskData(), 255, pixels);
  }

  const float scale = image ? image->GetScale() : 1.0f;
  // The rate is 16.16 fixed point and the inverse of the scale: at scale 0.5 it is 131072, that is
  // 2.0, two image pixels for each sample.
  const HostFixed rate = static_cast<HostFixed>(65536.0f / scale);
  // The outer rectangle includes the margin around the tile, so the filter sees its surroundings;
  // SaveTile writes the inner rectangle only.
  fr->inRect = Moved(tile->GetOuterRect(), fr->filterRect);
  fr->maskRect = fr->haveMask ? fr->inRect : HostRect32{0, 0, 0, 0};
  fr->inputRate = rate;
  fr->maskRate = rate;
  fr->inputPadding = kRequestPadding;
  fr->maskPadding = kRequestPadding;

  // This count is also the index of the transparency plane, which follows the colour planes: 3 for
  // an RGB layer. It is therefore kept apart from planesToRead, which stops at three planes.
  const int colourPlanes = fr->inLayerPlanes != 0 ? fr->inLayerPlanes : fr->planes;
  const int planesToRead = std::min(colourPlanes, 3);
  for (int p = 0; p < planesToRead; ++p) {
    if (!RequestPlane(p, false)) return false;
    for (int r = 0; r < H; ++r) {
      // Host rows can be longer than W samples, so rows are stepped by inRowBytes, while the
      // tile's planes are packed without gaps. In a 256 x 256 tile, plane 1, row 2 starts at
      // sample 65536 + 512 = 66048.
      const auto* row = static_cast<const uint8_t*>(fr->inData) + static_cast<ptrdiff_t>(r) * fr->inRowBytes;
      const size_t at = static_cast<size_t>(p) * pixels + static_cast<size_t>(r) * W;
      if (wide) {
        const auto* in = reinterpret_cast<const uint16_t*>(row);
        uint16_t* out = static_cast<uint16_t*>(data->GetSourceData()) + at;
        // With m_KeepsHostRange16 the tile holds the host's 0..32768 as it is. Otherwise samples
        // are doubled, and 32768 is capped at 65535 because 65536 would wrap to 0. SaveTile and
        // ConvertLAB branch on the same flag, so it must not change while tiles are loaded.
        if (m_KeepsHostRange16)
          std::memcpy(out, in, sizeof(uint16_t) * static_cast<size_t>(W));
        else
          for (int x = 0; x < W; ++x) out[x] = Widen16(in[x]);
      } else {
        ReadRow8(row, static_cast<uint8_t*>(data->GetSourceData()) + at, W, hostWide);
      }
      // The mask rectangle is the same for each plane request, so copying the mask once, with the
      // first plane, is enough.
      if (p == 0 && fr->haveMask && fr->maskData && data->GetMaskData())
        std::memcpy(static_cast<uint8_t*>(data->GetMaskData()) + static_cast<size_t>(r) * W,
                    static_cast<const uint8_t*>(fr->maskData) + static_cast<ptrdiff_t>(r) * fr->maskRowBytes, W);
    }
  }
  if (planesToRead == 1) {
    // Greyscale: the engine always sees three planes.
    const size_t bytes = pixels * (wide ? 2 : 1);
    auto* base = static_cast<uint8_t*>(data->GetSourceData());
    std::memcpy(base + bytes, base, bytes);
    std::memcpy(base + 2 * bytes, base, bytes);
  }

  if (data->GetTransData() && fr->inTransparencyMask != 0) {
    // Relies on the rectangle and rate set for the colour planes, so it has to come before
    // ClearRequests.
    if (!RequestPlane(colourPlanes, false)) return false;
    for (int r = 0; r < H; ++r)
      ReadRow8(static_cast<const uint8_t*>(fr->inData) + static_cast<ptrdiff_t>(r) * fr->inRowBytes,
               static_cast<uint8_t*>(data->GetTransData()) + static_cast<size_t>(r) * W, W, hostWide);
  }
  ClearRequests(m_FilterRecord);
  // Has to follow the greyscale copy above, because the colour conversion reads all three planes.
  AfterLoad(tile);
  return true;
}

// Writes the tile's inner rectangle to the host, counts it as progress and unloads the tile. A
// tile without samples writes nothing but still counts, so the progress can reach its end.
bool CImagePSDataProvider::SaveTile(CImageTile* tile) {
  HostFilterRecord* fr = m_FilterRecord;
  if (!fr || !fr->advanceState || !IsImageSupported()) return false;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  if (data->GetSourceData()) BeforeSave(tile);

  fr->outRect = Moved(tile->GetInnerRect(), fr->filterRect);
  fr->inRect = fr->outRect;
  fr->maskRect = fr->haveMask ? fr->outRect : HostRect32{0, 0, 0, 0};
  // Saving is always at full size, so the rates left by a scaled preview load have to be put back
  // to one.
  fr->inputRate = HOST_FIXED_ONE;
  fr->maskRate = HOST_FIXED_ONE;
  fr->inputPadding = kRequestPadding;
  fr->maskPadding = kRequestPadding;

  if (data->GetSourceData()) {
    const bool hostWide = fr->depth == 16;
    const bool wideTile = tile->GetBpp() == 48;
    const int W = tile->GetWidth();
    const int H = tile->GetHeight();
    const size_t pixels = static_cast<size_t>(W) * H;
    const _RECT outer = tile->GetOuterRect();
    const _RECT inner = tile->GetInnerRect();
    // The planes cover the outer rectangle, so each row is read from an offset: with outer.left at
    // 240 and inner.left at 256, writing starts at sample 16 of a row.
    const int ox = inner.left - outer.left;
    const int oy = inner.top - outer.top;
    const int iw = tile->GetInnerWidth();
    const int ih = tile->GetInnerHeight();
    const int colourPlanes = fr->outLayerPlanes != 0 ? fr->outLayerPlanes : fr->planes;
    const bool writeTransparency = data->GetColorMaskData() && fr->outTransparencyMask == 1;
    const int planeCount = std::min(colourPlanes, 3) + (writeTransparency ? 1 : 0);

    for (int p = 0; p < planeCount; ++p) {
      // Transparency is the last pass, but its host plane comes after all the host's colour
      // planes, not after the three written. With four colour planes the passes are 0, 1, 2 and 3,
      // and pass 3 goes to host plane 4.
      const bool transparencyPlane = writeTransparency && p == planeCount - 1;
      const int hostPlane = transparencyPlane ? colourPlanes : p;
      if (!RequestPlane(hostPlane, true)) return false;
      for (int r = 0; r < ih; ++r) {
        auto* row = static_cast<uint8_t*>(fr->outData) + static_cast<ptrdiff_t>(r) * fr->outRowBytes;
        const size_t at = static_cast<size_t>(oy + r) * W + ox;
        if (transparencyPlane) {
          const uint8_t* t = static_cast<const uint8_t*>(data->GetColorMaskData()) + at;
          const uint8_t* have = data->GetTransData() ? static_cast<const uint8_t*>(data->GetTransData()) + at : nullptr;
          for (int x = 0; x < iw; ++x) {
            // Only pixels the filter made more transparent are written. With a loaded value of
            // 200, a result of 100 is written and one of 255 is not. Pixels left alone thus keep
            // the host's exact value, which in a 16-bit image is finer than the 8-bit one held
            // here.
            const bool write = have ? t[x] < have[x] : t[x] != 255;
            if (!write) continue;
            if (hostWide)
              reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(t[x] * 128);
            else
              row[x] = t[x];
          }
          continue;
        }
        const size_t sample = static_cast<size_t>(p) * pixels + at;
        if (!hostWide) {
          std::memcpy(row, static_cast<const uint8_t*>(data->GetSourceData()) + sample, iw);
        } else if (wideTile) {
          const uint16_t* in = static_cast<const uint16_t*>(data->GetSourceData()) + sample;
          auto* out = reinterpret_cast<uint16_t*>(row);
          // The filter may have raised samples above the host's maximum of 32768, so they are
          // limited in the kept range. In the doubled range Halve16 needs no limit: 40000 becomes
          // 20000 and 65535 becomes 32768.
          if (m_KeepsHostRange16)
            for (int x = 0; x < iw; ++x) out[x] = std::min<uint16_t>(in[x], kHostMax16);
          else
            for (int x = 0; x < iw; ++x) out[x] = Halve16(in[x]);
        } else {
          const uint8_t* in = static_cast<const uint8_t*>(data->GetSourceData()) + sample;
          auto* out = reinterpret_cast<uint16_t*>(row);
          for (int x = 0; x < iw; ++x) out[x] = static_cast<uint16_t>(in[x] * 128);
        }
      }
    }
  }

  CImage* image = tile->GetImage();
  const int tileCount = image ? image->GetTileCount() : 1;
  // The count is capped so that saving a tile twice cannot pass the total. The host hears of every
  // second tile and of the last: with five tiles, after 2, 4 and 5.
  m_ProgressCount = std::min(m_ProgressCount + 1, tileCount);
  if ((m_ProgressCount % 2 == 0 || m_ProgressCount == tileCount) && fr->progressProc)
    fr->progressProc(m_ProgressCount, tileCount);

  tile->UnloadData();
  ClearRequests(m_FilterRecord);
  return true;
}

namespace {

// A float coordinate to whole pixels: the fraction .5 and up rounds up.
int16_t RoundPixel(float v) {
  // floor, unlike a cast, goes down for negative values too, so tiles scrolled past the view's
  // edge round the same way: -1.25 gives -1 and -0.5 gives 0.
  const float f = std::floor(v);
  return static_cast<int16_t>(f + (v - f >= 0.5f ? 1 : 0));
}

// The whole factor a rendering from the cached copy is reduced by for a
// tile shown at zoom percent: the largest that still leaves at least one
// rendered pixel for every pixel shown.
// The part of a tile a view shows: from the inner rectangle's top-left
// corner to the outer bottom-right, in view points for a tile whose outer
// corner lies at position, and in the pixels of a rendering reduced by
// `reduction` (which holds that part only when reduced).
CDRect ShownDestination(CImageTile* tile, const CDPointF& position, double zoom) {
  const float z = static_cast<float>(zoom * 0.01);
  const _RECT outer = tile->GetOuterRect();
  const _RECT inner = tile->GetInnerRect();
  // Both corners are worked out from the position and rounded separately. At 50 % with position.x
  // 10, a margin of 16 and a tile width of 288, left is 18 and right is 154. CDRect takes top,
  // left, bottom, right, unlike HostRect32.
  const float left = position.x + (inner.left - outer.left) * z, top = position.y + (inner.top - outer.top) * z;
  const float right = position.x + tile->GetWidth() * z, bottom = position.y + tile->GetHeight() * z;
  return CDRect{RoundPixel(top), RoundPixel(left), RoundPixel(bottom), RoundPixel(right)};
}

CDRect ShownSource(CImageTile* tile, int reduction) {
  const int W = tile->GetWidth(), H = tile->GetHeight();
  const _RECT outer = tile->GetOuterRect();
  const _RECT inner = tile->GetInnerRect();
  const int ox = inner.left - outer.left, oy = inner.top - outer.top;
  // A reduced rendering begins at the inner corner, hence 0, 0 here, and its size is rounded up
  // exactly as in RenderReducedTile; the two must stay alike. With W 300, a margin of 16 and a
  // reduction of 3 it is 95 wide.
  if (reduction > 1) {
    const int r = reduction;
    return CDRect{0, 0, static_cast<int16_t>((H - oy + r - 1) / r), static_cast<int16_t>((W - ox + r - 1) / r)};
  }
  return CDRect{static_cast<int16_t>(oy), static_cast<int16_t>(ox), static_cast<int16_t>(H), static_cast<int16_t>(W)};
}

int ReductionForZoom(double zoom) {
  if (zoom >= 100.0 || zoom <= 0.0) return 1;
  // Rounded down so the rendering is never coarser than the view: 40 % gives 2, 25 % gives 4, and
  // 60 % gives 1, no reduction. Zooms of 0 and below were answered above, before the division.
  return std::max(1, static_cast<int>(std::floor(100.0 / zoom)));
}

// Means of reduction x reduction blocks of one 8-bit plane of width W from
// (x0, y0) on: rw x rh values, the blocks at the right and bottom edges
// taking the samples they hold. The rows of a block are summed column by
// column first (16 bits hold up to 257 rows of samples).
void ReducePlane(const uint8_t* in, int W, int H, int x0, int y0, int reduction, uint8_t* out, int rw, int rh,
                 std::vector<uint16_t>& sums) {
  const int n = W - x0;
  sums.resize(static_cast<size_t>(n));
  uint16_t* __restrict acc = sums.data();
  for (int ry = 0; ry < rh; ++ry) {
    // The last block row may be cut off by the tile's end. The caller rounds rw and rh up, never
    // further, so each block holds at least one sample and the count divided by below is not zero.
    const int top = y0 + ry * reduction, bottom = std::min(H, top + reduction);
    const uint8_t* __restrict first = in + static_cast<size_t>(top) * W + x0;
    for (int x = 0; x < n; ++x) acc[x] = first[x];
    for (int y = top + 1; y < bottom; ++y) {
      const uint8_t* __restrict row = in + static_cast<size_t>(y) * W + x0;
      for (int x = 0; x < n; ++x) acc[x] = static_cast<uint16_t>(acc[x] + row[x]);
    }
    const uint32_t rows = static_cast<uint32_t>(bottom - top);
    uint8_t* line = out + static_cast<size_t>(ry) * rw;
    for (int rx = 0; rx < rw; ++rx) {
      const int left = rx * reduction, right = std::min(n, left + reduction);
      uint32_t sum = 0;
      for (int x = left; x < right; ++x) sum += acc[x];
      // Counts the samples actually present: 10 columns reduced by 4 make blocks of 4, 4 and 2
      // columns. Adding half the count before dividing rounds to the nearest value.
      const uint32_t count = rows * static_cast<uint32_t>(right - left);
      line[rx] = static_cast<uint8_t>((sum + count / 2) / count);
    }
  }
}

}  // namespace

bool CImagePSDataProvider::CanDisplayTile(CImageTile* tile) {
  auto* data = tile ? dynamic_cast<CImagePSTileData*>(tile->GetData()) : nullptr;
  return data && data->GetDisplayData();
}

// Drops both the shown and the waiting rendering. The reduction goes back to 1 with them, because
// ShownSource is computed from it and must match whatever is rendered next.
void CImagePSDataProvider::UndisplayTile(MacControlDC* dc, CImageTile* tile) {
  auto* data = tile ? dynamic_cast<CImagePSTileData*>(tile->GetData()) : nullptr;
  if (!data) return;
  if (data->GetDisplayData()) {
    if (dc) dc->DestroyMemoryContext(data->GetDisplayData());
    data->SetDisplayData(nullptr);
  }
  if (data->GetPendingDisplayData()) {
    if (dc) dc->DestroyMemoryContext(data->GetPendingDisplayData());
    data->SetPendingDisplayData(nullptr);
  }
  data->SetDisplayRendering(1, false);
}

void CImagePSDataProvider::DropPendingDisplay(CImageTile* tile) {
  auto* data = tile ? dynamic_cast<CImagePSTileData*>(tile->GetData()) : nullptr;
  if (!data || !data->GetPendingDisplayData()) return;
  MacControlDC dc(nullptr);
  dc.DestroyMemoryContext(data->GetPendingDisplayData());
  data->SetPendingDisplayData(nullptr);
}

CImageTile* CImagePSDataProvider::CachedDisplayTile(CImageTile* tile) {
  CImage* image = tile->GetImage();
  CCacheImage* copy = image ? FindCachedImage(image) : nullptr;
  // A transient copy is passed over because LoadTile takes its buffers away. The depth test below
  // is needed since RenderReducedTile reads the samples as single bytes.
  if (!copy || copy->IsTransient() || tile->GetIndex() >= copy->GetTileCount()) return nullptr;
  CImageTile* cached = copy->GetTile(tile->GetIndex());
  auto* data = dynamic_cast<CImagePSTileData*>(cached->GetData());
  if (!data || !data->GetSourceData() || cached->GetBpp() != 24) return nullptr;
  return cached;
}

// Renders the whole tile, margin included, at full size into a new memory context. The caller owns
// the context and must destroy it or store it in the tile.
void* CImagePSDataProvider::RenderTile(MacControlDC* dc, CImageTile* tile) {
  CDRect whole{0, 0, static_cast<int16_t>(tile->GetHeight()), static_cast<int16_t>(tile->GetWidth())};
  void* context = dc->CreateMemoryContext(&whole);
  if (!context) return nullptr;
  dc->BeginMemoryContext(context);
  CDPoint origin{0, 0};
  DrawTile(dc, tile, &origin);
  dc->EndMemoryContext(nullptr, nullptr);
  return context;
}

// Renders the part from the inner corner on, reduced by block means. The caller must have made
// sure that the tile has 24-bit samples, and it owns the returned context. The selection mask is
// averaged in the same blocks, so it keeps matching the samples.
void* CImagePSDataProvider::RenderReducedTile(MacControlDC* dc, CImageTile* tile, int reduction) {
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  const int W = tile->GetWidth(), H = tile->GetHeight();
  const _RECT outer = tile->GetOuterRect();
  const _RECT inner = tile->GetInnerRect();
  const int ox = inner.left - outer.left, oy = inner.top - outer.top;
  const int rw = (W - ox + reduction - 1) / reduction, rh = (H - oy + reduction - 1) / reduction;
  if (rw <= 0 || rh <= 0) return nullptr;
  const size_t plane = static_cast<size_t>(rw) * rh;
  std::vector<uint8_t> samples(plane * 3), mask;
  std::vector<uint16_t> sums;
  const size_t inPlane = static_cast<size_t>(W) * H;
  const auto* in = static_cast<const uint8_t*>(data->GetSourceData());
  for (int c = 0; c < 3; ++c) ReducePlane(in + c * inPlane, W, H, ox, oy, reduction, samples.data() + c * plane, rw, rh, sums);
  if (data->GetMaskData()) {
    mask.resize(plane);
    ReducePlane(static_cast<const uint8_t*>(data->GetMaskData()), W, H, ox, oy, reduction, mask.data(), rw, rh, sums);
  }
  CDRect whole{0, 0, static_cast<int16_t>(rh), static_cast<int16_t>(rw)};
  void* context = dc->CreateMemoryContext(&whole);
  if (!context) return nullptr;
  dc->BeginMemoryContext(context);
  CDPoint origin{0, 0};
  DrawPixels(dc, samples.data(), mask.empty() ? nullptr : mask.data(), rw, rh, false, &origin);
  dc->EndMemoryContext(nullptr, nullptr);
  return context;
}

void CImagePSDataProvider::PrepareReducedCopy(MacControlDC* dc, CImageTile* tile, void* context, CDRect destination,
                                              double zoom) {
  // A rendering shown reduced gets its reduced copy at once, made from the
  // means of blocks of its samples: quicker than filtering the full-size
  // rendering down, which the paint would do otherwise.
  const int reduction = ReductionForZoom(zoom);
  if (reduction <= 1) return;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  // Without 24-bit samples no reduced copy is made here, and the memory context is prepared from
  // its full-size rendering alone.
  void* smaller = data->GetSourceData() && tile->GetBpp() == 24 ? RenderReducedTile(dc, tile, reduction) : nullptr;
  CDRect source = ShownSource(tile, 1), smallerSource = ShownSource(tile, reduction);
  MacControlDC::PrepareMemoryContext(context, &source, &destination, smaller, smaller ? &smallerSource : nullptr);
  if (smaller) dc->DestroyMemoryContext(smaller);
}

// Renders newly filtered samples ahead into the pending slot, while the old rendering stays on
// display until DisplayTile is called with redraw. On success the source plane is gone, so the
// samples must no longer be needed, for instance for saving.
bool CImagePSDataProvider::PrepareDisplayTile(MacControlDC* dc, CImageTile* tile, CDPointF* position, double zoom) {
  auto* data = tile ? dynamic_cast<CImagePSTileData*>(tile->GetData()) : nullptr;
  if (!dc || !data || !data->GetSourceData()) return false;
  void* context = RenderTile(dc, tile);
  if (!context) return false;
  if (data->GetPendingDisplayData()) dc->DestroyMemoryContext(data->GetPendingDisplayData());
  data->SetPendingDisplayData(context);
  if (position) PrepareReducedCopy(dc, tile, context, ShownDestination(tile, *position, zoom), zoom);
  // A displayed tile keeps only its rendered image.
  data->FreePlane(CImagePSTileData::kSource);
  return true;
}

void CImagePSDataProvider::DisplayTile(MacControlDC* dc, CImageTile* tile, CDPointF* position, double zoom,
                                       bool redraw, CDRect* outRect) {
  if (!dc || !tile || !position) return;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  CDRect destination = ShownDestination(tile, *position, zoom);
  if (outRect) *outRect = destination;

  // A rendering from the cached copy is made again when the zoom asks for
  // another reduction; the copy's samples are there to make it.
  const int reduction = ReductionForZoom(zoom);
  bool render = !data->GetDisplayData() || redraw;
  // Only renderings from the cached copy are remade on a zoom change. A filtered tile has lost its
  // samples, and rendering it anew would load unfiltered ones. Going from 50 % to 25 % changes the
  // reduction from 2 to 4 and renders again; from 50 % to 40 % it stays 2.
  if (!render && data->IsDisplayFromCache() && data->GetDisplayReduction() != reduction) render = true;
  if (render) {
    if (redraw && data->GetPendingDisplayData()) {
      // The newly filtered samples were rendered ahead.
      void* pending = data->GetPendingDisplayData();
      data->SetPendingDisplayData(nullptr);
      // The pending context moves into the display slot, so the old one has to be destroyed here
      // or it would leak. A pending rendering is always full size, hence the reduction of 1.
      if (data->GetDisplayData()) dc->DestroyMemoryContext(data->GetDisplayData());
      data->SetDisplayData(pending);
      data->SetDisplayRendering(1, false);
    } else {
      UndisplayTile(dc, tile);
      void* context = nullptr;
      int madeWith = 1;
      bool fromCache = false;
      if (!data->GetSourceData()) {
        // Unfiltered samples come straight from the cached copy, reduced
        // to what the zoom shows, without copying them into the tile.
        if (CImageTile* cached = CachedDisplayTile(tile)) {
          context = reduction > 1 ? RenderReducedTile(dc, cached, reduction) : RenderTile(dc, cached);
          madeWith = reduction;
          fromCache = context != nullptr;
        }
        if (!context && !tile->LoadData()) return;
      }
      if (!context) {
        context = RenderTile(dc, tile);
        if (!context) return;
        PrepareReducedCopy(dc, tile, context, destination, zoom);
        // A displayed tile keeps only its rendered image.
        data->FreePlane(CImagePSTileData::kSource);
      }
      data->SetDisplayData(context);
      data->SetDisplayRendering(madeWith, fromCache);
    }
  }
  // Uses the reduction the rendering was made with, not the one the zoom asks for now: a filtered
  // rendering stays at 1 at every zoom and is scaled while it is drawn.
  CDRect source = ShownSource(tile, data->GetDisplayReduction());
  dc->DrawMemoryContext(data->GetDisplayData(), &source, &destination);
}

void CImagePSDataProvider::DrawTile(MacControlDC* dc, CImageTile* tile, CDPoint* point) {
  if (!tile) return;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  if (!data->GetSourceData()) return;
  DrawPixels(dc, data->GetSourceData(), data->GetMaskData(), tile->GetWidth(), tile->GetHeight(), tile->GetBpp() == 48,
             point);
}

void CImagePSDataProvider::DrawPixels(MacControlDC* dc, void* samples, void* maskData, int W, int H, bool wide,
                                      CDPoint* point) {
  if (!m_FilterRecord || !m_FilterRecord->displayPixels || !dc || !samples || !point) return;
  const int colBytes = wide ? 2 : 1;

  // The map points to the mask, so both live in this scope until displayPixels has returned.
  HostPixelMask mask{};
  HostPixelMap map{};
  map.version = kHostPixelMapVersion;
  map.bounds = HostRect32{0, 0, W, H};
  map.imageMode = GetColorDisplayMode();
  map.colBytes = colBytes;
  // The samples are planar: colBytes steps to the next pixel, rowBytes to the next row and
  // planeBytes to the next colour. A 256 x 256 tile of 16-bit samples has 2, 512 and 131072.
  map.rowBytes = W * colBytes;
  map.planeBytes = W * H * colBytes;
  // The host reads the high byte of each little-endian 16-bit sample.
  map.baseAddr = static_cast<uint8_t*>(samples) + (wide ? 1 : 0);
  map.mat = nullptr;
  if (maskData) {
    mask.maskData = maskData;
    mask.rowBytes = W;
    mask.colBytes = 1;
    mask.maskDescription = kHostMaskSimple;
    map.masks = &mask;
  }
  HostRect32 source = map.bounds;
  if (gHDPIAware && dc->IsHIDPI()) {
    source.bottom = source.top + (source.bottom - source.top) / 2;
    source.right = source.left + (source.right - source.left) / 2;
  }
  dc->BeginDraw();
  HostPlatformContext context{dc->GetHandle(), nullptr, nullptr};
  // The host takes the target position as row, then column, so v comes before h.
  m_FilterRecord->displayPixels(&map, &source, point->v, point->h, &context);
  dc->EndDraw();
}

// The point is in image coordinates. The result has red in the lowest byte: 255, 128, 0 gives
// 0x0080FF. A point outside the tile or a failed load gives 0, which a caller cannot tell from
// black. A tile whose samples were dropped after display is loaded again first.
uint32_t CImagePSDataProvider::GetPixel(CImageTile* tile, CDPoint* point) {
  if (!tile || !point) return 0;
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  if (!data->GetSourceData() && !tile->LoadData()) return 0;
  const int W = tile->GetWidth();
  const int H = tile->GetHeight();
  const _RECT outer = tile->GetOuterRect();
  const int x = point->h - outer.left;
  const int y = point->v - outer.top;
  if (x < 0 || y < 0 || x >= W || y >= H) return 0;
  const size_t at = static_cast<size_t>(y) * W + x;
  const size_t plane = static_cast<size_t>(W) * H;
  uint32_t rgb[3];
  for (int c = 0; c < 3; ++c) {
    if (tile->GetBpp() == 48)
      rgb[c] = static_cast<const uint16_t*>(data->GetSourceData())[c * plane + at] >> 8;
    else
      rgb[c] = static_cast<const uint8_t*>(data->GetSourceData())[c * plane + at];
  }
  return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

void CImagePSDataProvider::GetImageCenter(CImage* image, CDPoint* point) {
  if (!image || !point) return;
  const int width = image->GetWidth();
  const int height = image->GetHeight();
  if (!m_FilterRecord || !m_FilterRecord->haveMask) {
    point->h = static_cast<int16_t>(width / 2);
    point->v = static_cast<int16_t>(height / 2);
    return;
  }
  // The centre of the fully selected pixels' bounding box, in full-size
  // pixels.
  int minX = width, minY = height, maxX = 0, maxY = 0;
  const float scale = image->GetScale();
  for (int i = 0; i < image->GetTileCount(); ++i) {
    CImageTile* tile = image->GetTile(i);
    auto* data = dynamic_cast<CImagePSTileData*>(tile->GetData());
    const auto* mask = data ? static_cast<const uint8_t*>(data->GetMaskData()) : nullptr;
    if (!mask) continue;
    const _RECT outer = tile->GetOuterRect();
    const int W = tile->GetWidth();
    const int H = tile->GetHeight();
    for (int row = 0; row < H; ++row)
      for (int column = 0; column < W; ++column) {
        if (mask[static_cast<size_t>(row) * W + column] != 255) continue;
        // Tile pixels are divided by the scale to get full-size ones: at 0.5, column 100 becomes
        // 200.
        const int X = static_cast<int>(static_cast<float>(column + outer.left) / scale);
        const int Y = static_cast<int>(static_cast<float>(row + outer.top) / scale);
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
      }
  }
  point->h = static_cast<int16_t>((minX + maxX) / 2);
  point->v = static_cast<int16_t>((minY + maxY) / 2);
}

// Converts the source plane in place, in batches through a scratch buffer. It does not touch the
// tile's Lab flag; AfterLoad sets that. Running it twice in one direction would spoil the samples.
void CImagePSDataProvider::ConvertLAB(CImageTile* tile, bool toRGB) {
  auto* data = static_cast<CImagePSTileData*>(tile->GetData());
  if (!data->GetSourceData()) return;
  const HostColorSpaceSuite* suite = sPSColor.Get();
  const int32_t from = toRGB ? kHostColorSpaceLab : kHostColorSpaceRGB;
  const int32_t to = toRGB ? kHostColorSpaceRGB : kHostColorSpaceLab;
  const int bpp = tile->GetBpp();
  const bool wide = bpp == 48 || bpp == 16;
  const bool onePlane = bpp == 8 || bpp == 16;
  const size_t pixels = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight();
  const size_t plane[3] = {0, onePlane ? 0 : pixels, onePlane ? 0 : 2 * pixels};

  auto convert = [&](auto* samples, auto* colours, auto call) {
    size_t start = 0;
    while (start < pixels) {
      // A 256 x 256 tile takes six batches of 10000 and a last one of 5536.
      const size_t count = std::min<size_t>(kColorBatch, pixels - start);
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) colours[i * 4 + 1 + c] = call.in(samples[plane[c] + start + i]);
      call.convert(colours, static_cast<int16_t>(count));
      for (size_t i = 0; i < count; ++i) {
        if (onePlane) {
          samples[start + i] = call.out(colours[i * 4 + 3]);
        } else {
          for (int c = 0; c < 3; ++c) samples[plane[c] + start + i] = call.out(colours[i * 4 + 1 + c]);
        }
      }
      start += count;
    }
  };

  if (wide) {
    std::vector<uint16_t> colours(static_cast<size_t>(kColorBatch) * 4, 0);
    struct {
      const HostColorSpaceSuite* s;
      int32_t f, t;
      bool hostRange;
      // The suite is given the host's range, 0..32768. Doubled samples are halved on the way in
      // and widened on the way out, so 65535 goes in as 32768 and a returned 32768 becomes 65535
      // again.
      uint16_t in(uint16_t v) const { return hostRange ? std::min<uint16_t>(v, kHostMax16) : Halve16(v); }
      uint16_t out(uint16_t v) const { return hostRange ? v : Widen16(v); }
      void convert(uint16_t* c, int16_t n) const { s->Convert16(f, t, c, n); }
    } call{suite, from, to, m_KeepsHostRange16};
    convert(static_cast<uint16_t*>(data->GetSourceData()), colours.data(), call);
  } else {
    std::vector<uint8_t> colours(static_cast<size_t>(kColorBatch) * 4, 0);
    struct {
      const HostColorSpaceSuite* s;
      int32_t f, t;
      uint8_t in(uint8_t v) const { return v; }
      uint8_t out(uint8_t v) const { return v; }
      void convert(uint8_t* c, int16_t n) const { s->Convert8(f, t, c, n); }
    } call{suite, from, to};
    convert(static_cast<uint8_t*>(data->GetSourceData()), colours.data(), call);
  }
}

TARVELLO_NS_END
