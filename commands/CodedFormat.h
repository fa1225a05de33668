// The coded file: a count cell, then twelve cells per source byte. Each byte
// is spelled as its hundreds, tens and units digits, and every digit cell is
// preceded by three noise cells in 0..8. Cells are 32-bit, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/Random.h"

namespace commands::coded {

constexpr unsigned kCellBytes = 4;
constexpr unsigned kDigitsPerByte = 3;  // hundreds, tens, units
constexpr unsigned kCellsPerGroup = 4;  // three noise cells, then the digit cell
constexpr unsigned kCellsPerByte = kDigitsPerByte * kCellsPerGroup;
constexpr unsigned kGroupBytes = kCellsPerGroup * kCellBytes;
constexpr unsigned kUnitBytes = kCellsPerByte * kCellBytes;  // the cells of one source byte
constexpr std::uint32_t kNoiseBound = 9;
// The count cell holds 12 cells per source byte in 32 bits.
constexpr std::uint64_t kLargestSource = UINT32_MAX / kCellsPerByte;
// The failure of a longer source.
inline constexpr const char* kFileTooLarge = "File too large";

// The length of the coded file of `sourceBytes` bytes: the count cell, then
// one unit per byte.
constexpr std::uint64_t CodedLength(std::uint64_t sourceBytes) { return kCellBytes + sourceBytes * kUnitBytes; }

// The whole units that follow the count cell in a file of `length` bytes.
constexpr std::uint64_t WholeUnits(std::uint64_t length) {
    return length < kCellBytes ? 0 : (length - kCellBytes) / kUnitBytes;
}

// A digit's place, in the order the groups of a unit store them, and the
// largest digit a byte gives it.
struct DigitPlace {
    const char* name;
    std::uint32_t largest;
};
constexpr DigitPlace kDigitPlaces[kDigitsPerByte] = {{"hundreds", 2}, {"tens", 9}, {"units", 9}};

// The cell of a unit that holds the digit of place `place` (0 hundreds,
// 1 tens, 2 units): the last one of its group.
constexpr unsigned DigitCell(unsigned place) { return place * kCellsPerGroup + kCellsPerGroup - 1; }

// Whether cell `cell` of a unit holds a digit rather than noise.
constexpr bool IsDigitCell(unsigned cell) { return cell % kCellsPerGroup == kCellsPerGroup - 1; }

// The value of the cell stored at `cell`, least significant byte first.
inline std::uint32_t LoadCell(const std::uint8_t* cell) {
    return static_cast<std::uint32_t>(cell[0]) | static_cast<std::uint32_t>(cell[1]) << 8 |
           static_cast<std::uint32_t>(cell[2]) << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
}

struct Digits {
    std::uint32_t hundreds, tens, units;
};

constexpr Digits SplitDigits(std::uint8_t byte) {
    return {byte / 100u, (byte % 100u) / 10u, (byte % 100u) % 10u};
}

// The number that three digit cells spell, in 32 bits.
constexpr std::uint32_t SpelledNumber(std::uint32_t hundreds, std::uint32_t tens, std::uint32_t units) {
    return 100u * hundreds + 10u * tens + units;
}

// Digit cells are taken as they are; values other than digits wrap in 32 bits.
constexpr std::uint8_t JoinDigits(std::uint32_t hundreds, std::uint32_t tens, std::uint32_t units) {
    return static_cast<std::uint8_t>(SpelledNumber(hundreds, tens, units));
}

// Spells `count` bytes as count * kUnitBytes bytes of cells, noise drawn from `noise`.
void EncodeBytes(const std::uint8_t* bytes, std::size_t count, rtl::RandomGenerator& noise, std::uint8_t* cells);

// Rebuilds one byte from each of `count` whole units of cells.
void DecodeUnits(const std::uint8_t* cells, std::size_t count, std::uint8_t* bytes);

}  // namespace commands::coded
