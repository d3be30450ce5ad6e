// TestInvert: a filter written against the plug-in interface alone, used by
// the host tests to exercise it end to end. It inverts the filter area tile
// by tile inside Start (reading padded tiles plane by plane), or through
// Continue calls, weighting every pixel by the selection and transparency,
// and records its one setting, the amount in percent ('tiAm'), after a run
// with the dialog.
//
// Its behaviour is steered by environment variables, the only way a test
// can talk to a plug-in inside plughost:
//   TESTINVERT_LOG=<file>       append one line per selector and event
//   TESTINVERT_DIALOG=<n>|cancel  the "dialog": answer amount n, or cancel
//   TESTINVERT_MODE=continue    work through Continue calls instead of Start
//   TESTINVERT_LEGACY=1         read and write the settings with the
//                               entry-by-entry descriptor procedures
//   TESTINVERT_TILE, TESTINVERT_PAD   tile size and padding (37 and 3)
//   TESTINVERT_FAIL=<how>       start, leak, overrelease, throw, badrect,
//                               thread, wait-cancel; stuck: in Continue
//                               mode, ask for the first tile for ever
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tvsdk/HostSDK.h"

extern "C" {
// C linkage keeps these exported names unmangled, so that they can be looked up in the library by
// exactly this spelling.
HOST_PLUGIN_EXPORT const wchar_t* ZephyraName = L"TestInvert";
HOST_PLUGIN_EXPORT const wchar_t* ZephyraPrefName = L"TI";
HOST_PLUGIN_EXPORT const wchar_t* VersionName = L"1.0";
}

namespace {

constexpr HostKeyID kKeyAmount = HOST_FOURCC('t', 'i', 'A', 'm');
// Distinct codes let a test tell a requested failure, a wrong padding pixel and a failed setup
// check apart. kErrStart also ends a wait-cancel run that was never cancelled.
constexpr int16_t kErrStart = -30010;
constexpr int16_t kErrPadding = -30011;
constexpr int16_t kErrSetup = -30012;

// An unset variable and an empty one both give "", so callers cannot tell them apart.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Text that is not a number becomes 0 through atoi, not the fallback, which is why callers bound
// the result themselves.
int EnvInt(const char* name, int fallback) {
  std::string v = Env(name);
  return v.empty() ? fallback : std::atoi(v.c_str());
}

// The file is opened and closed for each line, so a line is on disk even if the plug-in throws
// right after it, and a test can read the log while the run is still going.
void Log(const std::string& line) {
  std::string path = Env("TESTINVERT_LOG");
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Holds the descriptor suite for one Start. basic must be set before Acquire. There is no
// destructor, so every way out of Start after a successful Acquire has to call Release, or the
// host is left with a suite still held.
struct Suites {
  const HostBasicSuite* basic = nullptr;
  const HostActionDescriptorSuite* desc = nullptr;
  bool Acquire() {
    return basic && basic->AcquireSuite(kHostActionDescriptorSuiteName, kHostActionDescriptorSuiteVersion,
                                        reinterpret_cast<const void**>(&desc)) == 0;
  }
  void Release() {
    if (desc) basic->ReleaseSuite(kHostActionDescriptorSuiteName, kHostActionDescriptorSuiteVersion);
    // Cleared so that a second Release does nothing.
    desc = nullptr;
  }
};

// Checks the services every Start may use; returns 0 or an error.
int16_t CheckServices(HostFilterRecord* fr) {
  const HostBasicSuite* b = fr->basicSuite;
  const HostPropertySuite* prop = nullptr;
  if (b->AcquireSuite(kHostPropertySuiteName, kHostPropertySuiteVersion, reinterpret_cast<const void**>(&prop)) != 0)
    return kErrSetup;
  // Starts at -1 so that a host which reports success without writing the value fails the check;
  // the expected answer is 0.
  intptr_t hdpi = -1;
  if (prop->getPropertyProc(kHostPropertySignature, kHostPropertyHighResolution, 0, &hdpi, nullptr) != 0 || hdpi != 0)
    return kErrSetup;
  if (prop->setPropertyProc(kHostPropertySignature, kHostPropertyWatchSuspension, 0, 1, nullptr) != 0) return kErrSetup;
  b->ReleaseSuite(kHostPropertySuiteName, kHostPropertySuiteVersion);

  const HostPluginsSuite* plugins = nullptr;
  if (b->AcquireSuite(kHostPluginsSuiteName, kHostPluginsSuiteVersion, reinterpret_cast<const void**>(&plugins)) != 0)
    return kErrSetup;
  HostFileSpec spec;
  HostStatus st = plugins->GetPluginFileSpecification(fr->plugInRef, &spec);
  b->ReleaseSuite(kHostPluginsSuiteName, kHostPluginsSuiteVersion);
  if (st != 0) return kErrSetup;
  // Opening the manifest shows that the path the host gave really leads to this plug-in's bundle.
  std::string manifest = std::string(spec.path) + "/Contents/manifest.ini";
  if (FILE* f = std::fopen(manifest.c_str(), "r")) std::fclose(f);
  else return kErrSetup;

  // Suites the host does not have are refused, with no pointer.
  const void* none = &none;
  // The pointer starts out non-null on purpose: the check then passes only if the host both
  // returns the error and clears it.
  if (b->AcquireSuite("No Such Suite", 1, &none) != kHostErrUnknownSuite || none) return kErrSetup;
  return 0;
}

// Gives 100 when there is no descriptor, the key is absent or its value cannot be read as an
// integer. The value is not bounded here; Start clamps it.
int ReadAmount(HostFilterRecord* fr, Suites& s, bool legacy) {
  HostDescriptorParameters* dp = fr->descriptorParameters;
  int amount = 100;
  if (!dp || !dp->descriptor) return amount;
  if (legacy) {
    const HostReadDescriptorProcs* rp = dp->readDescriptorProcs;
    // The 0 ends the list of wanted keys.
    HostKeyID keys[] = {kKeyAmount, 0};
    HostReadDescriptorRef r = rp->openReadDescriptorProc(dp->descriptor, keys);
    HostKeyID key;
    HostTypeID type;
    int32_t flags;
    // Keys are taken until getKeyProc reports no more; one of another name or type is passed over,
    // leaving amount as it was.
    while (r && rp->getKeyProc(r, &key, &type, &flags)) {
      int32_t v;
      if (key == kKeyAmount && type == kHostTypeInteger && rp->getIntegerProc(r, &v) == 0) amount = v;
    }
    if (r) rp->closeReadDescriptorProc(r);
    return amount;
  }
  HostActionDescriptor d = nullptr;
  if (s.desc->HandleToDescriptor(dp->descriptor, &d) == 0) {
    HostBool has = 0;
    int32_t v = 0;
    if (s.desc->HasKey(d, kKeyAmount, &has) == 0 && has && s.desc->GetInteger(d, kKeyAmount, &v) == 0) amount = v;
    s.desc->Free(d);
  }
  return amount;
}

// Both ways end with a handle that goes into the record, where ReadAmount looks for it in a later
// run. It is not freed here, since the record refers to it from then on.
void WriteAmount(HostFilterRecord* fr, Suites& s, bool legacy, int amount) {
  HostDescriptorParameters* dp = fr->descriptorParameters;
  if (!dp || !dp->writeDescriptorProcs) return;
  HostHandle h = nullptr;
  if (legacy) {
    const HostWriteDescriptorProcs* wp = dp->writeDescriptorProcs;
    HostWriteDescriptorRef w = wp->openWriteDescriptorProc();
    wp->putIntegerProc(w, kKeyAmount, amount);
    wp->closeWriteDescriptorProc(w, &h);
  } else {
    HostActionDescriptor d = nullptr;
    s.desc->Make(&d);
    s.desc->PutInteger(d, kKeyAmount, amount);
    // The handle has to be made before Free, which ends the use of d.
    s.desc->AsHandle(d, &h);
    s.desc->Free(d);
  }
  dp->descriptor = h;
  dp->recordInfo = kHostRecordDialogOptional;
}

// planes counts the transparency plane, which comes after the colours, so its index equals colour.
// RGB with transparency has colour 3, planes 4 and transparency at index 3.
struct Geometry {
  int colour, planes;
  bool deep, alpha, mask;
  uint32_t max;
};

Geometry GeometryOf(const HostFilterRecord* fr) {
  Geometry g;
  g.colour = fr->inLayerPlanes;
  g.alpha = fr->inTransparencyMask != 0;
  g.planes = g.colour + (g.alpha ? 1 : 0);
  g.deep = fr->depth == 16;
  g.mask = fr->haveMask != 0;
  // 16-bit samples run from 0 to 32768, not 65535.
  g.max = g.deep ? 32768 : 255;
  return g;
}

// n is the number of interleaved planes in the buffer and p the one wanted. For 16 bits with n =
// 4, x = 2 and p = 1, the sample lies 2 * (2 * 4 + 1) = 18 bytes into the row. memcpy reads it
// without requiring the row to be aligned.
uint32_t Sample(const void* data, int32_t rowBytes, bool deep, int64_t x, int64_t y, int n, int p) {
  const uint8_t* row = static_cast<const uint8_t*>(data) + y * rowBytes;
  if (deep) {
    uint16_t v;
    std::memcpy(&v, row + 2 * (x * n + p), 2);
    return v;
  }
  return row[x * n + p];
}

void Store(void* data, int32_t rowBytes, bool deep, int64_t x, int64_t y, int n, int p, uint32_t v) {
  uint8_t* row = static_cast<uint8_t*>(data) + y * rowBytes;
  if (deep) {
    uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(row + 2 * (x * n + p), &s, 2);
  } else {
    row[x * n + p] = static_cast<uint8_t>(v);
  }
}

// The pixel rule the tests check against.
uint32_t Invert(uint32_t v, uint32_t max, int amount, uint32_t weight) {
  // The difference is signed, as it is negative for bright samples. With max 255, v = 200, amount
  // 50 and weight 255, delta is -145, the division cuts -72.5 to -72, and the result is 128. At
  // amount 100 and full weight it is max - v, here 55. ExpectedInvert follows the same integer
  // division, so changing the rounding here breaks the comparison.
  int64_t delta = static_cast<int64_t>(max) - 2 * static_cast<int64_t>(v);
  return static_cast<uint32_t>(static_cast<int64_t>(v) + delta * amount * weight / (100 * 255));
}

// Rounds to nearest: 32768 gives 255 and 16384 gives 128.
uint32_t Alpha8(uint32_t a, bool deep) { return deep ? (a * 255 + 16384) / 32768 : a; }


// Tiles of the filter area, row by row.
std::vector<HostRect32> Tiles(const HostRect32& area, int size) {
  // The last tile of a row or column is cut to the area: a width of 100 with size 37 gives 37, 37
  // and 26. size must be at least 1 or the loops would not advance.
  std::vector<HostRect32> t;
  for (int32_t y = area.top; y < area.bottom; y += size)
    for (int32_t x = area.left; x < area.right; x += size)
      t.push_back({x, y, std::min(area.right, x + size), std::min(area.bottom, y + size)});
  return t;
}

// For each tile, all planes and the mask are first copied to local buffers, because every colour
// sample needs the transparency and selection at its pixel; then the colours are written plane by
// plane. An error from advanceState is returned as it is.
int16_t FilterInStart(HostFilterRecord* fr, int amount) {
  const Geometry g = GeometryOf(fr);
  const int tileSize = std::max(1, EnvInt("TESTINVERT_TILE", 37));
  const int pad = std::max(0, EnvInt("TESTINVERT_PAD", 3));
  const std::vector<HostRect32> tiles = Tiles(fr->filterRect, tileSize);
  // What inputPadding 255 must look like in the samples: the full value of the depth, so 32768 for
  // 16 bits.
  const uint32_t padValue = g.deep ? 32768 : 255;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const HostRect32 t = tiles[i];
    // Not cut to the image: a tile at the image's left edge with pad 3 starts at -3, which makes
    // the host fill in the padding checked below.
    const HostRect32 p{t.left - pad, t.top - pad, t.right + pad, t.bottom + pad};
    const int64_t pw = p.right - p.left, ph = p.bottom - p.top;
    std::vector<std::vector<uint32_t>> buf(g.planes, std::vector<uint32_t>(pw * ph));
    // Without a mask every pixel keeps full weight.
    std::vector<uint32_t> mask(pw * ph, 255);
    for (int plane = 0; plane < g.planes; ++plane) {
      fr->inRect = p;
      fr->inLoPlane = fr->inHiPlane = static_cast<int16_t>(plane);
      fr->inputRate = HOST_FIXED_ONE;
      fr->inputPadding = 255;
      // The mask is the same for all planes, so it is asked for once, over the same padded
      // rectangle so that one index serves both buffers.
      fr->maskRect = (g.mask && plane == 0) ? p : HostRect32{0, 0, 0, 0};
      fr->maskRate = HOST_FIXED_ONE;
      fr->maskPadding = 0;
      // The host fills the request here; the data pointers and row sizes are used only after it
      // returns.
      int16_t r = fr->advanceState();
      if (r != 0) return r;
      for (int64_t y = 0; y < ph; ++y)
        for (int64_t x = 0; x < pw; ++x) {
          uint32_t v = Sample(fr->inData, fr->inRowBytes, g.deep, x, y, 1, 0);
          // Measured against the image, not the filter area: padding that still lies within the
          // image holds real pixels and is not checked.
          bool outside = p.left + x < fr->imageBounds.left || p.left + x >= fr->imageBounds.right ||
                         p.top + y < fr->imageBounds.top || p.top + y >= fr->imageBounds.bottom;
          if (outside && v != padValue) return kErrPadding;
          buf[plane][y * pw + x] = v;
          if (g.mask && plane == 0) {
            uint8_t m = static_cast<const uint8_t*>(fr->maskData)[y * fr->maskRowBytes + x];
            if (outside && m != 0) return kErrPadding;
            mask[y * pw + x] = m;
          }
        }
    }
    // Emptied so that the calls below ask for output alone.
    fr->inRect = fr->maskRect = HostRect32{0, 0, 0, 0};
    for (int plane = 0; plane < g.colour; ++plane) {
      fr->outRect = t;
      fr->outLoPlane = fr->outHiPlane = static_cast<int16_t>(plane);
      int16_t r = fr->advanceState();
      if (r != 0) return r;
      for (int64_t y = 0; y < t.bottom - t.top; ++y)
        for (int64_t x = 0; x < t.right - t.left; ++x) {
          // Steps from the tile into the padded buffer: with pad 3 and a tile 37 wide, pw is 43
          // and the first pixel is at 3 * 43 + 3 = 132.
          size_t k = (y + pad) * pw + (x + pad);
          uint32_t w = mask[k];
          if (g.alpha) w = std::min(w, Alpha8(buf[g.colour][k], g.deep));
          Store(fr->outData, fr->outRowBytes, g.deep, x, y, 1, 0, Invert(buf[plane][k], g.max, amount, w));
        }
    }
    // Emptied so that the next tile's reads carry no output request, and so that nothing is still
    // asked for when Start returns.
    fr->outRect = HostRect32{0, 0, 0, 0};
    fr->progressProc(static_cast<int32_t>(i + 1), static_cast<int32_t>(tiles.size()));
  }
  return 0;
}

// Continue mode: one tile per call, every plane at once, no padding.
struct ContinueState {
  std::vector<HostRect32> tiles;
  // Index of the tile to request next. Start requests tile 0 itself and sets this to 1, so during
  // Continue it also equals the number of tiles done.
  size_t next = 0;
  int amount = 100;
};
// Global because it must outlive Start and be there in each Continue call; Start refills it for
// every run in this mode.
ContinueState gContinue;

// Only fills in the record; the data is there when Continue is next called. Padding can be refused
// because the tiles never reach beyond the filter area.
void RequestTile(HostFilterRecord* fr, const HostRect32& t) {
  const Geometry g = GeometryOf(fr);
  fr->inRect = t;
  fr->inLoPlane = 0;
  fr->inHiPlane = static_cast<int16_t>(g.planes - 1);
  fr->inputRate = HOST_FIXED_ONE;
  fr->inputPadding = kHostPaddingRefuse;
  fr->maskRect = g.mask ? t : HostRect32{0, 0, 0, 0};
  fr->maskRate = HOST_FIXED_ONE;
  fr->maskPadding = kHostPaddingRefuse;
  fr->outRect = t;
  fr->outLoPlane = 0;
  // Transparency is read but not written: for RGB with transparency, planes 0 to 3 come in and 0
  // to 2 go out.
  fr->outHiPlane = static_cast<int16_t>(g.colour - 1);
}

void FilterContinueTile(HostFilterRecord* fr) {
  const Geometry g = GeometryOf(fr);
  // The record still holds the rectangle set by the last RequestTile.
  const HostRect32 t = fr->outRect;
  for (int64_t y = 0; y < t.bottom - t.top; ++y)
    for (int64_t x = 0; x < t.right - t.left; ++x) {
      uint32_t w = g.mask ? static_cast<const uint8_t*>(fr->maskData)[y * fr->maskRowBytes + x] : 255;
      if (g.alpha) w = std::min(w, Alpha8(Sample(fr->inData, fr->inRowBytes, g.deep, x, y, g.planes, g.colour), g.deep));
      // Input pixels are g.planes samples apart and output pixels g.colour, so the two strides
      // differ when there is transparency.
      for (int p = 0; p < g.colour; ++p) {
        uint32_t v = Sample(fr->inData, fr->inRowBytes, g.deep, x, y, g.planes, p);
        Store(fr->outData, fr->outRowBytes, g.deep, x, y, g.colour, p, Invert(v, g.max, gContinue.amount, w));
      }
    }
}

int16_t Start(HostFilterRecord* fr) {
  const std::string fail = Env("TESTINVERT_FAIL");
  const bool legacy = Env("TESTINVERT_LEGACY") == "1";
  Log("Start playInfo=" + std::to_string(fr->descriptorParameters ? fr->descriptorParameters->playInfo : -1));
  // Catches a host and plug-in built with different record layouts before any of the host's
  // procedures is called.
  if (fr->recordVersion != kHostFilterRecordVersion || fr->recordSize != static_cast<int32_t>(sizeof(HostFilterRecord)))
    return kErrSetup;
  fr->progressProc(0, 100);
  if (int16_t r = CheckServices(fr)) return r;
  if (fail == "start") return kErrStart;
  // Acquired and deliberately never released.
  if (fail == "leak") {
    const void* p;
    fr->basicSuite->AcquireSuite(kHostColorSpaceSuiteName, kHostColorSpaceSuiteVersion, &p);
  }
  // A release with no acquire of this plug-in before it; the run then goes on as usual.
  if (fail == "overrelease") fr->basicSuite->ReleaseSuite(kHostColorSpaceSuiteName, kHostColorSpaceSuiteVersion);
  // Nothing here catches it, so it leaves through PluginMain into the host.
  if (fail == "throw") throw std::runtime_error("test failure");
  // Calls the host from a thread other than the one it called; joined at once, so fr outlives the
  // use.
  if (fail == "thread") std::thread([fr] { fr->progressProc(1, 2); }).join();
  if (fail == "badrect") {
    // One pixel to the left of the filter area; the host's answer becomes the result.
    fr->outRect = {fr->filterRect.left - 1, fr->filterRect.top, fr->filterRect.right, fr->filterRect.bottom};
    fr->outLoPlane = fr->outHiPlane = 0;
    int16_t r = fr->advanceState();
    fr->outRect = {0, 0, 0, 0};
    return r;
  }
  if (fail == "wait-cancel") {
    // Tells a test reading the log that the run can now be cancelled.
    Log("waiting");
    // Waits 2000 times 10 ms, about 20 seconds, so that a run nobody cancels still ends.
    for (int i = 0; i < 2000; ++i) {
      if (fr->abortProc()) return fr->advanceState();  // the host answers -128
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kErrStart;
  }

  Suites s;
  s.basic = fr->basicSuite;
  if (!s.Acquire()) return kErrSetup;
  int amount = ReadAmount(fr, s, legacy);
  const int16_t playInfo = fr->descriptorParameters ? fr->descriptorParameters->playInfo : kHostPlayDefault;
  if (playInfo == kHostPlayShowDialog) {
    std::string answer = Env("TESTINVERT_DIALOG");
    // Cancelling returns before any pixel is requested and leaves the recorded settings alone.
    if (answer == "cancel") {
      s.Release();
      return kHostErrUserCancelled;
    }
    if (!answer.empty()) amount = std::atoi(answer.c_str());
  }
  // Applies to recorded and dialog values alike. Beyond 100, Invert would leave the sample range:
  // v = 0 at amount 200 gives 510 for 8 bits.
  amount = std::clamp(amount, 0, 100);
  Log("amount=" + std::to_string(amount));

  int16_t result = 0;
  if (Env("TESTINVERT_MODE") == "continue") {
    gContinue.tiles = Tiles(fr->filterRect, std::max(1, EnvInt("TESTINVERT_TILE", 37)));
    gContinue.next = 1;
    gContinue.amount = amount;
    // Start returns after this request; the pixels are worked on in Continue.
    RequestTile(fr, gContinue.tiles[0]);
  } else {
    result = FilterInStart(fr, amount);
  }
  // A failed run or one without the dialog records nothing. In continue mode this happens before
  // the first tile is filtered.
  if (result == 0 && playInfo == kHostPlayShowDialog) WriteAmount(fr, s, legacy, amount);
  s.Release();
  return result;
}

// Has no result to return: it goes on by requesting another tile and ends by leaving all
// rectangles empty.
void Continue(HostFilterRecord* fr) {
  Log("Continue");
  if (!fr->outData || !fr->inData) {
    fr->inRect = fr->outRect = fr->maskRect = HostRect32{0, 0, 0, 0};
    return;
  }
  FilterContinueTile(fr);
  fr->progressProc(static_cast<int32_t>(gContinue.next), static_cast<int32_t>(gContinue.tiles.size()));
  if (Env("TESTINVERT_FAIL") == "stuck") {
    // next is not advanced, so the progress stands still and the end is never reached.
    RequestTile(fr, gContinue.tiles[0]);
  } else if (gContinue.next < gContinue.tiles.size()) {
    RequestTile(fr, gContinue.tiles[gContinue.next++]);
  } else {
    fr->inRect = fr->outRect = fr->maskRect = HostRect32{0, 0, 0, 0};
  }
}

}  // namespace

// The type behind record depends on the selector, so each case casts it for itself. Only Start
// sets result; the other selectors, unknown ones included, leave it as the caller had it.
extern "C" HOST_PLUGIN_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result) {
  (void)data;
  switch (selector) {
    case kFilterSelectorAbout: {
      auto* about = static_cast<HostAboutRecord*>(record);
      Log(about->recordVersion == kHostAboutRecordVersion && about->basicSuite ? "About" : "About with a bad record");
      break;
    }
    case kFilterSelectorParameters: Log("Parameters"); break;
    case kFilterSelectorPrepare: {
      Log("Prepare");
      auto* fr = static_cast<HostFilterRecord*>(record);
      fr->bufferSpace = 0;
      fr->maxSpace = 0;
      break;
    }
    case kFilterSelectorStart: *result = Start(static_cast<HostFilterRecord*>(record)); break;
    case kFilterSelectorContinue: Continue(static_cast<HostFilterRecord*>(record)); break;
    case kFilterSelectorFinish: Log("Finish"); break;
    default: break;
  }
}
