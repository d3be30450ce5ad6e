/*
 * Checks a descending integer sort that moves two companion arrays along with the keys, a round-up
 * function and an int array that grows in fixed steps. The sort tests fill the companions from the
 * key or from the starting index, so a swap that misses one of the arrays shows up as a mismatch
 * afterwards. Both bounds of the sorted range are inclusive, and a range whose start lies past its
 * end is left alone.
 */
#include <gtest/gtest.h>

#include <pthread.h>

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
  // For an empty vector the last index is -1, below the start, so there is nothing to sort.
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

// Ascending keys used to recurse once per key. The sort runs on a thread
// with a 128 KiB stack, which 12000 nested calls would overrun.
TEST(QuicksortW, AscendingRunsSortWithoutDeepRecursion) {
  struct Job {
    std::vector<int> keys, first, second;
  } job;
  const int n = 12000;
  for (int i = 0; i < n; ++i) {
    job.keys.push_back(i / 3);  // ascending, with ties
    job.first.push_back(i);
    job.second.push_back(-i);
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 131072 / 12000 is about 11 bytes per nested call, too little for even a return address and one
  // saved register.
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    MathEx::QuicksortW(j->keys.data(), j->first.data(), j->second.data(), 0, static_cast<int>(j->keys.size()) - 1);
    return nullptr;
  };
  // ASSERT leaves the test here if no thread was started, so pthread_join does not get an unset
  // handle. job lives in this stack frame, so the join has to come before the test returns.
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  for (int i = 1; i < n; ++i) ASSERT_GE(job.keys[i - 1], job.keys[i]) << i;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(job.first[i] / 3, job.keys[i]) << i;
    ASSERT_EQ(job.second[i], -job.first[i]) << i;
  }
}

TEST(QuicksortW, TiesFollowThePartitionOrder) {
  // As the first-key Hoare partition leaves them, sorting left parts first.
  int keys[] = {2, 5, 2, 7, 2};
  int a[] = {0, 1, 2, 3, 4};
  int b[] = {0, 1, 2, 3, 4};
  MathEx::QuicksortW(keys, a, b, 0, 4);
  const int expectedKeys[] = {7, 5, 2, 2, 2};
  // The three 2s end in the order 4, 0, 2 rather than 0, 2, 4: the sort is not stable, and a
  // stable one would fail here.
  const int expectedCompanions[] = {3, 1, 4, 0, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(keys[i], expectedKeys[i]) << i;
    EXPECT_EQ(a[i], expectedCompanions[i]) << i;
    EXPECT_EQ(b[i], expectedCompanions[i]) << i;
  }
}

// Truncation toward zero is right for -2.5 but not for 2.5, and whole values such as 392.0 must
// not be raised.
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
  // The first 1000 values fill one step and the 1001st adds another, hence 2000.
  EXPECT_EQ(array.GetCapacity(), 2000);
  EXPECT_EQ(array.Get(1000), 1000);
  // An index outside 0..count - 1 reads as 0, which looks the same as a stored 0.
  EXPECT_EQ(array.Get(1001), 0);
  EXPECT_EQ(array.Get(-1), 0);
}

}  // namespace
