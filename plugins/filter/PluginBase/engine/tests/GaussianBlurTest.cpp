#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/GaussianBlur.h"

TARVELLO_USING_NS

namespace {

using GenericBlur = TGaussianBlur<CGaussianBlurGenericHandler>;
using TransparencyBlur = TGaussianBlur<CBlurWithTransparencyHandler>;

std::vector<int> Flat(int w, int h, int v) { return std::vector<int>(static_cast<size_t>(w) * h, v); }

// Flat planes come back slightly changed by the recursive path (it is not
// normalised and starts from rest a few samples outside the plane).
struct FlatCase {
  float sigma;
  int index;  // sample looked at in a 64 x 64 plane of 5000
  int expected;
};

class RecursiveFlatTest : public ::testing::TestWithParam<FlatCase> {};

TEST_P(RecursiveFlatTest, MatchesReferenceValues) {
  const FlatCase c = GetParam();
  std::vector<int> plane = Flat(64, 64, 5000);
  GenericBlur blur;
  blur.Init(c.sigma);
  blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 64, 64);
  EXPECT_EQ(plane[c.index], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecursiveFlatTest,
                         ::testing::Values(FlatCase{2.0f, 32 * 64 + 32, 5002},
                                           FlatCase{2.0f, 0, 5002}, FlatCase{5.0f, 0, 4845},
                                           FlatCase{5.0f, 32 * 64 + 32, 5002},
                                           FlatCase{20.0f, 0, 4833}));

TEST(GaussianBlurInit, KernelIsTheSampledGaussianOfVarianceSigma) {
  GenericBlur blur;
  blur.Init(1.5f);
  // sigma acts as the variance: the exponent divides by 2 sigma, and the
  // base is 2.7183; trunc(sigma) + 4 entries past the centre are filled.
  EXPECT_NEAR(blur.GetKernel()[0], 0.15915963711602737 / 1.5, 1e-12);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(blur.GetKernel()[i] / blur.GetKernel()[0], std::pow(2.7183, -(i * i) / 3.0), 1e-12) << i;
  }
  EXPECT_EQ(blur.GetKernel()[6], 0.0);
  EXPECT_EQ(blur.GetCausalNumerator()[4], 0.0);
  EXPECT_EQ(blur.GetAnticausalNumerator()[0], 0.0);
  EXPECT_EQ(blur.GetCausalDenominator()[0], 0.0);
}

TEST(GaussianBlurPath, SigmaTwoIsRecursiveAndJustBelowIsDirect) {
  // A step plane: the direct path is an exact weighted mean, the recursive
  // path is not, so the two give different values near the step.
  auto run = [](float sigma, bool fast) {
    std::vector<int> plane(32 * 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 32; ++x) plane[y * 32 + x] = x < 16 ? 1000 : 9000;
    }
    GenericBlur blur;
    blur.SetFastBlurEnabled(fast);
    blur.Init(sigma);
    blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 32, 8);
    return plane;
  };
  EXPECT_EQ(run(1.99f, true), run(1.99f, false));
  EXPECT_NE(run(2.0f, true), run(2.0f, false));
  // With fast blur off every sigma takes the direct path: the flat parts of
  // the step stay exactly flat far from it.
  const std::vector<int> direct = run(2.0f, false);
  EXPECT_EQ(direct[4 * 32 + 0], 1000);
  EXPECT_EQ(direct[4 * 32 + 31], 9000);
}

TEST(GaussianBlurDirect, SmallSigmaUsesOneTapAndRoundsHalfUp) {
  // sigma 0.5: T = 1 tap per side; weights k0, k1, k1.
  std::vector<int> plane = {0, 0, 100, 0, 0};
  GenericBlur blur;
  blur.Init(0.5f);
  blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 5, 1);
  const double k0 = blur.GetKernel()[0];
  const double k1 = blur.GetKernel()[1];
  const double e = k0 + 2 * k1;
  EXPECT_EQ(plane[2], GenericBlur::RoundHalfUp(100 * k0 / e));
  EXPECT_EQ(plane[1], GenericBlur::RoundHalfUp(100 * k1 / e));
  EXPECT_EQ(plane[0], 0);
}

TEST(GaussianBlurDirect, WidthOneKeepsEveryRowAndBlursTheColumn) {
  std::vector<int> plane = {10, 10, 10, 10, 10};
  GenericBlur blur;
  blur.Init(1.0f);
  blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 1, 5);
  for (int v : plane) EXPECT_EQ(v, 10);
}

TEST(GaussianBlurTransparency, PartlyTransparentSampleKeepsItsValueAndDropsItsPair) {
  // Row 0 1000 1000 X 1000 1000 with X at opacity 254.
  std::vector<int> plane = {1000, 1000, 7000, 1000, 1000};
  std::vector<uint8_t> opacity = {255, 255, 254, 255, 255};
  TransparencyBlur blur;
  blur.GetHandler().SetTransBuffer(opacity.data());
  blur.GetHandler().SetBlending(255);
  blur.Init(1.0f);
  blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 5, 1);
  EXPECT_EQ(plane[2], 7000);
  // Every pair touching the transparent sample drops out on both sides, so
  // its neighbours only average opaque 1000s: (255 x 1000) >> 8.
  EXPECT_EQ(plane[1], (255 * 1000) >> 8);
  EXPECT_EQ(plane[3], (255 * 1000) >> 8);
}

TEST(GaussianBlurTransparency, NoPlaneBlursEverySample) {
  std::vector<int> withHandler = {0, 0, 900, 0, 0};
  std::vector<int> generic = withHandler;
  TransparencyBlur t;
  t.GetHandler().SetBlending(255);
  t.Init(1.0f);
  t.Blur<int, 21906, 0>(withHandler.data(), withHandler.data(), nullptr, nullptr, nullptr, 5, 1);
  GenericBlur g;
  g.Init(1.0f);
  g.Blur<int, 21906, 0>(generic.data(), generic.data(), nullptr, nullptr, nullptr, 5, 1);
  for (size_t i = 0; i < generic.size(); ++i) EXPECT_EQ(withHandler[i], (255 * generic[i]) >> 8);
}

TEST(GaussianBlurTransparency, BlendWeightsSumTo255) {
  CBlurWithTransparencyHandler h;
  h.SetBlending(96);
  EXPECT_EQ(h.OnBlend(1000, 1000), 996);
  EXPECT_EQ(h.OnBlend(-1000, -1000), -997);
  CGaussianBlurGenericHandler g;
  EXPECT_EQ(g.OnBlend(1000, 37), 37);
}

TEST(GaussianBlurRecursive, ResultsAreClampedToTheScale) {
  // Alternating extremes overshoot in the recursion; the results stay in
  // MIN..MAX.
  std::vector<int> chroma(40 * 40);
  std::vector<uint8_t> bytes(40 * 40);
  for (int i = 0; i < 40 * 40; ++i) {
    const bool hi = ((i / 40) / 4 + (i % 40) / 4) % 2 == 0;
    chroma[i] = hi ? 11196 : -11192;
    bytes[i] = hi ? 255 : 0;
  }
  GenericBlur blur;
  blur.Init(3.0f);
  blur.Blur<int, 11196, -11192>(chroma.data(), chroma.data(), nullptr, nullptr, nullptr, 40, 40);
  blur.Blur<uint8_t, 255, 0>(bytes.data(), bytes.data(), nullptr, nullptr, nullptr, 40, 40);
  for (int v : chroma) {
    EXPECT_GE(v, -11192);
    EXPECT_LE(v, 11196);
  }
}

TEST(GaussianBlurBuffers, CallerBuffersGiveTheSameResult) {
  const int w = 37;
  const int h = 23;
  std::vector<int> a(w * h);
  for (int i = 0; i < w * h; ++i) a[i] = (i * 7919) % 20000;
  std::vector<int> b = a;
  std::vector<int> temp(w * h);  // exactly w x h: addressed with stride h
  const float sigma = 4.0f;
  std::vector<double> lineA(std::max(w, h) + 16 * (4 / 2));
  std::vector<double> lineB(lineA.size());
  GenericBlur blur;
  blur.Init(sigma);
  blur.Blur<int, 21906, 0>(a.data(), a.data(), nullptr, nullptr, nullptr, w, h);
  blur.Blur<int, 21906, 0>(b.data(), b.data(), temp.data(), lineA.data(), lineB.data(), w, h);
  EXPECT_EQ(a, b);
}

// Sigma values the kernel cannot represent are refused or clamped instead
// of producing NaN kernels or writing past the kernel table.
TEST(GaussianBlurInit, InvalidSigmaIsANoOpAndHugeSigmaIsClamped) {
  for (float sigma : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    std::vector<int> plane = {0, 500, 0, 900};
    const std::vector<int> before = plane;
    GenericBlur blur;
    blur.Init(sigma);
    blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 2, 2);
    EXPECT_EQ(plane, before) << sigma;
  }
  std::vector<int> plane = Flat(16, 16, 100);
  GenericBlur blur;
  blur.SetFastBlurEnabled(false);
  blur.Init(100000.0f);
  EXPECT_EQ(blur.GetSigma(), GenericBlur::kMaxSigma);
  blur.Blur<int, 21906, 0>(plane.data(), plane.data(), nullptr, nullptr, nullptr, 16, 16);
  for (int v : plane) EXPECT_EQ(v, 100);
}

}  // namespace
