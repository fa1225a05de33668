// A coded file past 4 GiB, decoded through the command frame without filling
// the disk: the file is sparse, with digit cells written only around the
// 2 GiB and 4 GiB byte offsets, where 32-bit offsets would overflow or wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31;
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
// Enough units for the coded file to end a little past 4 GiB.
constexpr std::uint64_t kUnits = k4GiB / commands::coded::kUnitBytes + 8;

// Byte offset of digit cell `k` (1..3) of unit `unit`.
std::uint64_t DigitOffset(std::uint64_t unit, unsigned k) { return 16 * (3 * unit + k); }

class SparseCodedFile {
public:
    explicit SparseCodedFile(const std::string& path) {
        CreateSparseFile(path, commands::coded::CodedLength(kUnits));
        file_.open(PathFromUtf8(path), std::ios::binary | std::ios::in | std::ios::out);
        EXPECT_TRUE(file_.is_open());
        WriteCell(0, static_cast<std::uint32_t>(commands::coded::kCellsPerByte * kUnits));
    }

    // Spells `byte` in the digit cells of `unit`; its noise cells stay 0.
    void Spell(std::uint64_t unit, std::uint8_t byte) {
        WriteCell(DigitOffset(unit, 1), byte / 100u);
        WriteCell(DigitOffset(unit, 2), byte % 100u / 10u);
        WriteCell(DigitOffset(unit, 3), byte % 10u);
    }

private:
    void WriteCell(std::uint64_t offset, std::uint32_t value) {
        const char cell[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                              static_cast<char>(value >> 24)};
        file_.seekp(static_cast<std::streamoff>(offset));
        ASSERT_TRUE(file_.write(cell, sizeof cell)) << "at " << offset;
    }

    std::fstream file_;
};

TEST(LargeCodedFile, DecodesTheCellsAroundTheTwoAndFourGibOffsets) {
    TempDir dir;
    const std::string coded = dir.File("large_coded");
    // Units whose cells lie just before, across and just after each offset,
    // and the last unit, whose last cell ends the file.
    std::map<std::uint64_t, std::uint8_t> spelled;
    for (const std::uint64_t boundary : {k2GiB, k4GiB}) {
        const std::uint64_t across = commands::coded::WholeUnits(boundary);
        for (std::uint64_t unit = across - 2; unit <= across + 2; ++unit)
            spelled[unit] = static_cast<std::uint8_t>(255 - spelled.size() * 7);
    }
    spelled[kUnits - 1] = 201;
    {
        SparseCodedFile file(coded);
        for (const auto& [unit, byte] : spelled) file.Spell(unit, byte);
    }

    ScriptedWindow window;
    window.WillChoose(coded);
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::DecryptCommand(), coded));

    const Bytes decoded = ReadBytes(coded + "_decoded");
    ASSERT_EQ(decoded.size(), kUnits);
    for (const auto& [unit, byte] : spelled) EXPECT_EQ(decoded[unit], byte) << "unit " << unit;
    // Between the places written, the file's holes read as zero cells.
    std::uint64_t nonZero = 0;
    for (const std::uint8_t byte : decoded) nonZero += byte != 0;
    EXPECT_EQ(nonZero, spelled.size());
}

}  // namespace
