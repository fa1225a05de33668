#include "commands/CodedFormat.h"

#include <array>
#include <cstring>

namespace commands::coded {
namespace {

// The three noise cells of a digit group take 9 x 9 x 9 = 729 equally likely
// values, and the three groups of a byte 729^3, which is below 2^32: one
// exact draw below 729^3 serves a whole unit.
constexpr std::uint32_t kGroupCombinations = kNoiseBound * kNoiseBound * kNoiseBound;
constexpr std::uint64_t kUnitCombinations = std::uint64_t{kGroupCombinations} * kGroupCombinations * kGroupCombinations;
// Random bits whose last remainder falls below this are drawn again.
constexpr std::uint32_t kRejectedBelow = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % kUnitCombinations);

// Where the digit cell lies in its group, and that of place `place` in a unit.
constexpr unsigned kDigitOffset = DigitCell(0) * kCellBytes;
constexpr unsigned DigitCellOffset(unsigned place) { return DigitCell(place) * kCellBytes; }
using GroupImage = std::array<std::uint8_t, kGroupBytes>;

// The stored form of a digit group, digit cell still 0, for every
// combination of its noise cells.
constexpr std::array<GroupImage, kGroupCombinations> kNoiseImages = [] {
    std::array<GroupImage, kGroupCombinations> images{};
    for (std::uint32_t draw = 0; draw < kGroupCombinations; ++draw) {
        images[draw][0] = static_cast<std::uint8_t>(draw % kNoiseBound);
        images[draw][kCellBytes] = static_cast<std::uint8_t>(draw / kNoiseBound % kNoiseBound);
        images[draw][2 * kCellBytes] = static_cast<std::uint8_t>(draw / (kNoiseBound * kNoiseBound));
    }
    return images;
}();

// The digits of every byte, looked up rather than divided out.
constexpr std::array<Digits, 256> kDigitsOf = [] {
    std::array<Digits, 256> digits{};
    for (unsigned byte = 0; byte < digits.size(); ++byte) digits[byte] = SplitDigits(static_cast<std::uint8_t>(byte));
    return digits;
}();

// Writes the group of `digit` with the noise combination that the upper
// half of `product` names; returns the lower half, the remainder from
// which the next group's combination is taken.
std::uint32_t EncodeGroup(std::uint64_t product, std::uint32_t digit, std::uint8_t* group) {
    std::memcpy(group, kNoiseImages[product >> 32].data(), kGroupBytes);
    group[kDigitOffset] = static_cast<std::uint8_t>(digit);  // a digit fits the cell's low byte
    return static_cast<std::uint32_t>(product);
}

// Writes the unit of `byte` with noise taken from 32 random bits x. Read as
// the fraction x / 2^32 and multiplied out by 729 three times, x gives the
// three base-729 digits of floor(x * 729^3 / 2^32), and the last remainder
// is x * 729^3 mod 2^32. Rejecting the x whose remainder is below
// 2^32 mod 729^3 (about one in 129) leaves every draw below 729^3 exactly
// equally likely. Returns false when x is rejected; the unit must then be
// written again with fresh bits.
bool TryEncodeUnit(std::uint8_t byte, std::uint32_t bits, std::uint8_t* unit) {
    const Digits& digits = kDigitsOf[byte];
    std::uint32_t remainder = EncodeGroup(std::uint64_t{bits} * kGroupCombinations, digits.hundreds, unit);
    remainder = EncodeGroup(std::uint64_t{remainder} * kGroupCombinations, digits.tens, unit + kGroupBytes);
    remainder = EncodeGroup(std::uint64_t{remainder} * kGroupCombinations, digits.units, unit + 2 * kGroupBytes);
    return remainder >= kRejectedBelow;
}

}  // namespace

void EncodeBytes(const std::uint8_t* bytes, std::size_t count, rtl::RandomGenerator& noise, std::uint8_t* cells) {
    rtl::RandomGenerator local = noise;  // kept in registers while the block is coded
    const auto encodeUnit = [&local](std::uint8_t byte, std::uint32_t bits, std::uint8_t* unit) {
        while (!TryEncodeUnit(byte, bits, unit)) bits = static_cast<std::uint32_t>(local.Next() >> 32);
    };
    std::size_t i = 0;
    // Each half of a 64-bit output serves one unit.
    for (; i + 1 < count; i += 2) {
        const std::uint64_t bits = local.Next();
        encodeUnit(bytes[i], static_cast<std::uint32_t>(bits >> 32), cells + i * kUnitBytes);
        encodeUnit(bytes[i + 1], static_cast<std::uint32_t>(bits), cells + (i + 1) * kUnitBytes);
    }
    if (i < count) encodeUnit(bytes[i], static_cast<std::uint32_t>(local.Next() >> 32), cells + i * kUnitBytes);
    noise = local;
}

void DecodeUnits(const std::uint8_t* cells, std::size_t count, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < count; ++i, cells += kUnitBytes)
        bytes[i] = JoinDigits(LoadCell(cells + DigitCellOffset(0)), LoadCell(cells + DigitCellOffset(1)),
                              LoadCell(cells + DigitCellOffset(2)));
}

}  // namespace commands::coded
