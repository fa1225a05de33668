// Coded files for tests: building one from plain bytes, and checking one
// against the bytes it codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace testing_support {

// The value of cell `cell` of `coded`, stored least significant byte first.
std::uint32_t CellAt(const Bytes& coded, std::size_t cell);

// A valid coded file of `plain`, noise drawn from a fixed seed.
Bytes CodedFileOf(const Bytes& plain);

// Whether `coded` is a whole number of cells that begins a coding of
// `plain`: the right count cell, the digits of `plain` and noise in 0..8.
::testing::AssertionResult IsCodingPrefix(const Bytes& coded, const Bytes& plain);

// Whether `coded` is a complete coding of `plain`.
::testing::AssertionResult IsCodingOf(const Bytes& coded, const Bytes& plain);

// Whether `coded` is what a failing write leaves of a coding of `plain`:
// the count cell and whole cells, but not all of them.
::testing::AssertionResult IsCutShortCoding(const Bytes& coded, const Bytes& plain);

// Whether `decoded` is a non-empty start of `plain`, but not all of it.
::testing::AssertionResult IsCutShortCopy(const Bytes& decoded, const Bytes& plain);

}  // namespace testing_support
