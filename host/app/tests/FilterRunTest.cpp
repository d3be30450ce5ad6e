// In-process tests of the filter run: the plug-in is a function of the
// test, so every request and its answer can be checked exactly.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "FilterRun.h"
#include "HostFailure.h"
#include "HostSession.h"
#include "ScriptedPlugin.h"
#include "TestSupport.h"

namespace plughost::test {
namespace {

using FilterRunTest = ScriptedHostTest;

// Coordinates count from the corner of the requested rectangle, not of the image. n is how many
// planes the buffer interleaves and p the place inside a pixel, not the document's plane number.
// Rows step in bytes and columns in samples, so with 16 bits, n = 3, x = 1 and p = 2 the sample is
// row[5] after the row's byte offset.
uint32_t At(const HostFilterRecord* fr, int64_t x, int64_t y, int n = 1, int p = 0) {
  const uint8_t* row = static_cast<const uint8_t*>(fr->inData) + y * fr->inRowBytes;
  if (fr->depth == 16) return reinterpret_cast<const uint16_t*>(row)[x * n + p];
  return row[x * n + p];
}

TEST_F(FilterRunTest, SelectorSequence) {
  Open(ColorMode::RGB, 8, 4, 4, false);
  Run();
  // 1 is Parameters, 2 Prepare, 3 Start and 5 Finish. Continue (4) is absent because no request is
  // left pending when Start returns.
  EXPECT_EQ(gSelectors, (std::vector<int16_t>{1, 2, 3, 5}));
  // With recorded settings Parameters is skipped.
  gSelectors.clear();
  // An empty descriptor is enough to count as recorded settings; what matters is that one is
  // passed at all.
  Descriptor d;
  Run(&d);
  EXPECT_EQ(gSelectors, (std::vector<int16_t>{2, 3, 5}));
  // A failing Prepare stops the run before Start.
  gSelectors.clear();
  gScript = [](int16_t sel, HostFilterRecord*, int16_t* r) {
    if (sel == kFilterSelectorPrepare) *r = -1;
  };
  // The plug-in's own result code comes back unchanged, and no Finish follows because Start was
  // not reached.
  EXPECT_EQ(Run().result, -1);
  EXPECT_EQ(gSelectors, (std::vector<int16_t>{1, 2}));
  // A failing Start still gets its Finish.
  gSelectors.clear();
  gScript = [](int16_t sel, HostFilterRecord*, int16_t* r) {
    if (sel == kFilterSelectorStart) *r = -2;
  };
  EXPECT_EQ(Run().result, -2);
  EXPECT_EQ(gSelectors, (std::vector<int16_t>{1, 2, 3, 5}));
}

// The selection is one byte per pixel, row by row. The two selected pixels are (3,2) and (6,5),
// and the filter rectangle is the smallest one around both, with right and bottom exclusive: 3, 2,
// 7, 6. The faint value 9 counts as selected just like 255.
TEST_F(FilterRunTest, RecordDescribesTheDocument) {
  Document& d = Open(ColorMode::RGB, 16, 10, 8, true);
  std::vector<uint8_t> sel(80, 0);
  sel[2 * 10 + 3] = 255;
  sel[5 * 10 + 6] = 9;
  d.setSelection(sel);
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    EXPECT_EQ(fr->imageMode, kHostModeRGB16);
    EXPECT_EQ(fr->depth, 16);
    // planes counts transparency, inLayerPlanes only the colour planes, hence 4 against 3.
    EXPECT_EQ(fr->planes, 4);
    EXPECT_EQ(fr->inLayerPlanes, 3);
    EXPECT_EQ(fr->inTransparencyMask, 1);
    EXPECT_EQ(fr->outTransparencyMask, 1);
    EXPECT_EQ(fr->haveMask, 1);
    EXPECT_EQ(fr->filterRect.left, 3);
    EXPECT_EQ(fr->filterRect.top, 2);
    EXPECT_EQ(fr->filterRect.right, 7);
    EXPECT_EQ(fr->filterRect.bottom, 6);
    EXPECT_EQ(fr->imageBounds.right, 10);
    EXPECT_NE(fr->descriptorParameters, nullptr);
    EXPECT_EQ(fr->descriptorParameters->playInfo, kHostPlaySilent);
  };
  Run();
}

struct PaddingCase {
  int depth;
  int16_t padding;
  // The edge and refuse cases do not read this value, so they carry 0.
  uint32_t expectedOutside;  // for fill values
};

// GoogleTest finds this by argument type and uses it to print the parameter instead of its raw
// bytes.
void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.depth << "-bit, padding " << c.padding; }

class PaddingTest : public FilterRunTest, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(PaddingTest, OutsideTheImageIsPadded) {
  const PaddingCase c = GetParam();
  Open(ColorMode::Grey, c.depth, 6, 5, false);
  // The first function fills in the request, the second gets the record and the result of that
  // request.
  RequestInStart(
      [&](HostFilterRecord* fr) {
        fr->inRect = HostRect32{-2, -1, 8, 6};  // two columns left and right, a row above and below
        fr->inLoPlane = fr->inHiPlane = 0;
        fr->inputPadding = c.padding;
      },
      [&](HostFilterRecord* fr, int16_t r) {
        if (c.padding == kHostPaddingRefuse) {
          // A refusal has to leave inData null as well as return the error, so that no stale
          // buffer can be taken for an answer.
          EXPECT_EQ(r, kHostErrParam);
          EXPECT_EQ(fr->inData, nullptr);
          return;
        }
        ASSERT_EQ(r, 0);
        // Ten columns of one plane with no gap at the end of a row: 10 bytes for 8-bit samples, 20
        // for 16-bit.
        EXPECT_EQ(fr->inRowBytes, 10 * (c.depth / 8));
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 10; ++x) {
            // Buffer position (0,0) is image position (-2,-1), so the image itself starts at
            // buffer column 2, row 1. With the edge repeated, buffer column 9 is image column 7
            // and takes the sample of column 5.
            int32_t dx = x - 2, dy = y - 1;
            bool inside = dx >= 0 && dx < 6 && dy >= 0 && dy < 5;
            uint32_t want = inside ? Pattern(0, dx, dy)
                            : c.padding == kHostPaddingEdge ? Pattern(0, std::clamp(dx, 0, 5), std::clamp(dy, 0, 4))
                                                            : c.expectedOutside;
            EXPECT_EQ(At(fr, x, y), want) << x << "," << y;
          }
      });
}

// Fill values are given on the 0 to 255 scale for either depth and are scaled to 0 to 32768 for
// 16-bit documents: 255 becomes 32768, and 128 becomes 128 * 32768 / 255 = 16448.
INSTANTIATE_TEST_SUITE_P(Paddings, PaddingTest,
                         ::testing::Values(PaddingCase{8, 255, 255}, PaddingCase{16, 255, 32768},
                                           PaddingCase{8, 0, 0}, PaddingCase{16, 128, 16448},
                                           PaddingCase{8, kHostPaddingEdge, 0}, PaddingCase{16, kHostPaddingEdge, 0},
                                           PaddingCase{8, kHostPaddingRefuse, 0}));

// At a reduced rate the request's rectangle is measured in reduced pixels, but its grid is
// anchored at the corner of the filter rectangle. That is why left and top stay 4 and 2 instead of
// being divided by the rate.
TEST_F(FilterRunTest, WholeNumberRatesSampleTheFilterArea) {
  Document& d = Open(ColorMode::Grey, 8, 20, 12, false);
  std::vector<uint8_t> sel(240, 0);
  for (int y = 2; y < 12; ++y)
    for (int x = 4; x < 20; ++x) sel[y * 20 + x] = 255;
  d.setSelection(sel);  // filter rectangle (4,2)-(20,12)
  for (int rate : {2, 3}) {
    RequestInStart(
        [&](HostFilterRecord* fr) {
          // The reduced picture of the filter area, one pixel further out.
          fr->inRect = HostRect32{4, 2, 4 + 16 / rate + 1, 2 + 10 / rate + 1};
          // The mask is served by the same request but has its own rectangle, rate and padding.
          // The paddings 7 and 1 differ so that a mix-up of the two would show.
          fr->inLoPlane = fr->inHiPlane = 0;
          fr->inputRate = rate * HOST_FIXED_ONE;
          fr->inputPadding = 7;
          fr->maskRect = fr->inRect;
          fr->maskRate = fr->inputRate;
          fr->maskPadding = 1;
        },
        [&](HostFilterRecord* fr, int16_t r) {
          ASSERT_EQ(r, 0);
          int w = 16 / rate + 1, h = 10 / rate + 1;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              // Each reduced pixel takes the one sample at offset rate / 2 in its block, without
              // averaging. At rate 3 the columns read are 5, 8, 11, 14, 17 and then 20, which is
              // past the last column 19 and so must be padding.
              int dx = 4 + x * rate + rate / 2, dy = 2 + y * rate + rate / 2;
              bool inside = dx < 20 && dy < 12;
              EXPECT_EQ(At(fr, x, y), inside ? Pattern(0, dx, dy) : 7u) << "rate " << rate << " at " << x << "," << y;
              uint8_t m = static_cast<const uint8_t*>(fr->maskData)[y * fr->maskRowBytes + x];
              EXPECT_EQ(m, inside ? 255 : 1);
            }
        });
  }
}

TEST_F(FilterRunTest, BadRequestsAreRefused) {
  Open(ColorMode::RGB, 8, 8, 8, false);
  // Each entry spoils an otherwise valid request in one respect, so the refusal can only come from
  // that. The two output cases empty inRect to ask for no input. In the last one the width is
  // 4000000000, more than a 32-bit signed integer holds, so sizes must not be computed in that
  // type.
  const std::vector<std::function<void(HostFilterRecord*)>> bad = {
      [](HostFilterRecord* fr) { fr->inputRate = 98304; },                       // 1.5
      [](HostFilterRecord* fr) { fr->inputRate = 0; },
      [](HostFilterRecord* fr) { fr->inHiPlane = 3; },                           // no transparency plane
      [](HostFilterRecord* fr) { fr->inLoPlane = 2, fr->inHiPlane = 1; },
      [](HostFilterRecord* fr) { fr->inputPadding = 300; },
      [](HostFilterRecord* fr) { fr->inRect = {0, 0, 0, 0}, fr->outRect = {0, 0, 9, 8}; },  // outside the filter area
      [](HostFilterRecord* fr) { fr->inRect = {0, 0, 0, 0}, fr->outRect = {0, 0, 2, 2}, fr->outHiPlane = 5; },
      [](HostFilterRecord* fr) { fr->inRect = {-2000000000, 0, 2000000000, 2000000000}; },
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    RequestInStart(
        [&](HostFilterRecord* fr) {
          // This base request is valid by itself: a document without transparency has the planes 0
          // to 2.
          fr->inRect = HostRect32{0, 0, 4, 4};
          fr->inLoPlane = 0;
          fr->inHiPlane = 2;
          fr->inputRate = HOST_FIXED_ONE;
          fr->inputPadding = 0;
          bad[i](fr);
        },
        [&](HostFilterRecord* fr, int16_t r) {
          // Only the failure is checked, not which code it has; both data pointers must be null
          // afterwards.
          EXPECT_NE(r, 0) << "case " << i;
          EXPECT_EQ(fr->inData, nullptr);
          EXPECT_EQ(fr->outData, nullptr);
        });
  }
}

// The buffer holds only the requested planes, so its plane p is document plane p + 1 here. A row
// is 3 pixels of 3 planes of 2 bytes, 18 bytes.
TEST_F(FilterRunTest, PlanesAreInterleavedWithTransparencyLast) {
  Open(ColorMode::RGB, 16, 5, 4, true);
  RequestInStart(
      [](HostFilterRecord* fr) {
        fr->inRect = HostRect32{1, 1, 4, 3};
        fr->inLoPlane = 1;
        fr->inHiPlane = 3;  // green, blue, transparency
      },
      [](HostFilterRecord* fr, int16_t r) {
        ASSERT_EQ(r, 0);
        EXPECT_EQ(fr->inRowBytes, 3 * 3 * 2);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 3; ++x)
            for (int p = 0; p < 3; ++p) EXPECT_EQ(At(fr, x, y, 3, p), Pattern(p + 1, x + 1, y + 1));
      });
}

// Reduced requests with the edge repeated, and requests large enough to be
// served on worker threads: the same samples for any number of threads.
TEST_F(FilterRunTest, ReducedAndLargeRequests) {
  Document& d = Open(ColorMode::RGB, 16, 1500, 1100, true);
  std::vector<uint8_t> sel(1500 * 1100);
  // The values wrap at 256, so some pixels have selection 0, but every side of the image touches a
  // selected pixel. The filter rectangle is therefore the whole image, which the full-size output
  // request further down depends on.
  for (size_t i = 0; i < sel.size(); ++i) sel[i] = static_cast<uint8_t>(i * 7);
  d.setSelection(sel);
  // A copy, because the last part of the test changes the layer and compares it with these
  // samples.
  const Layer original = d.layer(0);
  for (int threads : {1, 5}) {
    WorkerThreadCount count(threads);
    // The whole image and two pixels around it, all four planes
    // interleaved (13 MB), and the selection with it.
    RequestInStart(
        [](HostFilterRecord* fr) {
          fr->inRect = HostRect32{-2, -2, 1502, 1102};
          fr->inLoPlane = 0;
          fr->inHiPlane = 3;
          fr->inputPadding = kHostPaddingEdge;
          fr->maskRect = fr->inRect;
          fr->maskPadding = kHostPaddingEdge;
        },
        [&](HostFilterRecord* fr, int16_t r) {
          ASSERT_EQ(r, 0);
          for (int y = 0; y < 1104; y += 7)
            for (int x = 0; x < 1504; ++x) {
              const int dx = std::clamp(x - 2, 0, 1499), dy = std::clamp(y - 2, 0, 1099);
              for (int p = 0; p < 4; ++p) ASSERT_EQ(At(fr, x, y, 4, p), original.sample(p, dx, dy)) << x << "," << y;
              ASSERT_EQ(static_cast<const uint8_t*>(fr->maskData)[y * fr->maskRowBytes + x], sel[dy * 1500 + dx]);
            }
        });
    // A third of the image around its corner, the edge repeated.
    RequestInStart(
        [](HostFilterRecord* fr) {
          fr->inRect = HostRect32{-1, -1, 501, 368};
          // One plane gives a buffer with a single sample per pixel, so the check reads it with
          // the default n and p although it is document plane 1.
          fr->inLoPlane = fr->inHiPlane = 1;
          fr->inputRate = 3 * HOST_FIXED_ONE;
          fr->inputPadding = kHostPaddingEdge;
        },
        [&](HostFilterRecord* fr, int16_t r) {
          ASSERT_EQ(r, 0);
          for (int y = 0; y < 369; ++y)
            for (int x = 0; x < 502; ++x) {
              // Buffer column 0 is reduced column -1, image column -2, and takes column 0. Buffer
              // column 501 maps to 1501 and takes column 1499.
              const int dx = std::clamp((x - 1) * 3 + 1, 0, 1499), dy = std::clamp((y - 1) * 3 + 1, 0, 1099);
              ASSERT_EQ(At(fr, x, y), original.sample(1, dx, dy)) << x << "," << y;
            }
        });
  }
  // Writing three planes of the whole image back (10 MB), values beyond the
  // 16-bit range limited, on worker threads.
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    // Planes 1 to 3 are requested, so plane 0 has to come through untouched.
    fr->outRect = HostRect32{0, 0, 1500, 1100};
    fr->outLoPlane = 1;
    fr->outHiPlane = 3;
    ASSERT_EQ(fr->advanceState(), 0);
    for (int y = 0; y < 1100; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(fr->outData) + y * fr->outRowBytes);
      // The buffer arrives filled with the layer's samples, so this reads original values. The
      // cast keeps 16 bits: 10000 becomes 40000, which the host limits to 32768, while 32768
      // becomes 85536 and wraps to 20000. The expected value below repeats both steps in that
      // order.
      for (int i = 0; i < 3 * 1500; ++i) row[i] = static_cast<uint16_t>(row[i] * 2 + 20000);
    }
    // Asking again with an empty rectangle makes the host write the previous buffer back and
    // leaves nothing pending for Continue.
    fr->outRect = HostRect32{0, 0, 0, 0};
    ASSERT_EQ(fr->advanceState(), 0);
  };
  Run();
  for (int y = 0; y < 1100; y += 3)
    for (int x = 0; x < 1500; ++x) {
      ASSERT_EQ(d.layer(0).sample(0, x, y), original.sample(0, x, y));
      // The formula holds for pixels with selection 0 too: the write-back stores what the plug-in
      // left in the buffer and does not blend by the selection.
      for (int p = 1; p < 4; ++p)
        ASSERT_EQ(d.layer(0).sample(p, x, y), std::min<uint32_t>(32768, (original.sample(p, x, y) * 2 + 20000) & 0xFFFF));
    }
}

TEST_F(FilterRunTest, OutputIsPrefilledAndWrittenBack) {
  Document& d = Open(ColorMode::RGB, 16, 6, 6, false);
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel == kFilterSelectorStart) {
      fr->outRect = HostRect32{1, 2, 3, 4};
      fr->outLoPlane = 0;
      fr->outHiPlane = 1;
      ASSERT_EQ(fr->advanceState(), 0);
      // Two planes are interleaved, so out[0] and out[1] are planes 0 and 1 of the pixel (1,2).
      auto* out = static_cast<uint16_t*>(fr->outData);
      EXPECT_EQ(out[0], Pattern(0, 1, 2));
      EXPECT_EQ(out[1], Pattern(1, 1, 2));
      out[0] = 32768;
      out[1] = 40000;  // beyond the 16-bit range: stored as 32768
      // Left in place: the host writes it back when Start returns, then
      // calls Continue because outRect is still set.
    } else if (sel == kFilterSelectorContinue) {
      // Emptying the rectangle ends the Continue calls, so the sequence below has a single 4.
      fr->outRect = HostRect32{0, 0, 0, 0};
    }
  };
  Run();
  EXPECT_EQ(gSelectors, (std::vector<int16_t>{1, 2, 3, 4, 5}));
  const Layer& l = d.layer(0);
  EXPECT_EQ(l.sample(0, 1, 2), 32768u);
  EXPECT_EQ(l.sample(1, 1, 2), 32768u);
  // Plane 2 was not requested. The pixel (2,3) in the next check was, but the plug-in did not
  // touch it, and it survives because the buffer was filled beforehand.
  EXPECT_EQ(l.sample(2, 1, 2), Pattern(2, 1, 2));
  EXPECT_EQ(l.sample(0, 2, 3), Pattern(0, 2, 3));
}

TEST_F(FilterRunTest, CancelIsDeliveredThroughAdvanceState) {
  Open(ColorMode::Grey, 8, 4, 4, false);
  // The request to cancel is already set when the run begins, so abortProc reports it and the
  // first advanceState fails with it.
  session.cancelRequested() = true;
  int16_t seen = 0;
  gScript = [&](int16_t sel, HostFilterRecord* fr, int16_t* r) {
    if (sel != kFilterSelectorStart) return;
    EXPECT_EQ(fr->abortProc(), 1);
    fr->inRect = HostRect32{0, 0, 2, 2};
    seen = fr->advanceState();
    *r = 0;  // even a plug-in that ignores it ends cancelled
  };
  EXPECT_EQ(Run().result, kHostErrUserCancelled);
  EXPECT_EQ(seen, kHostErrUserCancelled);
}

TEST_F(FilterRunTest, FailedRunCanRestoreTheLayer) {
  Document& d = Open(ColorMode::Grey, 8, 4, 4, false);
  Layer before = d.layer(0);
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t* r) {
    if (sel != kFilterSelectorStart) return;
    fr->outRect = HostRect32{0, 0, 4, 4};
    fr->advanceState();
    // 4 x 4 pixels of one 8-bit plane are 16 bytes.
    std::fill_n(static_cast<uint8_t*>(fr->outData), 16, 0);
    fr->outRect = HostRect32{0, 0, 0, 0};
    fr->advanceState();  // written back
    *r = -5;
  };
  // The zeros had already reached the layer before the plug-in failed, so the run with true as its
  // second argument has to put the old samples back.
  EXPECT_EQ(Run(nullptr, true).result, -5);
  EXPECT_TRUE(d.layer(0).samePixels(before));
}

struct RuleCase {
  // It also becomes part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::function<void(HostFilterRecord*)> breakRule;
  // A part of the expected failure text, not the whole of it.
  const char* message;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class InterfaceRules : public FilterRunTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(InterfaceRules, BreachesStopTheRun) {
  Open(ColorMode::RGB, 8, 4, 4, false);
  // GetParam is a static member, so the script needs no capture to reach the current case.
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel == kFilterSelectorStart) GetParam().breakRule(fr);
  };
  try {
    Run();
    FAIL() << "no failure";
  } catch (const HostFailure& f) {
    // A breach surfaces as a HostFailure thrown out of Run, not as a result code in its return
    // value.
    EXPECT_EQ(f.code(), kExitPluginContract);
    EXPECT_NE(std::string(f.what()).find(GetParam().message), std::string::npos) << f.what();
  }
  // The next call starts with a clean ledger.
  gScript = nullptr;
  EXPECT_EQ(Run().result, 0);
}

// Takes the suite address the rules below acquire. Its value is not used; those cases are about
// acquires and releases that do not balance.
const void* gSuite = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Rules, InterfaceRules,
    ::testing::Values(
        RuleCase{"Unreleased",
                 [](HostFilterRecord* fr) { fr->basicSuite->AcquireSuite(kHostPluginsSuiteName, 4, &gSuite); },
                 "still holding the suite(s) \"Plug-ins Suite\" v4"},
        RuleCase{"ReleasedTwice",
                 [](HostFilterRecord* fr) {
                   // One acquire against two releases: the first release is in order, the second
                   // is the breach.
                   fr->basicSuite->AcquireSuite(kHostPluginsSuiteName, 4, &gSuite);
                   fr->basicSuite->ReleaseSuite(kHostPluginsSuiteName, 4);
                   fr->basicSuite->ReleaseSuite(kHostPluginsSuiteName, 4);
                 },
                 "more often than it acquired it"},
        RuleCase{"Thrown", [](HostFilterRecord*) { throw 42; }, "exception"},
        RuleCase{"WorkerThread",
                 [](HostFilterRecord* fr) { std::thread([fr] { fr->advanceState(); }).join(); },
                 "thread other than the host's main thread"},
        RuleCase{"UnservableLeftover",
                 [](HostFilterRecord* fr) {
                   // The rectangle is set without calling advanceState, so the host meets the
                   // request only after Start has returned.
                   fr->inRect = HostRect32{0, 0, 2, 2};
                   fr->inputRate = 3;  // not a whole number: the host cannot serve it before Continue
                 },
                 "left a request the host cannot serve"}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST_F(FilterRunTest, SuitesByNameAndVersion) {
  Open(ColorMode::RGB, 8, 2, 2, false);
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    const HostBasicSuite* b = fr->basicSuite;
    const struct {
      const char* name;
      int32_t version;
      bool provided;
    } cases[] = {{kHostPropertySuiteName, 1, true},        {kHostPluginsSuiteName, 4, true},
                 {kHostColorSpaceSuiteName, 1, true},      {kHostActionDescriptorSuiteName, 2, true},
                 {kHostActionReferenceSuiteName, 2, true}, {kHostActionControlSuiteName, 2, true},
                 {kHostColorSpaceSuiteName, 2, false},     {"Unknown Suite", 1, false}};
    for (const auto& c : cases) {
      // Starts as a non-null address, so the null check for unknown suites proves that
      // AcquireSuite cleared it.
      const void* s = &s;
      HostStatus st = b->AcquireSuite(c.name, c.version, &s);
      EXPECT_EQ(st == 0, c.provided) << c.name;
      EXPECT_EQ(s != nullptr, c.provided) << c.name;
      if (st == 0) {
        // A suite still held at the end would stop the run as a breach, so each one acquired is
        // given back.
        EXPECT_EQ(b->ReleaseSuite(c.name, c.version), 0);
      }
      if (!c.provided) {
        EXPECT_EQ(st, kHostErrUnknownSuite);
      }
    }
    EXPECT_EQ(b->AcquireSuite(nullptr, 1, nullptr), kHostErrParam);
  };
  Run();
}

TEST_F(FilterRunTest, PropertiesAndThePluginsBundle) {
  Open(ColorMode::RGB, 8, 2, 2, false);
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    const HostPropertySuite* p = fr->propertyProcs;
    // Starts at -1, so the 0 expected below must have been written by the call.
    intptr_t v = -1;
    EXPECT_EQ(p->getPropertyProc(kHostPropertySignature, kHostPropertyHighResolution, 0, &v, nullptr), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(p->setPropertyProc(kHostPropertySignature, kHostPropertyWatchSuspension, 0, 1, nullptr), 0);
    EXPECT_EQ(p->getPropertyProc(kHostPropertySignature, kHostPropertyWatchSuspension, 0, &v, nullptr), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(p->getPropertyProc(kHostPropertySignature, HOST_FOURCC('n', 'o', 'n', 'e'), 0, &v, nullptr),
              kHostErrUnknownProperty);
    // This property can be read but not set, and setting it gives the same error as a key that
    // does not exist.
    EXPECT_EQ(p->setPropertyProc(kHostPropertySignature, kHostPropertyHighResolution, 0, 1, nullptr),
              kHostErrUnknownProperty);
    const HostPluginsSuite* plugins;
    ASSERT_EQ(fr->basicSuite->AcquireSuite(kHostPluginsSuiteName, 4, reinterpret_cast<const void**>(&plugins)), 0);
    HostFileSpec spec;
    EXPECT_EQ(plugins->GetPluginFileSpecification(fr->plugInRef, &spec), 0);
    EXPECT_STREQ(spec.path, "/nowhere/Scripted.plugin");
    // Any address other than the run's own plug-in reference will do here; it has to be refused.
    EXPECT_EQ(plugins->GetPluginFileSpecification(reinterpret_cast<HostPluginRef>(&spec), &spec), kHostErrParam);
    fr->basicSuite->ReleaseSuite(kHostPluginsSuiteName, 4);
  };
  Run();
}

// The plug-in turns the handle it was given into a descriptor, adds a key, and leaves a new handle
// in its place, which the host reads back as the recorded settings.
TEST_F(FilterRunTest, DescriptorGoesInAndComesBack) {
  Open(ColorMode::RGB, 8, 2, 2, false);
  Descriptor in;
  in.put('abcd', int32_t{5});
  gScript = [](int16_t sel, HostFilterRecord* fr, int16_t*) {
    if (sel != kFilterSelectorStart) return;
    const HostActionDescriptorSuite* ds;
    ASSERT_EQ(fr->basicSuite->AcquireSuite(kHostActionDescriptorSuiteName, 2, reinterpret_cast<const void**>(&ds)), 0);
    HostActionDescriptor d;
    ASSERT_EQ(ds->HandleToDescriptor(fr->descriptorParameters->descriptor, &d), 0);
    int32_t v = 0;
    EXPECT_EQ(ds->GetInteger(d, 'abcd', &v), 0);
    EXPECT_EQ(v, 5);
    // The length is explicit, so the string's closing zero is not stored.
    ds->PutData(d, 'pdRw', 3, "xyz");
    HostHandle h;
    ASSERT_EQ(ds->AsHandle(d, &h), 0);
    ds->Free(d);
    // Replacing the handle makes the plug-in responsible for the old one. The new one passes to
    // the host, and the count of zero handles at the end shows that both were released.
    fr->handleProcs->disposeProc(fr->descriptorParameters->descriptor);
    fr->descriptorParameters->descriptor = h;
    fr->basicSuite->ReleaseSuite(kHostActionDescriptorSuiteName, 2);
  };
  FilterRunResult r = Run(&in);
  ASSERT_TRUE(r.recorded);
  ASSERT_NE(r.recorded->get<RawData>('pdRw'), nullptr);
  EXPECT_EQ(r.recorded->get<RawData>('pdRw')->bytes, (std::vector<uint8_t>{'x', 'y', 'z'}));
  // The key from the input is still there because the plug-in added to the descriptor it received
  // instead of starting a new one.
  EXPECT_EQ(*r.recorded->get<int32_t>('abcd'), 5);
  EXPECT_EQ(session.handles().size(), 0u);  // every handle of the run is gone
}

TEST_F(FilterRunTest, ModesAndSelectionsTheRunRefuses) {
  Open(ColorMode::Lab, 8, 2, 2, false);
  try {
    Run();
    FAIL();
  } catch (const HostFailure& f) {
    EXPECT_EQ(f.code(), kExitModeRefused);
  }
  Document& d = Open(ColorMode::RGB, 8, 2, 2, false);
  // A selection exists but no pixel in it is selected, which the run treats as bad input and not
  // as the whole image.
  d.setSelection(std::vector<uint8_t>(4, 0));
  try {
    Run();
    FAIL();
  } catch (const HostFailure& f) {
    EXPECT_EQ(f.code(), kExitInput);
  }
  // Both refusals come before the first selector, so the plug-in is not called at all.
  EXPECT_TRUE(gSelectors.empty());
}

}  // namespace
}  // namespace plughost::test
