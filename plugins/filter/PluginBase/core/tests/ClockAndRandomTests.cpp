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

}  // namespace
