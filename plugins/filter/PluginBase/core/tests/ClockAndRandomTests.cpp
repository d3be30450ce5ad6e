#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/Clock.h"
#include "core/RandomGenerator.h"

TARVELLO_USING_NS

namespace {

TEST(ClockTest, CountsMillisecondsSince2001) {
  const uint64_t expected = (static_cast<uint64_t>(std::time(nullptr)) - 978307200ull) * 1000;
  const uint64_t now = GetMillisecs();
  EXPECT_GE(now + 2000, expected);
  EXPECT_LE(now, expected + 2000);
}

TEST(RandomGeneratorTest, MatchesTheCLibraryForEverySeed) {
  for (unsigned int seed : {0u, 1u, 2u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    ::srandom(seed);
    CRandomGenerator generator(seed);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(generator.Next(), ::random()) << "seed " << seed << " draw " << i;
  }
  CRandomGenerator unseeded;
  EXPECT_EQ(unseeded.Next(), 1804289383);
  CRandomGenerator two(2);
  EXPECT_EQ(two.Next(), 1505335290);
}

// Numbers drawn in blocks (of any size, across the block buffer's size)
// continue the same sequence as single draws, in any mix.
TEST(RandomGeneratorTest, BlocksContinueTheSequence) {
  ::srandom(77);
  CRandomGenerator generator(77);
  std::vector<int32_t> block(10000);
  for (size_t count : {size_t{1}, size_t{3}, size_t{30}, size_t{31}, size_t{4096}, size_t{5000}, size_t{0}, size_t{10000}}) {
    generator.Generate(block.data(), count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(block[i], ::random()) << "block of " << count << ", draw " << i;
    ASSERT_EQ(generator.Next(), ::random()) << "after a block of " << count;
  }
}

// Skipping numbers leaves the generator where as many draws would: the
// next numbers are those after them, for counts across the state's size
// and far beyond.
TEST(RandomGeneratorTest, SkippingLeavesItWhereAsManyDrawsWould) {
  for (unsigned int seed : {1u, 4097u, 0xFFFFFFFFu}) {
    for (uint64_t count : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{30}, uint64_t{31},
                           uint64_t{32}, uint64_t{1000}, uint64_t{3 * 1024 * 1024 + 7}}) {
      CRandomGenerator drawn(seed);
      for (uint64_t i = 0; i < count; ++i) drawn.Next();
      CRandomGenerator skipped(seed);
      skipped.Skip(count);
      for (int i = 0; i < 40; ++i) ASSERT_EQ(skipped.Next(), drawn.Next()) << seed << " " << count << " " << i;
    }
  }
  // After some draws and blocks as well.
  CRandomGenerator drawn(5), skipped(5);
  std::vector<int32_t> block(100);
  drawn.Generate(block.data(), block.size());
  skipped.Generate(block.data(), block.size());
  for (int i = 0; i < 777; ++i) drawn.Next();
  skipped.Skip(777);
  EXPECT_EQ(skipped.Next(), drawn.Next());
}

}  // namespace
