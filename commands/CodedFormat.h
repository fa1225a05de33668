// The coded file: a count cell, then twelve cells per source byte. Each byte
// is spelled as its hundreds, tens and units digits, and every digit cell is
// preceded by three noise cells in 0..8. Cells are 32-bit, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/Random.h"

namespace commands::coded {

constexpr unsigned kCellBytes = 4;
constexpr unsigned kCellsPerByte = 12;
constexpr unsigned kUnitBytes = kCellsPerByte * kCellBytes;  // the cells of one source byte
constexpr std::uint32_t kNoiseBound = 9;
// The count cell holds 12 cells per source byte in 32 bits.
constexpr std::uint64_t kLargestSource = UINT32_MAX / kCellsPerByte;
// The failure of a longer source.
inline constexpr const char* kFileTooLarge = "File too large";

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

// Digit cells are taken as they are; values other than digits wrap in 32 bits.
constexpr std::uint8_t JoinDigits(std::uint32_t hundreds, std::uint32_t tens, std::uint32_t units) {
    return static_cast<std::uint8_t>(100u * hundreds + 10u * tens + units);
}

// Spells `count` bytes as count * kUnitBytes bytes of cells, noise drawn from `noise`.
void EncodeBytes(const std::uint8_t* bytes, std::size_t count, rtl::RandomGenerator& noise, std::uint8_t* cells);

// Rebuilds one byte from each of `count` whole units of cells.
void DecodeUnits(const std::uint8_t* cells, std::size_t count, std::uint8_t* bytes);

}  // namespace commands::coded
