#include <gtest/gtest.h>

#include <vector>

#include "engine/MathEx.h"

TARVELLO_USING_NS

namespace {

struct SortCase {
  std::vector<int> keys;
  std::vector<int> expected;
};

class QuicksortWTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(QuicksortWTest, SortsDescendingAndKeepsCompanionsAligned) {
  std::vector<int> keys = GetParam().keys;
  // Companions encode the original key so alignment can be checked.
  std::vector<int> first(keys.size());
  std::vector<int> second(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    first[i] = keys[i] * 10;
    second[i] = -keys[i];
  }
  MathEx::QuicksortW(keys.data(), first.data(), second.data(), 0,
                     static_cast<int>(keys.size()) - 1);
  EXPECT_EQ(keys, GetParam().expected);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(first[i], keys[i] * 10);
    EXPECT_EQ(second[i], -keys[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuicksortWTest,
    ::testing::Values(SortCase{{1, 3, 2}, {3, 2, 1}}, SortCase{{7}, {7}}, SortCase{{}, {}},
                      SortCase{{4, 4, 4, 4}, {4, 4, 4, 4}},
                      SortCase{{5, -1, 9, 0, 9, 3, -7, 2}, {9, 9, 5, 3, 2, 0, -1, -7}}));

TEST(QuicksortW, SubrangeLeavesTheRestUntouched) {
  int keys[] = {1, 2, 3, 4, 5};
  int a[] = {0, 1, 2, 3, 4};
  int b[] = {0, 1, 2, 3, 4};
  MathEx::QuicksortW(keys, a, b, 1, 3);
  EXPECT_EQ(keys[0], 1);
  EXPECT_EQ(keys[1], 4);
  EXPECT_EQ(keys[2], 3);
  EXPECT_EQ(keys[3], 2);
  EXPECT_EQ(keys[4], 5);
  EXPECT_EQ(a[1], 3);
  EXPECT_EQ(b[3], 1);
  // from >= to does nothing.
  MathEx::QuicksortW(keys, a, b, 3, 1);
  EXPECT_EQ(keys[1], 4);
}

TEST(MathExCeil, RoundsUpTowardPositiveInfinity) {
  const struct {
    double x;
    int expected;
  } cases[] = {{2.5, 3}, {-2.5, -2}, {3.0, 3}, {-0.5, 0}, {0.0, 0}, {392.0, 392}, {392.5, 393}};
  for (const auto& c : cases) EXPECT_EQ(MathEx::Ceil(c.x), c.expected) << c.x;
}

TEST(CIntArrayEx, StartsEmptyAndGrowsInSteps) {
  CIntArrayEx array;
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 0);
  EXPECT_EQ(array.GetGrowthStep(), 1000);
  for (int i = 0; i < 1001; ++i) array.Add(i);
  EXPECT_EQ(array.GetCount(), 1001);
  EXPECT_EQ(array.GetCapacity(), 2000);
  EXPECT_EQ(array.Get(1000), 1000);
  EXPECT_EQ(array.Get(1001), 0);
  EXPECT_EQ(array.Get(-1), 0);
}

}  // namespace
