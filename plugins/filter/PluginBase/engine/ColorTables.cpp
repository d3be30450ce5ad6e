/*
 * Builds and frees the conversion tables between Lab samples and engine scales, evaluates two
 * spline curves and resamples grain planes. The tables are process-wide pointers whose null state
 * means not built; CreateLAB2YCrCbCTables fills them, and DeleteLAB2YCrCbCTables must undo the
 * pointer shift that two of them carry. Table values are computed in sixteenths and brought to
 * whole numbers by Round16. The curve functions keep their solved spline in the caller's buffer,
 * so a call with first set has to come before those that reuse it.
 */
#include "engine/ColorTables.h"

#include <algorithm>
#include <vector>

#include "engine/GenericSpline.h"

TARVELLO_NS_BEGIN

uint16_t* LAB2YCrCb8_L = nullptr;
int16_t* LAB2YCrCb8_a = nullptr;
int16_t* LAB2YCrCb8_b = nullptr;
uint16_t* LAB2YCrCb16_L = nullptr;
int16_t* LAB2YCrCb16_a = nullptr;
int16_t* LAB2YCrCb16_b = nullptr;
uint8_t* YCrCb2LAB8_L = nullptr;
uint8_t* YCrCb2LAB8_a = nullptr;
uint8_t* YCrCb2LAB8_b = nullptr;
uint16_t* YCrCb2LAB16_L = nullptr;
int32_t* YCrCb2LAB16_a = nullptr;
int32_t* YCrCb2LAB16_b = nullptr;
uint8_t* gColor8Buffer = nullptr;
uint8_t* gColor16Buffer = nullptr;
uint8_t* gColor16Buffer2 = nullptr;
uint8_t* gColor16Buffer3 = nullptr;

namespace {

// The tables' rounding: a remainder of exactly 8 sixteenths rounds down.
int Round16(int v) { return (v >> 4) + ((v & 15) > 8 ? 1 : 0); }

// Product with a decimal multiplier, truncated toward zero.
int TruncProduct(double a, double b) { return static_cast<int>(a * b); }

// Clamps before the cast, because narrowing first would wrap: entry 65535 of YCrCb2LAB8_L computes
// to 763, which must become 255 and not 251.
template <typename T>
T Limit(int v, int lo, int hi) {
  return static_cast<T>(std::clamp(v, lo, hi));
}

void BuildForwardTables() {
  // The L pointer stands for its whole group of three, so the a and b tables must be allocated and
  // filled in the same block.
  if (LAB2YCrCb8_L == nullptr) {
    LAB2YCrCb8_L = new uint16_t[256];
    LAB2YCrCb8_a = new int16_t[256];
    LAB2YCrCb8_b = new int16_t[256];
    for (int i = 0; i < 256; ++i) {
      // 350496 is 16 * 21906, so sample 255 lands exactly on kEngineY8Max. Sample 128 gives 175935
      // sixteenths, which is 10995 remainder 15 and rounds up to 10996.
      LAB2YCrCb8_L[i] = static_cast<uint16_t>(Round16(i * 350496 / 255));
      // c runs from 0 to 22388. Table a shifts it to -11192..11196 and table b is its negative, so
      // sample 128 (c = 11238) gives 46 in a and -46 in b.
      const int c = Round16(i * 358208 / 255);
      LAB2YCrCb8_a[i] = static_cast<int16_t>(c - 11192);
      LAB2YCrCb8_b[i] = static_cast<int16_t>(11192 - c);
    }
  }
  if (LAB2YCrCb16_L == nullptr) {
    LAB2YCrCb16_L = new uint16_t[65536];
    LAB2YCrCb16_a = new int16_t[65536];
    LAB2YCrCb16_b = new int16_t[65536];
    for (int i = 0; i < 65536; ++i) {
      // The multipliers here are exact in binary (21991 / 1024 and 22475 / 1024), so the products
      // carry no rounding error. Index 32768, the top of the host's scale, gives 43982 for L and c
      // = 44950, hence 22479 in a.
      LAB2YCrCb16_L[i] = static_cast<uint16_t>(Round16(TruncProduct(i, 21.4755859375)));
      const int c = Round16(TruncProduct(i, 21.9482421875));
      LAB2YCrCb16_a[i] = static_cast<int16_t>(c - 22471);
      LAB2YCrCb16_b[i] = static_cast<int16_t>(22471 - c);
    }
  }
}

void BuildInverseTables() {
  if (YCrCb2LAB8_L == nullptr) {
    YCrCb2LAB8_L = new uint8_t[kInverseTableSize];
    YCrCb2LAB8_a = new uint8_t[kInverseTableSize];
    // The stored pointer is moved past the headroom so that negative indices stay inside the
    // allocation. They do occur: forward b is 11192 - c, so its index is 22384 - c, which reaches
    // -4 at c = 22388. FreeTable needs the same headroom to get back to the start.
    YCrCb2LAB8_b = new uint8_t[kInverseTableSize + kInverseB8Headroom] + kInverseB8Headroom;
    for (int k = 0; k < kInverseTableSize; ++k) {
      YCrCb2LAB8_L[k] = Limit<uint8_t>(Round16(k * 4080 / 21906), 0, 255);
      YCrCb2LAB8_a[k] = Limit<uint8_t>(Round16(k * 4080 / 22388), 0, 255);
    }
    for (int k = -kInverseB8Headroom; k < kInverseTableSize; ++k) {
      // 91326720 is 4080 * 22384, the mirror of the a table: index 22384 gives 0 and index -4
      // gives 4080 sixteenths, which is 255.
      YCrCb2LAB8_b[k] = Limit<uint8_t>(Round16((91326720 - 4080 * k) / 22388), 0, 255);
    }
  }
  if (YCrCb2LAB16_L == nullptr) {
    // This is 16 / 44950, so chroma index 44950 comes out at 524288 sixteenths, or 32768. If the
    // truncation leaves 524287, the remainder of 15 still rounds up to 32768.
    constexpr double kChroma = 0.0003559510567296997;
    YCrCb2LAB16_L = new uint16_t[kInverseTableSize];
    YCrCb2LAB16_a = new int32_t[kInverseTableSize];
    YCrCb2LAB16_b = new int32_t[kInverseTableSize + kInverseB16Headroom] + kInverseB16Headroom;
    for (int k = 0; k < kInverseTableSize; ++k) {
      YCrCb2LAB16_L[k] = Limit<uint16_t>(Round16(TruncProduct(k, 11.920512937110637)), 0, 65535);
      YCrCb2LAB16_a[k] = Limit<int32_t>(Round16(TruncProduct(k * 32768.0, kChroma)), 0, 65535);
    }
    for (int k = -kInverseB16Headroom; k < kInverseTableSize; ++k) {
      YCrCb2LAB16_b[k] =
          Limit<int32_t>(Round16(TruncProduct((44942 - k) * 32768.0, kChroma)), 0, 65535);
    }
  }
}

// Takes the pointer by reference so that it can be reset, which lets the tables be built again
// later. The null test must come before the subtraction, because null moved back by a headroom
// would no longer be a null pointer for delete[].
template <typename T>
void FreeTable(T*& table, int headroom = 0) {
  if (table != nullptr) delete[] (table - headroom);
  table = nullptr;
}

}  // namespace

void CreateLAB2YCrCbCTables(bool withColorBuffers) {
  BuildForwardTables();
  BuildInverseTables();
  // gColor8Buffer stands for all four buffers. The test is separate from the tables', so a later
  // call can add the buffers to tables that already exist. The buffers start zeroed.
  if (withColorBuffers && gColor8Buffer == nullptr) {
    gColor8Buffer = new uint8_t[40000]();
    gColor16Buffer = new uint8_t[80000]();
    gColor16Buffer2 = new uint8_t[80000]();
    gColor16Buffer3 = new uint8_t[80000]();
  }
}

void DeleteLAB2YCrCbCTables() {
  FreeTable(LAB2YCrCb8_L);
  FreeTable(LAB2YCrCb8_a);
  FreeTable(LAB2YCrCb8_b);
  FreeTable(LAB2YCrCb16_L);
  FreeTable(LAB2YCrCb16_a);
  FreeTable(LAB2YCrCb16_b);
  FreeTable(YCrCb2LAB8_L);
  FreeTable(YCrCb2LAB8_a);
  FreeTable(YCrCb2LAB8_b, kInverseB8Headroom);
  FreeTable(YCrCb2LAB16_L);
  FreeTable(YCrCb2LAB16_a);
  FreeTable(YCrCb2LAB16_b, kInverseB16Headroom);
  FreeTable(gColor8Buffer);
  FreeTable(gColor16Buffer);
  FreeTable(gColor16Buffer2);
  FreeTable(gColor16Buffer3);
}

namespace {

// Keeps x + offset inside 0..max, truncating toward zero.
int LimitOffset(double value, int x, int max) {
  // The limit is the distance to the nearer end, in both directions: at x = 10 with max = 255 an
  // offset of 60 is cut to 10. At 0 and at max the offset is 0. x must lie inside 0..max, since
  // std::clamp requires its lower bound not to exceed the upper.
  const double m = std::min(x, max - x);
  return static_cast<int>(std::clamp(value, -m, m));
}

}  // namespace

int CalcBrightnessContrast(double* buffer, bool first, int x, int dark, int light, int grey,
                           int max, double midtone, double shadow, double highlight,
                           int darkValue, int lightValue) {
  // The parameters list light before grey, but the knots need grey in the middle. Only the solved
  // spline is kept in buffer; the knots are rebuilt here and passed to Evaluate, so calls that
  // reuse the buffer must bring the same values as the one that solved it.
  const double kx[5] = {0.0, static_cast<double>(dark), static_cast<double>(grey),
                        static_cast<double>(light), static_cast<double>(max)};
  const double ky[5] = {shadow, static_cast<double>(darkValue), midtone,
                        static_cast<double>(lightValue), highlight};
  if (first) {
    // End slopes, as if the offset were 0 at both ends of the range, and limited to 1 either way:
    // darkValue 20 at dark 64 gives 0.3125, lightValue 30 at light 192 with max 255 gives -30 /
    // 63. Both dark and max - light are divisors.
    const double s1 = std::clamp(static_cast<double>(darkValue) / dark, -1.0, 1.0);
    const double sn = std::clamp(-static_cast<double>(lightValue) / (max - light), -1.0, 1.0);
    CGenericSpline::Solve(kx, ky, 5, s1, sn, buffer);
  }
  return LimitOffset(CGenericSpline::Evaluate(kx, ky, buffer, 5, x), x, max);
}

int CalcHSLValues(double* buffer, bool first, int n, int x, int red, int orange, int yellow,
                  int green, int cyan, int blue, int magenta, bool doublePositive) {
  constexpr double kEps = 0.10000038146972656;
  // Turns degrees into wheel positions (the factor is 1 / 360): with n = 720, 50 degrees lies at
  // position 100.
  const double scale = n * 0.002777777777777778;
  // The halves are whole numbers rounded down, so 5 and 8 give 6.
  auto mean = [](int a, int b) { return static_cast<double>((a + b) >> 1); };
  // Most colours have two knots, kEps to either side of their angle and with equal values, which
  // holds the curve nearly level there; orange has a single one. The knots start below 0 and end
  // above 360, so the whole wheel lies between them. Entries must stay paired by position with ky.
  const double deg[24] = {-40.0,        -10.0,        20.0 - kEps,  20.0 + kEps,  50.0,
                          80.0 - kEps,  80.0 + kEps,  110.0,        140.0 - kEps, 140.0 + kEps,
                          170.0,        200.0 - kEps, 200.0 + kEps, 230.0,        270.0 - kEps,
                          270.0 + kEps, 300.0,        330.0 - kEps, 330.0 + kEps, 360.0,
                          390.0 - kEps, 390.0 + kEps, 420.0,        450.0 - kEps};
  const double ky[24] = {static_cast<double>(magenta), mean(magenta, red),
                         static_cast<double>(red),     static_cast<double>(red),
                         static_cast<double>(orange),  static_cast<double>(yellow),
                         static_cast<double>(yellow),  mean(yellow, green),
                         static_cast<double>(green),   static_cast<double>(green),
                         mean(green, cyan),            static_cast<double>(cyan),
                         static_cast<double>(cyan),    mean(cyan, blue),
                         static_cast<double>(blue),    static_cast<double>(blue),
                         mean(blue, magenta),          static_cast<double>(magenta),
                         static_cast<double>(magenta), mean(magenta, red),
                         static_cast<double>(red),     static_cast<double>(red),
                         mean(red, yellow),            static_cast<double>(yellow)};
  double kx[24];
  for (int i = 0; i < 24; ++i) kx[i] = deg[i] * scale;
  if (first) CGenericSpline::Solve(kx, ky, 24, 0.0, 0.0, buffer);
  const double s = CGenericSpline::Evaluate(kx, ky, buffer, 24, x);
  const int v = static_cast<int>(64.0 * s);
  // Recomputed from the spline value rather than by doubling v, which would lose a step: s = 0.305
  // gives 39, while twice the truncated 19 is 38. Negative values keep the factor 64.
  if (doublePositive && 64.0 * s > 0.0) return static_cast<int>(128.0 * s);
  return v;
}

void ScaleGrain(int n, const FILTERSETTINGS* settings, int a, int b, const int* srcY,
                const int* srcCr, const int* srcCb, int* dstY, int* dstCr, int* dstCb) {
  // Returns with the destination untouched. a must not exceed b, since that keeps column and row
  // numbers within the plane. The planes must not overlap either: row i reads source rows at or
  // above it, which would already be overwritten.
  if (n <= 0 || b <= 0 || a < 0 || a > b) return;
  const bool single = settings != nullptr && settings->singleChannel;
  // Every numerator fits 32 bits and b is small: the quotient of the
  // doubles, truncated, is exactly the integer division (a quotient that is
  // not whole lies at least 1 / b away from the next integer).
  const double divisor = b;
  auto divide = [divisor](int x) { return static_cast<int>(x / divisor); };
  // The source column, the next one (column 0 after the last destination
  // column) and the weight of the next one, per destination column.
  std::vector<int> column(static_cast<size_t>(n)), next(static_cast<size_t>(n)), weight(static_cast<size_t>(n));
  // With n = 4, a = 2 and b = 3 the columns are 0, 0, 1, 2, the next ones 1, 1, 2, 0 and the
  // weights 0, 2, 1, 0. As a <= b, p never exceeds j, so p + 1 stays inside the row for all but
  // the last j.
  for (int j = 0; j < n; ++j) {
    const int tx = j * a;
    const int p = tx / b;
    column[j] = p;
    next[j] = (j == n - 1) ? 0 : p + 1;
    weight[j] = tx - p * b;
  }
  auto resample = [&](const int* src, int* dst) {
    for (int i = 0; i < n; ++i) {
      const int ty = i * a;
      const int q = ty / b;
      const int ry = ty - q * b;
      const int* upper = src + static_cast<size_t>(q) * n;
      const int* lower = src + static_cast<size_t>((i == n - 1) ? 0 : q + 1) * n;
      int* out = dst + static_cast<size_t>(i) * n;
      for (int j = 0; j < n; ++j) {
        const int rx = weight[j];
        // Blends along the row first, then between the two rows. The weights add up to b: samples
        // 30 and 60 with rx = 1 and b = 3 give (60 + 60) / 3 = 40. Each of the three steps
        // truncates, so merging them could change results.
        const int top = divide(upper[column[j]] * (b - rx) + upper[next[j]] * rx);
        const int bottom = divide(lower[column[j]] * (b - rx) + lower[next[j]] * rx);
        out[j] = divide(top * (b - ry) + bottom * ry);
      }
    }
  };
  resample(srcY, dstY);
  // With a single channel the chroma pointers are not read and their destination planes keep their
  // contents. Null settings count as three channels.
  if (!single) {
    resample(srcCr, dstCr);
    resample(srcCb, dstCb);
  }
}

TARVELLO_NS_END
