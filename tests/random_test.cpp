#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/rtl/Random.h"

namespace {

// Draws below `bound` stay below it and, for a small bound, reach every
// value; a large bound takes the rejection path of the draw.
class BoundedDraw : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BoundedDraw, StaysBelowItsBoundAndReachesEveryValueOfASmallOne) {
    const std::uint32_t bound = GetParam();
    rtl::RandomGenerator generator(42);
    std::vector<int> seen(std::min<std::uint32_t>(bound, 16));
    for (int i = 0; i < 20'000; ++i) {
        const std::uint32_t draw = generator.Below(bound);
        ASSERT_LT(draw, bound);
        if (draw < seen.size()) ++seen[draw];
    }
    if (bound > seen.size()) return;
    for (std::uint32_t value = 0; value < bound; ++value) EXPECT_GT(seen[value], 0) << value;
}

INSTANTIATE_TEST_SUITE_P(Bounds, BoundedDraw, ::testing::Values(1u, 2u, 9u, 729u, 0x80000001u, 0xFFFFFFFFu));

TEST(RandomGenerator, TheSameSeedGivesTheSameSequence) {
    rtl::RandomGenerator first(7), second(7), other(8);
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t value = first.Next();
        EXPECT_EQ(value, second.Next());
        EXPECT_NE(value, other.Next());
    }
}

}  // namespace
