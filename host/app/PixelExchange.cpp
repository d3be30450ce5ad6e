/*
 * Moves pixels between a document's planes and the interleaved buffers a filter works in. Serving
 * checks the requests in the filter record, makes room in a reusable buffer for each and gathers
 * plane rows into it; input and mask go through a rate and a padding, output is handed out at full
 * size. The output request is remembered, and flush later splits that buffer back into the layer.
 * The first flush copies the layer beforehand, and input is read from that copy from then on.
 * Large requests are spread over worker threads by rows, small ones run in the calling thread.
 */
#include "PixelExchange.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "SampleRows.h"
#include "Terminal.h"
#include "WorkerThreads.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

// Right and bottom are exclusive, so equal edges mean no pixels; a rectangle with reversed edges
// counts as empty too.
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

// Accepts whole rates from 1 to 4096, which makes the later division by HOST_FIXED_ONE exact and
// its result at least 1.
bool ValidRate(HostFixed rate) { return rate >= HOST_FIXED_ONE && rate % HOST_FIXED_ONE == 0 && rate <= (HOST_FIXED_ONE << 12); }

bool ValidPadding(int16_t pad) { return (pad >= 0 && pad <= 255) || pad == kHostPaddingEdge || pad == kHostPaddingRefuse; }

// Tracing happens before the rate is checked, so a fractional rate has to be printable as well.
std::string RateText(HostFixed rate) {
  if (rate % HOST_FIXED_ONE == 0) return std::to_string(rate / HOST_FIXED_ONE);
  return std::to_string(rate / 65536.0);
}

std::string PaddingText(int16_t pad) {
  if (pad == kHostPaddingEdge) return "edge";
  if (pad == kHostPaddingRefuse) return "refuse";
  return std::to_string(pad);
}

// Requests of at least this many bytes are served on worker threads, in
// bands of rows.
constexpr uint64_t kParallelRequestBytes = uint64_t(8) << 20;
constexpr uint64_t kBandRows = 32;

// Calls row(y) for every row of a request.
void ForRows(uint64_t rows, uint64_t rowBytes, const std::function<void(uint64_t)>& row) {
  // The row callback may run on several threads at once above this size, so it must write nothing
  // but its own row.
  if (rows * rowBytes < kParallelRequestBytes) {
    for (uint64_t y = 0; y < rows; ++y) row(y);
    return;
  }
  // The band count is rounded up: 100 rows give (100 + 31) / 32 = 4 bands, and the last one covers
  // rows 96 to 99.
  ParallelFor((rows + kBandRows - 1) / kBandRows, [&](size_t band, int) {
    const uint64_t end = std::min<uint64_t>(rows, (band + 1) * kBandRows);
    for (uint64_t y = band * kBandRows; y < end; ++y) row(y);
  });
}

// One request row from plane rows (16-bit when wide).
void Gather(bool wide, const uint8_t* const* planes, int n, const RequestColumns& c, uint8_t* dst) {
  // The pointer array here and those in the callers have four entries, so n may be at most 4.
  if (wide) {
    const uint16_t* p[4];
    for (int k = 0; k < n; ++k) p[k] = reinterpret_cast<const uint16_t*>(planes[k]);
    GatherRow(p, n, c, reinterpret_cast<uint16_t*>(dst));
  } else {
    GatherRow(planes, n, c, dst);
  }
}

// A request row that lies wholly outside the document: padding only.
void FillRow(bool wide, uint8_t* dst, uint64_t samples, uint32_t fill) {
  // The length is counted in samples, not bytes: a row of 10 pixels with 3 planes passes 30 at
  // either depth.
  if (wide)
    std::fill_n(reinterpret_cast<uint16_t*>(dst), samples, static_cast<uint16_t>(fill));
  else
    std::memset(dst, static_cast<int>(fill), samples);
}

}  // namespace

PixelExchange::PixelExchange(Document& doc, Layer& layer, HostFilterRecord& rec)
    : doc_(doc), layer_(layer), rec_(rec) {}

bool PixelExchange::anyRequest() const {
  return !IsEmpty(rec_.inRect) || !IsEmpty(rec_.outRect) || !IsEmpty(rec_.maskRect);
}

// Keeps the reason for lastRefusal and hands the code back, so that a failed check can return the
// result of this call directly.
int16_t PixelExchange::refuse(int16_t code, std::string why) {
  refusal_ = std::move(why);
  Terminal::trace("  refused: " + refusal_);
  return code;
}

// Request coordinates count in steps of rate from the filter rectangle's corner, and each step
// reads a pixel from the middle of its block. With origin 10 and rate 4, coordinate 12 stands for
// pixels 18 to 21 and reads 10 + 2 * 4 + 2 = 20. At rate 1 the coordinate comes back unchanged.
int64_t PixelExchange::docCoord(int64_t c, int32_t origin, int32_t rate) const {
  return origin + (c - origin) * rate + rate / 2;
}

int16_t PixelExchange::allocate(RequestBuffer& buffer, const HostRect32& rc, uint64_t pixelBytes,
                                const char* what, uint64_t& rowBytes) {
  // Widened before subtracting, because the distance between two 32-bit edges may not fit in 32
  // bits.
  const uint64_t w = static_cast<uint64_t>(static_cast<int64_t>(rc.right) - rc.left);
  const uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(rc.bottom) - rc.top);
  rowBytes = w * pixelBytes;
  // The record holds row lengths as int32_t, hence the first limit. It is also tested first so
  // that the product with h cannot overflow 64 bits.
  if (rowBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || rowBytes * h > kMaxRequestBytes)
    return refuse(kHostErrMemoryFull, std::string(what) + " request " + RectText(rc) + " is too large");
  const size_t bytes = static_cast<size_t>(rowBytes * h);
  if (bytes > buffer.capacity) {
    // The old buffer is freed before the new one is requested, so the two are never held together.
    // Its contents are lost, which is why pending output has to be flushed before a new request is
    // served. Capacity is zeroed first so that it stays true if the allocation fails.
    buffer.bytes.reset();
    buffer.capacity = 0;
    buffer.bytes.reset(new (std::nothrow) uint8_t[bytes]);
    if (!buffer.bytes)
      return refuse(kHostErrMemoryFull, std::string("no memory for the ") + what + " request " + RectText(rc));
    buffer.capacity = bytes;
  }
  return 0;
}

RequestColumns PixelExchange::columnsOf(const HostRect32& rc, int32_t rate, bool edge, uint32_t fill,
                                        std::vector<int64_t>& map) const {
  RequestColumns c;
  const int64_t W = doc_.width();
  c.width = static_cast<size_t>(static_cast<int64_t>(rc.right) - rc.left);
  c.edge = edge;
  c.fill = fill;
  c.documentWidth = W;
  if (rate == 1) {
    // Whole rows: padding on either side, the pixels in between copied.
    c.first = static_cast<size_t>(std::clamp<int64_t>(-static_cast<int64_t>(rc.left), 0, static_cast<int64_t>(c.width)));
    // For a request from -3 to 5 on a document 4 wide, first is 3, last is 7 and from is 0: three
    // padding columns, four pixels, one padding column. When the request lies wholly to the right
    // of the document, the lower bound makes last equal first, so no column is copied.
    c.last = static_cast<size_t>(std::clamp<int64_t>(W - rc.left, static_cast<int64_t>(c.first), static_cast<int64_t>(c.width)));
    c.from = rc.left + static_cast<int64_t>(c.first);
    return c;
  }
  // Reduced: every column's document column; they only grow, so the
  // inside ones lie together.
  map.resize(c.width);
  // Starts as an empty range the wrong way round, which the first inside column corrects. With the
  // filter rectangle at 0, rate 2 and a document 5 wide, four columns from 0 map to 1, 3, 5 and 7,
  // so first is 0 and last is 2. With edge padding they become 1, 3, 4 and 4, and all count as
  // inside.
  c.first = c.width;
  c.last = 0;
  for (size_t x = 0; x < c.width; ++x) {
    int64_t dx = docCoord(static_cast<int64_t>(rc.left) + static_cast<int64_t>(x), rec_.filterRect.left, rate);
    if (edge) dx = std::clamp<int64_t>(dx, 0, W - 1);
    map[x] = dx;
    if (dx >= 0 && dx < W) {
      c.first = std::min(c.first, x);
      c.last = x + 1;
    }
  }
  // No column fell inside the document, so the reversed range becomes a plain empty one.
  if (c.last < c.first) c.first = c.last = 0;
  // Points into the caller's vector, which must stay alive and unchanged while the columns are in
  // use.
  c.map = map.data();
  return c;
}

// Document coordinates grow with request coordinates, so testing the first and last column and row
// is enough. What counts is the pixels actually sampled: a reduced block may overlap the border as
// long as its sampled pixel is inside. The rectangle must not be empty.
bool PixelExchange::reachesOutside(const HostRect32& rc, int32_t rate) const {
  const int32_t ox = rec_.filterRect.left, oy = rec_.filterRect.top;
  return docCoord(rc.left, ox, rate) < 0 || docCoord(rc.top, oy, rate) < 0 ||
         docCoord(static_cast<int64_t>(rc.right) - 1, ox, rate) >= doc_.width() ||
         docCoord(static_cast<int64_t>(rc.bottom) - 1, oy, rate) >= doc_.height();
}

int16_t PixelExchange::advance() {
  // Has to come first: serving may overwrite or replace the buffer that still holds the filter's
  // last results.
  flush();
  return serve();
}

int16_t PixelExchange::serve() {
  refusal_.clear();
  // Cleared up front, so a request that is empty or not served leaves a null pointer and a row
  // length of 0, not those of the previous round.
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
    // A refusal withdraws the whole delivery, including parts already served, and the output
    // buffer will not be written back.
    rec_.inData = rec_.outData = rec_.maskData = nullptr;
    pending_ = false;
  }
  return r;
}

int16_t PixelExchange::serveInput() {
  const HostRect32 rc = rec_.inRect;
  if (IsEmpty(rc)) return 0;
  const int lo = rec_.inLoPlane, hi = rec_.inHiPlane;
  // Both ends of the plane range are included: 0..2 asks for three planes.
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
  // Passing this check means every sampled pixel is inside the document, so the refuse setting
  // needs no fill value below.
  if (rec_.inputPadding == kHostPaddingRefuse && reachesOutside(rc, rate))
    return refuse(kHostErrParam, "input request " + RectText(rc) + " reaches outside the image");
  uint64_t rowBytes = 0;
  if (int16_t r = allocate(in_, rc, n * bps, "input", rowBytes)) return r;
  const uint64_t w = static_cast<uint64_t>(rc.right - rc.left), h = static_cast<uint64_t>(rc.bottom - rc.top);
  const int32_t oy = rec_.filterRect.top;
  const int64_t H = doc_.height();
  // A padding value is given in 8-bit terms and scaled for a 16-bit document. The edge and refuse
  // settings are negative and leave no padding pixels to fill, so 0 serves for them.
  const uint32_t fill = rec_.inputPadding >= 0 ? (bps == 2 ? To16(static_cast<uint32_t>(rec_.inputPadding))
                                                           : static_cast<uint32_t>(rec_.inputPadding))
                                               : 0;
  const bool edge = rec_.inputPadding == kHostPaddingEdge;
  // Until flush has made its copy, the layer itself supplies the input.
  const Layer& from = source_ ? *source_ : layer_;
  std::vector<int64_t> map;
  const RequestColumns columns = columnsOf(rc, rate, edge, fill, map);
  const bool wide = bps == 2;
  ForRows(h, rowBytes, [&](uint64_t y) {
    int64_t dy = docCoord(static_cast<int64_t>(rc.top) + static_cast<int64_t>(y), oy, rate);
    uint8_t* row = in_.bytes.get() + y * rowBytes;
    if (!edge && (dy < 0 || dy >= H)) return FillRow(wide, row, w * static_cast<uint64_t>(n), fill);
    // Changes something only with edge padding, where rows above or below repeat the nearest one:
    // in a document 100 high, -5 reads row 0 and 103 reads row 99.
    dy = std::clamp<int64_t>(dy, 0, H - 1);
    const uint8_t* planes[4];
    for (int p = 0; p < n; ++p) planes[p] = from.row(lo + p, static_cast<int32_t>(dy));
    Gather(wide, planes, n, columns, row);
  });
  rec_.inData = in_.bytes.get();
  rec_.inRowBytes = static_cast<int32_t>(rowBytes);
  return 0;
}

int16_t PixelExchange::serveMask() {
  const HostRect32 rc = rec_.maskRect;
  // Without a selection a mask request succeeds unserved: maskData stays null, and the rate and
  // padding are not even checked.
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
  // The mask has one byte per pixel at either document depth, so its row length equals its width
  // and its fill value needs no scaling.
  const uint64_t w = rowBytes, h = static_cast<uint64_t>(rc.bottom - rc.top);
  const int32_t oy = rec_.filterRect.top;
  const int64_t W = doc_.width(), H = doc_.height();
  const std::vector<uint8_t>& sel = doc_.selection();
  const bool edge = rec_.maskPadding == kHostPaddingEdge;
  const uint8_t fill = rec_.maskPadding >= 0 ? static_cast<uint8_t>(rec_.maskPadding) : 0;
  std::vector<int64_t> map;
  const RequestColumns columns = columnsOf(rc, rate, edge, fill, map);
  ForRows(h, w, [&](uint64_t y) {
    int64_t dy = docCoord(static_cast<int64_t>(rc.top) + static_cast<int64_t>(y), oy, rate);
    uint8_t* row = mask_.bytes.get() + y * w;
    if (!edge && (dy < 0 || dy >= H)) return FillRow(false, row, w, fill);
    dy = std::clamp<int64_t>(dy, 0, H - 1);
    const uint8_t* planes[1] = {sel.data() + static_cast<size_t>(dy) * static_cast<size_t>(W)};
    GatherRow(planes, 1, columns, row);
  });
  rec_.maskData = mask_.bytes.get();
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
  // Output has neither rate nor padding; its coordinates are used directly as layer coordinates,
  // here and in flush.
  if (!Inside(rc, rec_.filterRect))
    return refuse(kHostErrParam, "output rectangle " + RectText(rc) + " is not inside the filter rectangle " +
                                     RectText(rec_.filterRect));
  const int n = hi - lo + 1;
  const size_t bps = doc_.depth() == 16 ? 2 : 1;
  uint64_t rowBytes = 0;
  if (int16_t r = allocate(out_, rc, n * bps, "output", rowBytes)) return r;
  const uint64_t h = static_cast<uint64_t>(rc.bottom - rc.top);
  std::vector<int64_t> map;
  const RequestColumns columns = columnsOf(rc, 1, false, 0, map);
  // The buffer starts with the layer's current pixels, not the saved original. Pixels the filter
  // leaves alone therefore go back unchanged, and results written earlier are kept where
  // rectangles overlap.
  ForRows(h, rowBytes, [&](uint64_t y) {
    const uint8_t* planes[4];
    for (int p = 0; p < n; ++p) planes[p] = layer_.row(lo + p, rc.top + static_cast<int32_t>(y));
    Gather(bps == 2, planes, n, columns, out_.bytes.get() + y * rowBytes);
  });
  rec_.outData = out_.bytes.get();
  rec_.outRowBytes = static_cast<int32_t>(rowBytes);
  // The request is copied because the record may hold different rectangles and planes by the time
  // flush runs.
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
  // Taken before the first row is written and kept from then on, so later flushes don't replace
  // the original with filtered pixels.
  if (!source_) source_.emplace(layer_);
  const HostRect32 rc = pendingRect_;
  const int n = pendingHi_ - pendingLo_ + 1;
  const bool deep = doc_.depth() == 16;
  const uint64_t w = static_cast<uint64_t>(rc.right - rc.left), h = static_cast<uint64_t>(rc.bottom - rc.top);
  const uint64_t rowBytes = static_cast<uint64_t>(pendingRowBytes_);
  // Each buffer row goes to its own layer row, so the rows can be written back in any order.
  ForRows(h, rowBytes, [&](uint64_t y) {
    const uint8_t* row = out_.bytes.get() + y * rowBytes;
    const int32_t dy = rc.top + static_cast<int32_t>(y);
    if (deep) {
      // The host's 16-bit range ends at 32768.
      LayerRow16 planes(layer_, pendingLo_, n, dy, rc.left);
      SplitRowLimited(reinterpret_cast<const uint16_t*>(row), n, planes.planes, n, w, static_cast<uint16_t>(kMax16));
    } else {
      LayerRow8 planes(layer_, pendingLo_, n, dy, rc.left);
      SplitRow(row, n, planes.planes, n, w);
    }
  });
  // Says that a buffer was written back, even if the filter changed none of its pixels.
  wrote_ = true;
}

}  // namespace plughost
