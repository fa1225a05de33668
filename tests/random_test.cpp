/*
 * Checks that two generators with one seed agree for a hundred values, while another seed differs
 * at every step.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/rtl/Random.h"

namespace {

TEST(RandomGenerator, TheSameSeedGivesTheSameSequence) {
    rtl::RandomGenerator first(7), second(7), other(8);
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t value = first.Next();
        EXPECT_EQ(value, second.Next());
        EXPECT_NE(value, other.Next());
    }
}

}  // namespace
