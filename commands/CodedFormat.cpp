#include "commands/CodedFormat.h"

#include <array>

namespace commands::coded {
namespace {

void StoreCell(std::uint8_t* cell, std::uint32_t value) {
    cell[0] = static_cast<std::uint8_t>(value);
    cell[1] = static_cast<std::uint8_t>(value >> 8);
    cell[2] = static_cast<std::uint8_t>(value >> 16);
    cell[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t LoadCell(const std::uint8_t* cell) {
    return static_cast<std::uint32_t>(cell[0]) | static_cast<std::uint32_t>(cell[1]) << 8 |
           static_cast<std::uint32_t>(cell[2]) << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
}

// The three noise cells of a digit group are 9 x 9 x 9 = 729 equally likely
// combinations, so one exact draw below 729 serves a whole group.
constexpr std::uint32_t kNoiseCombinations = kNoiseBound * kNoiseBound * kNoiseBound;

void EncodeDigit(std::uint32_t digit, rtl::RandomGenerator& noise, std::uint8_t* group) {
    const std::uint32_t draw = noise.Below(kNoiseCombinations);
    StoreCell(group, draw % kNoiseBound);
    StoreCell(group + 4, draw / kNoiseBound % kNoiseBound);
    StoreCell(group + 8, draw / (kNoiseBound * kNoiseBound));
    StoreCell(group + 12, digit);
}

}  // namespace

void EncodeBytes(const std::uint8_t* bytes, std::size_t count, rtl::RandomGenerator& noise, std::uint8_t* cells) {
    rtl::RandomGenerator local = noise;
    for (std::size_t i = 0; i < count; ++i, cells += kUnitBytes) {
        const Digits digits = SplitDigits(bytes[i]);
        EncodeDigit(digits.hundreds, local, cells);
        EncodeDigit(digits.tens, local, cells + 16);
        EncodeDigit(digits.units, local, cells + 32);
    }
    noise = local;
}

void DecodeUnits(const std::uint8_t* cells, std::size_t count, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < count; ++i, cells += kUnitBytes)
        bytes[i] = JoinDigits(LoadCell(cells + 12), LoadCell(cells + 28), LoadCell(cells + 44));
}

}  // namespace commands::coded
