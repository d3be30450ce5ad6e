#include "PixelExchange.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Terminal.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

bool IsEmpty(const HostRect32& r) { return r.right <= r.left || r.bottom <= r.top; }

std::string RectText(const HostRect32& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

namespace {

// The largest buffer one request may ask for.
constexpr uint64_t kMaxRequestBytes = uint64_t(1) << 34;

bool Inside(const HostRect32& inner, const HostRect32& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool ValidRate(HostFixed rate) { return rate >= HOST_FIXED_ONE && rate % HOST_FIXED_ONE == 0 && rate <= (HOST_FIXED_ONE << 12); }

bool ValidPadding(int16_t pad) { return (pad >= 0 && pad <= 255) || pad == kHostPaddingEdge || pad == kHostPaddingRefuse; }

std::string RateText(HostFixed rate) {
  if (rate % HOST_FIXED_ONE == 0) return std::to_string(rate / HOST_FIXED_ONE);
  return std::to_string(rate / 65536.0);
}

std::string PaddingText(int16_t pad) {
  if (pad == kHostPaddingEdge) return "edge";
  if (pad == kHostPaddingRefuse) return "refuse";
  return std::to_string(pad);
}

// Fills one plane p of an interleaved request row of w pixels (n planes)
// from a layer row: request x maps to document column left + x; columns
// x0..x1 are inside the document, the rest padding (fill, or the nearest
// edge pixel). With x0 == x1 the row is all padding and src is not read
// unless edge is set.
void CopyRow(const uint8_t* src, int32_t left, uint8_t* dst, int n, int p, size_t bps, int64_t x0, int64_t x1,
             int64_t w, bool edge, uint32_t fill, int64_t W) {
  if (bps == 2) {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
    uint16_t* d = reinterpret_cast<uint16_t*>(dst);
    for (int64_t x = 0; x < x0; ++x) d[x * n + p] = edge ? s[0] : static_cast<uint16_t>(fill);
    if (n == 1 && x1 > x0)
      std::memcpy(d + x0, s + left + x0, static_cast<size_t>(x1 - x0) * 2);
    else
      for (int64_t x = x0; x < x1; ++x) d[x * n + p] = s[left + x];
    for (int64_t x = x1; x < w; ++x) d[x * n + p] = edge ? s[W - 1] : static_cast<uint16_t>(fill);
  } else if (n == 1) {
    std::memset(dst, edge ? src[0] : static_cast<int>(fill), static_cast<size_t>(x0));
    if (x1 > x0) std::memcpy(dst + x0, src + left + x0, static_cast<size_t>(x1 - x0));
    std::memset(dst + x1, edge ? src[W - 1] : static_cast<int>(fill), static_cast<size_t>(w - x1));
  } else {
    for (int64_t x = 0; x < x0; ++x) dst[x * n + p] = edge ? src[0] : static_cast<uint8_t>(fill);
    for (int64_t x = x0; x < x1; ++x) dst[x * n + p] = src[left + x];
    for (int64_t x = x1; x < w; ++x) dst[x * n + p] = edge ? src[W - 1] : static_cast<uint8_t>(fill);
  }
}

}  // namespace

PixelExchange::PixelExchange(Document& doc, Layer& layer, HostFilterRecord& rec)
    : doc_(doc), layer_(layer), rec_(rec) {}

bool PixelExchange::anyRequest() const {
  return !IsEmpty(rec_.inRect) || !IsEmpty(rec_.outRect) || !IsEmpty(rec_.maskRect);
}

int16_t PixelExchange::refuse(int16_t code, std::string why) {
  refusal_ = std::move(why);
  Terminal::trace("  refused: " + refusal_);
  return code;
}

int64_t PixelExchange::docCoord(int64_t c, int32_t origin, int32_t rate) const {
  return origin + (c - origin) * rate + rate / 2;
}

int16_t PixelExchange::allocate(std::vector<uint8_t>& buffer, const HostRect32& rc, uint64_t pixelBytes,
                                const char* what, uint64_t& rowBytes) {
  const uint64_t w = static_cast<uint64_t>(static_cast<int64_t>(rc.right) - rc.left);
  const uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(rc.bottom) - rc.top);
  rowBytes = w * pixelBytes;
  if (rowBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || rowBytes * h > kMaxRequestBytes)
    return refuse(kHostErrMemoryFull, std::string(what) + " request " + RectText(rc) + " is too large");
  try {
    buffer.assign(rowBytes * h, 0);
  } catch (const std::bad_alloc&) {
    return refuse(kHostErrMemoryFull, std::string("no memory for the ") + what + " request " + RectText(rc));
  }
  return 0;
}

bool PixelExchange::reachesOutside(const HostRect32& rc, int32_t rate) const {
  const int32_t ox = rec_.filterRect.left, oy = rec_.filterRect.top;
  return docCoord(rc.left, ox, rate) < 0 || docCoord(rc.top, oy, rate) < 0 ||
         docCoord(static_cast<int64_t>(rc.right) - 1, ox, rate) >= doc_.width() ||
         docCoord(static_cast<int64_t>(rc.bottom) - 1, oy, rate) >= doc_.height();
}

int16_t PixelExchange::advance() {
  flush();
  return serve();
}

int16_t PixelExchange::serve() {
  refusal_.clear();
  rec_.inData = nullptr;
  rec_.outData = nullptr;
  rec_.maskData = nullptr;
  rec_.inRowBytes = rec_.outRowBytes = rec_.maskRowBytes = 0;
  if (Terminal::tracing()) {
    std::string t = "advanceState";
    if (!IsEmpty(rec_.inRect))
      t += " in " + RectText(rec_.inRect) + " planes " + std::to_string(rec_.inLoPlane) + ".." +
           std::to_string(rec_.inHiPlane) + " rate " + RateText(rec_.inputRate) + " padding " +
           PaddingText(rec_.inputPadding);
    if (!IsEmpty(rec_.maskRect))
      t += "; mask " + RectText(rec_.maskRect) + " rate " + RateText(rec_.maskRate) + " padding " +
           PaddingText(rec_.maskPadding);
    if (!IsEmpty(rec_.outRect))
      t += "; out " + RectText(rec_.outRect) + " planes " + std::to_string(rec_.outLoPlane) + ".." +
           std::to_string(rec_.outHiPlane);
    if (t == "advanceState") t += " (no requests)";
    Terminal::trace(t);
  }
  int16_t r = serveInput();
  if (r == 0) r = serveMask();
  if (r == 0) r = serveOutput();
  if (r != 0) {
    rec_.inData = rec_.outData = rec_.maskData = nullptr;
    pending_ = false;
  }
  return r;
}

int16_t PixelExchange::serveInput() {
  const HostRect32 rc = rec_.inRect;
  if (IsEmpty(rc)) return 0;
  const int lo = rec_.inLoPlane, hi = rec_.inHiPlane;
  if (lo < 0 || hi < lo || hi >= layer_.planeCount())
    return refuse(kHostErrParam, "input planes " + std::to_string(lo) + ".." + std::to_string(hi) + ": the layer has " +
                                     std::to_string(layer_.planeCount()) + " planes");
  if (!ValidRate(rec_.inputRate))
    return refuse(kHostErrParam, "input rate " + std::to_string(rec_.inputRate) + " is not a whole number of 65536");
  if (!ValidPadding(rec_.inputPadding))
    return refuse(kHostErrParam, "input padding " + std::to_string(rec_.inputPadding) + " is not 0..255, edge or refuse");
  const int32_t rate = rec_.inputRate / HOST_FIXED_ONE;
  const int n = hi - lo + 1;
  const size_t bps = doc_.depth() == 16 ? 2 : 1;
  if (rec_.inputPadding == kHostPaddingRefuse && reachesOutside(rc, rate))
    return refuse(kHostErrParam, "input request " + RectText(rc) + " reaches outside the image");
  uint64_t rowBytes = 0;
  if (int16_t r = allocate(in_, rc, n * bps, "input", rowBytes)) return r;
  const uint64_t w = static_cast<uint64_t>(rc.right - rc.left), h = static_cast<uint64_t>(rc.bottom - rc.top);
  const int32_t ox = rec_.filterRect.left, oy = rec_.filterRect.top;
  const int64_t W = doc_.width(), H = doc_.height();
  const uint32_t fill = rec_.inputPadding >= 0 ? (bps == 2 ? To16(static_cast<uint32_t>(rec_.inputPadding))
                                                           : static_cast<uint32_t>(rec_.inputPadding))
                                               : 0;
  const bool edge = rec_.inputPadding == kHostPaddingEdge;
  const Layer& from = source_ ? *source_ : layer_;
  for (uint64_t y = 0; y < h; ++y) {
    int64_t dy = docCoord(static_cast<int64_t>(rc.top) + static_cast<int64_t>(y), oy, rate);
    bool rowInside = dy >= 0 && dy < H;
    if (edge) dy = std::clamp<int64_t>(dy, 0, H - 1);
    uint8_t* row = in_.data() + y * rowBytes;
    if (rate == 1 && !rowInside && !edge) {
      // A row above or below the document: padding only.
      for (int p = 0; p < n; ++p) CopyRow(nullptr, 0, row, n, p, bps, 0, 0, static_cast<int64_t>(w), false, fill, W);
      continue;
    }
    if (rate == 1) {
      // Whole rows: padding on either side, the pixels in between copied.
      const int64_t x0 = std::clamp<int64_t>(-static_cast<int64_t>(rc.left), 0, static_cast<int64_t>(w));
      const int64_t x1 = std::clamp<int64_t>(W - rc.left, x0, static_cast<int64_t>(w));
      for (int p = 0; p < n; ++p)
        CopyRow(from.row(lo + p, static_cast<int32_t>(dy)), rc.left, row, n, p, bps, x0, x1,
                static_cast<int64_t>(w), edge, fill, W);
      continue;
    }
    for (uint64_t x = 0; x < w; ++x) {
      int64_t dx = docCoord(static_cast<int64_t>(rc.left) + static_cast<int64_t>(x), ox, rate);
      bool inside = rowInside && dx >= 0 && dx < W;
      if (edge) {
        dx = std::clamp<int64_t>(dx, 0, W - 1);
        inside = true;
      }
      for (int p = 0; p < n; ++p) {
        uint32_t v = inside ? from.sample(lo + p, static_cast<int32_t>(dx), static_cast<int32_t>(dy)) : fill;
        size_t i = (x * n + p);
        if (bps == 2) {
          uint16_t s = static_cast<uint16_t>(v);
          std::memcpy(row + 2 * i, &s, 2);
        } else {
          row[i] = static_cast<uint8_t>(v);
        }
      }
    }
  }
  rec_.inData = in_.data();
  rec_.inRowBytes = static_cast<int32_t>(rowBytes);
  return 0;
}

int16_t PixelExchange::serveMask() {
  const HostRect32 rc = rec_.maskRect;
  if (IsEmpty(rc) || !doc_.hasSelection()) return 0;
  if (!ValidRate(rec_.maskRate))
    return refuse(kHostErrParam, "mask rate " + std::to_string(rec_.maskRate) + " is not a whole number of 65536");
  if (!ValidPadding(rec_.maskPadding))
    return refuse(kHostErrParam, "mask padding " + std::to_string(rec_.maskPadding) + " is not 0..255, edge or refuse");
  const int32_t rate = rec_.maskRate / HOST_FIXED_ONE;
  if (rec_.maskPadding == kHostPaddingRefuse && reachesOutside(rc, rate))
    return refuse(kHostErrParam, "mask request " + RectText(rc) + " reaches outside the image");
  uint64_t rowBytes = 0;
  if (int16_t r = allocate(mask_, rc, 1, "mask", rowBytes)) return r;
  const uint64_t w = rowBytes, h = static_cast<uint64_t>(rc.bottom - rc.top);
  const int32_t ox = rec_.filterRect.left, oy = rec_.filterRect.top;
  const int64_t W = doc_.width(), H = doc_.height();
  const std::vector<uint8_t>& sel = doc_.selection();
  const bool edge = rec_.maskPadding == kHostPaddingEdge;
  const uint8_t fill = rec_.maskPadding >= 0 ? static_cast<uint8_t>(rec_.maskPadding) : 0;
  for (uint64_t y = 0; y < h; ++y) {
    int64_t dy = docCoord(static_cast<int64_t>(rc.top) + static_cast<int64_t>(y), oy, rate);
    bool rowInside = dy >= 0 && dy < H;
    if (edge) dy = std::clamp<int64_t>(dy, 0, H - 1);
    for (uint64_t x = 0; x < w; ++x) {
      int64_t dx = docCoord(static_cast<int64_t>(rc.left) + static_cast<int64_t>(x), ox, rate);
      bool inside = rowInside && dx >= 0 && dx < W;
      if (edge) {
        dx = std::clamp<int64_t>(dx, 0, W - 1);
        inside = true;
      }
      mask_[y * w + x] = inside ? sel[static_cast<size_t>(dy) * static_cast<size_t>(W) + static_cast<size_t>(dx)] : fill;
    }
  }
  rec_.maskData = mask_.data();
  rec_.maskRowBytes = static_cast<int32_t>(w);
  return 0;
}

int16_t PixelExchange::serveOutput() {
  const HostRect32 rc = rec_.outRect;
  if (IsEmpty(rc)) return 0;
  const int lo = rec_.outLoPlane, hi = rec_.outHiPlane;
  if (lo < 0 || hi < lo || hi >= layer_.planeCount())
    return refuse(kHostErrParam, "output planes " + std::to_string(lo) + ".." + std::to_string(hi) +
                                     ": the layer has " + std::to_string(layer_.planeCount()) + " planes");
  if (!Inside(rc, rec_.filterRect))
    return refuse(kHostErrParam, "output rectangle " + RectText(rc) + " is not inside the filter rectangle " +
                                     RectText(rec_.filterRect));
  const int n = hi - lo + 1;
  const size_t bps = doc_.depth() == 16 ? 2 : 1;
  uint64_t rowBytes = 0;
  if (int16_t r = allocate(out_, rc, n * bps, "output", rowBytes)) return r;
  const uint64_t w = static_cast<uint64_t>(rc.right - rc.left), h = static_cast<uint64_t>(rc.bottom - rc.top);
  for (uint64_t y = 0; y < h; ++y) {
    uint8_t* row = out_.data() + y * rowBytes;
    for (int p = 0; p < n; ++p)
      CopyRow(layer_.row(lo + p, rc.top + static_cast<int32_t>(y)), rc.left, row, n, p, bps, 0,
              static_cast<int64_t>(w), static_cast<int64_t>(w), false, 0, doc_.width());
  }
  rec_.outData = out_.data();
  rec_.outRowBytes = static_cast<int32_t>(rowBytes);
  pending_ = true;
  pendingRect_ = rc;
  pendingLo_ = lo;
  pendingHi_ = hi;
  pendingRowBytes_ = static_cast<int32_t>(rowBytes);
  return 0;
}

void PixelExchange::flush() {
  if (!pending_) return;
  pending_ = false;
  if (!source_) source_.emplace(layer_);
  const HostRect32 rc = pendingRect_;
  const int n = pendingHi_ - pendingLo_ + 1;
  const bool deep = doc_.depth() == 16;
  const uint64_t w = static_cast<uint64_t>(rc.right - rc.left), h = static_cast<uint64_t>(rc.bottom - rc.top);
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* row = out_.data() + y * static_cast<uint64_t>(pendingRowBytes_);
    for (int p = 0; p < n; ++p) {
      uint8_t* dst = layer_.row(pendingLo_ + p, rc.top + static_cast<int32_t>(y));
      if (deep) {
        const uint16_t* s = reinterpret_cast<const uint16_t*>(row);
        uint16_t* d = reinterpret_cast<uint16_t*>(dst) + rc.left;
        // The host's 16-bit range ends at 32768.
        for (uint64_t x = 0; x < w; ++x) d[x] = std::min<uint16_t>(s[x * n + p], static_cast<uint16_t>(kMax16));
      } else if (n == 1) {
        std::memcpy(dst + rc.left, row, w);
      } else {
        for (uint64_t x = 0; x < w; ++x) dst[rc.left + x] = row[x * n + p];
      }
    }
  }
  wrote_ = true;
}

}  // namespace plughost
