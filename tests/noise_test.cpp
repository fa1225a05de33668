// The noise cells of the encode kernel: every combination of them equally
// likely and independent of the others, across the cells of a group, the
// groups of a unit and neighbouring units (which share one generator output).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "commands/CodedFormat.h"
#include "platform/rtl/Random.h"
#include "tests/support/CodedFiles.h"

namespace {

using testing_support::PrintTo;

using commands::coded::kUnitBytes;

constexpr std::size_t kCategories = 729;
constexpr std::size_t kPerCategory = 64;
constexpr std::size_t kUnits = 2 * kCategories * kPerCategory;

// Noise cell `cell` (0..2) of digit group `group` (0..2) of `unit`.
std::uint32_t Noise(const std::vector<std::uint8_t>& cells, std::size_t unit, unsigned group, unsigned cell) {
    return testing_support::CellAt(cells, unit * commands::coded::kCellsPerByte + 4 * group + cell);
}

// Three noise cells as one value in 0..728.
std::uint32_t Combined(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    return first + 9 * second + 81 * third;
}

struct Feature {
    const char* name;
    // A value in 0..728 from the even unit `unit` and the odd one after it.
    std::function<std::uint32_t(const std::vector<std::uint8_t>&, std::size_t unit)> of;
};

class NoiseIndependence : public testing::TestWithParam<Feature> {};

TEST_P(NoiseIndependence, EveryCombinationIsEquallyLikely) {
    // Bytes of every kind, so that the digits cannot steer the noise either.
    std::vector<std::uint8_t> bytes(kUnits);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    std::vector<std::uint8_t> cells(kUnits * kUnitBytes);
    rtl::RandomGenerator noise(20261216);
    commands::coded::EncodeBytes(bytes.data(), bytes.size(), noise, cells.data());

    std::array<std::size_t, kCategories> seen{};
    for (std::size_t unit = 0; unit < kUnits; unit += 2) {
        const std::uint32_t value = GetParam().of(cells, unit);
        ASSERT_LT(value, kCategories);
        ++seen[value];
    }
    // Chi-square against the uniform spread, 728 degrees of freedom: its
    // mean is 728 and its spread 38, so a sound kernel stays far below 950
    // while a skew or a dependence drives it into the thousands.
    double chiSquare = 0;
    for (const std::size_t count : seen) {
        const double difference = static_cast<double>(count) - static_cast<double>(kPerCategory);
        chiSquare += difference * difference / kPerCategory;
    }
    EXPECT_LT(chiSquare, 950);
}

// Each case reads three noise cells from a pair of neighbouring units.
using Cells = std::vector<std::uint8_t>;
INSTANTIATE_TEST_SUITE_P(
    Cells, NoiseIndependence,
    testing::Values(
        Feature{"hundredsGroup",
                [](const Cells& c, std::size_t u) { return Combined(Noise(c, u, 0, 0), Noise(c, u, 0, 1), Noise(c, u, 0, 2)); }},
        Feature{"tensGroup",
                [](const Cells& c, std::size_t u) { return Combined(Noise(c, u, 1, 0), Noise(c, u, 1, 1), Noise(c, u, 1, 2)); }},
        Feature{"unitsGroup",
                [](const Cells& c, std::size_t u) { return Combined(Noise(c, u, 2, 0), Noise(c, u, 2, 1), Noise(c, u, 2, 2)); }},
        Feature{"firstCellsOfTheThreeGroups",
                [](const Cells& c, std::size_t u) { return Combined(Noise(c, u, 0, 0), Noise(c, u, 1, 0), Noise(c, u, 2, 0)); }},
        Feature{"lastCellsOfTheThreeGroups",
                [](const Cells& c, std::size_t u) { return Combined(Noise(c, u, 0, 2), Noise(c, u, 1, 2), Noise(c, u, 2, 2)); }},
        Feature{"neighbouringUnits",
                [](const Cells& c, std::size_t u) { return Combined(Noise(c, u, 2, 2), Noise(c, u + 1, 0, 0), Noise(c, u + 1, 2, 2)); }}),
    [](const testing::TestParamInfo<Feature>& info) { return std::string(info.param.name); });

}  // namespace
