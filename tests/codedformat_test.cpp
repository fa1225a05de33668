/*
 * Encrypts sources through the command frame and checks the coded layout: a count cell of 12 per
 * source byte, then twelve 4-byte cells per byte, whose fourth, eighth and twelfth cells spell the
 * byte in decimal and whose other cells are noise in 0..8. The tests cover single bytes, every
 * byte value and an empty source. They also check that two codings of one source differ only in
 * noise, and that the noise values are spread evenly.
 */
#include <gtest/gtest.h>

#include <array>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "platform/rtl/Random.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

// Cell 0 is the count; from cell 4 on, every fourth cell (4, 8, 12, 16, ...) is a digit, so cell
// 16 is the hundreds digit of the second byte.
bool IsDigitCell(std::size_t index) { return index > 0 && index % 4 == 0; }

// The coded file that the encrypt command writes for `source`.
Bytes EncryptThroughFrame(const TempDir& dir, const Bytes& source) {
    // Reuses the name "source" in `dir`, so repeated calls overwrite the same source and coded
    // files; exactly one information message must be shown.
    const std::string path = dir.File("source");
    WriteBytes(path, source);
    ScriptedWindow window;
    window.WillChoose(path);
    commands::RunCommand(commands::EncryptCommand(), rtl::SystemFileSystem(), window);
    EXPECT_EQ(window.shown.size(), 1u);
    for (const ShownText& shown : window.shown)
        EXPECT_EQ(shown.kind, commands::MessageKind::Information) << shown.text;
    return ReadBytes(path + "_coded");
}

// Checks count, length, digit cells and the range of every noise cell.
void ExpectCodedLayout(const Bytes& coded, const Bytes& source) {
    // Asserted first so that the cell reads below stay inside the buffer. For byte 65 at j = 0,
    // cells 4, 8 and 12 must hold 0, 6 and 5.
    ASSERT_EQ(coded.size(), commands::coded::CodedLength(source.size()));
    EXPECT_EQ(CellAt(coded, 0), 12 * source.size());
    for (std::size_t j = 0; j < source.size(); ++j) {
        const unsigned byte = source[j];
        EXPECT_EQ(CellAt(coded, 12 * j + 4), byte / 100) << "byte " << j;
        EXPECT_EQ(CellAt(coded, 12 * j + 8), byte % 100 / 10) << "byte " << j;
        EXPECT_EQ(CellAt(coded, 12 * j + 12), byte % 10) << "byte " << j;
    }
    for (std::size_t i = 1; i < coded.size() / 4; ++i) {
        if (!IsDigitCell(i)) {
            ASSERT_LE(CellAt(coded, i), 8u) << "noise cell " << i;
        }
    }
}

struct SpellingCase {
    std::uint8_t byte;
    std::array<std::uint32_t, 3> digits;
};

// Lets a failing row be named by its byte.
void PrintTo(const SpellingCase& c, std::ostream* out) { *out << "byte " << int(c.byte); }

class ByteSpelling : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(ByteSpelling, OneByteGivesCountTwelveAndItsDigitsInCellsFourEightTwelve) {
    TempDir dir;
    const Bytes coded = EncryptThroughFrame(dir, {GetParam().byte});
    // One byte gives 4 + 48 = 52 bytes: the count cell and twelve cells.
    ASSERT_EQ(coded.size(), 52u);
    EXPECT_EQ(CellAt(coded, 0), 12u);
    EXPECT_EQ(CellAt(coded, 4), GetParam().digits[0]);
    EXPECT_EQ(CellAt(coded, 8), GetParam().digits[1]);
    EXPECT_EQ(CellAt(coded, 12), GetParam().digits[2]);
    for (std::size_t noise : {1, 2, 3, 5, 6, 7, 9, 10, 11}) EXPECT_LE(CellAt(coded, noise), 8u) << "cell " << noise;
}

INSTANTIATE_TEST_SUITE_P(Values, ByteSpelling,
                         ::testing::Values(SpellingCase{65, {0, 6, 5}}, SpellingCase{255, {2, 5, 5}},
                                           SpellingCase{0, {0, 0, 0}}, SpellingCase{100, {1, 0, 0}},
                                           SpellingCase{9, {0, 0, 9}}, SpellingCase{199, {1, 9, 9}}));

TEST(CodedFormat, AnEmptySourceGivesOnlyACountCellOfZero) {
    TempDir dir;
    EXPECT_EQ(EncryptThroughFrame(dir, {}), (Bytes{0, 0, 0, 0}));
}

TEST(CodedFormat, EveryByteValueIsSpelledInPlaceBehindNoise) {
    TempDir dir;
    Bytes source;
    // Every value from 255 down to 0, then 5000 seeded random bytes.
    for (int value = 255; value >= 0; --value) source.push_back(static_cast<std::uint8_t>(value));
    const Bytes random = RandomBytes(5000, 11);
    source.insert(source.end(), random.begin(), random.end());
    ExpectCodedLayout(EncryptThroughFrame(dir, source), source);
}

TEST(CodedFormat, TwoCodingsOfOneSourceDifferOnlyInNoise) {
    TempDir dir;
    const Bytes source = RandomBytes(4096, 21);
    const Bytes first = EncryptThroughFrame(dir, source);
    // Each encrypt seeds from the clock in milliseconds; let the clock move on
    // so that the second coding is not seeded alike.
    const std::uint64_t firstSeed = rtl::GlobalRandom().SeedValue();
    do rtl::Randomize();
    while (rtl::GlobalRandom().SeedValue() == firstSeed);
    const Bytes second = EncryptThroughFrame(dir, source);
    // Confirms that the second encrypt reseeded away from the first seed, so the comparison below
    // sees two different draws.
    ASSERT_NE(rtl::GlobalRandom().SeedValue(), firstSeed);

    ExpectCodedLayout(first, source);
    ExpectCodedLayout(second, source);
    std::size_t differingNoise = 0;
    for (std::size_t i = 0; i < first.size() / 4; ++i) {
        // The count and the digits depend only on the source, so they must match; only noise cells
        // may differ.
        if (IsDigitCell(i) || i == 0)
            EXPECT_EQ(CellAt(first, i), CellAt(second, i)) << "cell " << i;
        else
            differingNoise += CellAt(first, i) != CellAt(second, i);
    }
    // Independent draws differ eight times in nine.
    const std::size_t noiseCells = 9 * source.size();
    // For 4096 bytes there are 36,864 noise cells, of which about 32,768 are expected to differ;
    // at least 16,384 are required.
    EXPECT_GT(differingNoise, noiseCells * 8 / 9 / 2);
}

TEST(CodedFormat, NoiseCoversZeroToEightEvenlyAndNeverNine) {
    TempDir dir;
    const std::size_t sourceBytes = 10'000;
    // With an all-zero source every digit is 0, so only the noise varies; 10,000 bytes give 90,000
    // noise cells.
    const Bytes coded = EncryptThroughFrame(dir, Bytes(sourceBytes, 0));
    std::array<std::size_t, 9> seen{};
    for (std::size_t i = 1; i < coded.size() / 4; ++i) {
        if (IsDigitCell(i)) continue;
        const std::uint32_t noise = CellAt(coded, i);
        // A 9 fails at once here instead of indexing past `seen`.
        ASSERT_LT(noise, 9u) << "cell " << i;
        ++seen[noise];
    }
    // Nine noise cells per byte, each value one time in nine: every value is
    // expected 10,000 times with a spread of about 100, so only a broken draw
    // strays by half.
    const std::size_t expected = sourceBytes;
    for (std::uint32_t value = 0; value < 9; ++value) {
        EXPECT_GT(seen[value], expected / 2) << "noise value " << value;
        EXPECT_LT(seen[value], expected * 3 / 2) << "noise value " << value;
    }
}

}  // namespace
