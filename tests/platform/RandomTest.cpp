/*
 * Checks the seeded generator against values worked out by hand, and the scripted one that gives
 * out queued answers. The seed is public and compared after the calls, because a draw must advance
 * it even when the range forces the answer to zero.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Random.h"

namespace kestrel {
namespace {

TEST(Random, FollowsTheLinearCongruenceAndTakesTheHighWord) {
  SeededRandom random(0);
  // seed 1: (1 x 100) >> 32 = 0; seed 134775814: (134775814 x 1000) >> 32 = 31.
  EXPECT_EQ(random.Random(100), 0);
  EXPECT_EQ(random.Seed, 1u);
  EXPECT_EQ(random.Random(1000), 31);
  EXPECT_EQ(random.Seed, 134775814u);

  // Wraps modulo 2^32; the answer spans the whole range.
  SeededRandom wide(0xFFFFFFFFu);
  // The step wraps in 32 bits before it is widened for scaling: the seed becomes 4160191484 and
  // the answer 2080095741.
  EXPECT_EQ(wide.Random(0x7FFFFFFF), static_cast<int32_t>((uint64_t{0xFFFFFFFFu * 134775813u + 1u} * 0x7FFFFFFFu) >> 32));
}

TEST(Random, RangesOfZeroOrLessAnswerZeroAndStillStep) {
  for (int32_t range : {0, -1, -2147483647 - 1}) {
    SeededRandom random(7);
    EXPECT_EQ(random.Random(range), 0) << range;
    EXPECT_EQ(random.Seed, 7u * 134775813u + 1u);
  }
  SeededRandom random(12345);
  for (int i = 0; i < 10000; ++i) {
    const int32_t v = random.Random(17);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 17);
  }
}

TEST(Random, ScriptedAnswersAndChecksTheRangeAsked) {
  ScriptedRandom random;
  random.Expect(10, 3);
  random.Expect(4800, 4799);
  EXPECT_EQ(random.Random(10), 3);
  EXPECT_THROW(random.Random(4799), std::logic_error);  // the script expects 4800
  // The refused call left its entry queued, so the right range still gets its answer.
  EXPECT_EQ(random.Random(4800), 4799);
  EXPECT_TRUE(random.Exhausted());
  EXPECT_THROW(random.Random(5), std::logic_error);  // nothing queued, no fallback
  // An answer must be below its range.
  EXPECT_THROW(random.Expect(3, 3), std::logic_error);

  random.Fallback = [](int32_t range) { return range - 1; };
  EXPECT_EQ(random.Random(41), 40);
  random.Fallback = [](int32_t range) { return range; };
  EXPECT_THROW(random.Random(41), std::logic_error);
  // Refused calls are logged too.
  EXPECT_EQ(random.Asked, (std::vector<int32_t>{10, 4799, 4800, 5, 41, 41}));
}

}  // namespace
}  // namespace kestrel
