/*
 * Builds and checks coded files in the commands::coded layout: a count cell giving the number of
 * data cells, then kCellsPerByte cells for each source byte. Some of these cells hold the byte's
 * hundreds, tens and units, and the rest hold noise below kNoiseBound. CodedFileOf builds such a
 * file with noise from a fixed seed. IsCodingPrefix checks a coded file cell by cell against its
 * source, and IsCodingOf and IsCutShortCoding add their length rules before handing over to it.
 * IsCutShortCopy checks a decoded file that stopped early.
 */
#include "tests/support/CodedFiles.h"

#include <algorithm>
#include <optional>

#include "commands/CodedFormat.h"

namespace testing_support {
namespace {

namespace format = commands::coded;

// The value that cell `cell` (counted after the count cell) must hold, or
// nothing for a noise cell.
std::optional<std::uint32_t> DigitCell(const Bytes& plain, std::size_t cell) {
    // The cell's place within its source byte's run of cells.
    const unsigned inUnit = static_cast<unsigned>(cell % format::kCellsPerByte);
    if (!format::IsDigitCell(inUnit)) return std::nullopt;
    const format::Digits digits = format::SplitDigits(plain[cell / format::kCellsPerByte]);
    const std::uint32_t spelled[] = {digits.hundreds, digits.tens, digits.units};
    // Each group of kCellsPerGroup cells spells one digit, so the group index picks hundreds, tens
    // or units.
    return spelled[inUnit / format::kCellsPerGroup];
}

}  // namespace

std::uint32_t CellAt(const Bytes& coded, std::size_t cell) {
    // Reads the kCellBytes bytes that begin at the cell's offset.
    return format::LoadCell(&coded[format::kCellBytes * cell]);
}

Bytes CodedFileOf(const Bytes& plain) {
    Bytes coded(format::CodedLength(plain.size()));
    const std::uint32_t count = static_cast<std::uint32_t>(plain.size() * format::kCellsPerByte);
    // The count is stored least significant byte first.
    for (unsigned i = 0; i < format::kCellBytes; ++i) coded[i] = static_cast<std::uint8_t>(count >> (8 * i));
    // A fixed seed gives the same coded bytes for the same source on every call.
    rtl::RandomGenerator noise(20261216);
    format::EncodeBytes(plain.data(), plain.size(), noise, coded.data() + format::kCellBytes);
    return coded;
}

::testing::AssertionResult IsCodingPrefix(const Bytes& coded, const Bytes& plain) {
    if (coded.size() % format::kCellBytes != 0)
        return ::testing::AssertionFailure() << "a part-cell at the end: " << coded.size();
    const std::size_t cells = coded.size() / format::kCellBytes;
    const std::size_t dataCells = format::kCellsPerByte * plain.size();
    // More cells than the count cell and all data cells is too long.
    if (cells > 1 + dataCells) return ::testing::AssertionFailure() << "too long: " << coded.size();
    // The count cell is checked only when present, so an empty file passes as a prefix.
    if (cells > 0 && CellAt(coded, 0) != dataCells)
        return ::testing::AssertionFailure() << "count cell " << CellAt(coded, 0);
    for (std::size_t cell = 1; cell < cells; ++cell) {
        const std::uint32_t value = CellAt(coded, cell);
        const std::optional<std::uint32_t> digit = DigitCell(plain, cell - 1);
        // A digit cell must match exactly; a noise cell only has to stay below kNoiseBound.
        if (digit ? value != *digit : value >= format::kNoiseBound)
            return ::testing::AssertionFailure() << "cell " << cell << " holds " << value;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsCodingOf(const Bytes& coded, const Bytes& plain) {
    if (coded.size() != format::CodedLength(plain.size()))
        return ::testing::AssertionFailure() << coded.size() << " bytes for a source of " << plain.size();
    return IsCodingPrefix(coded, plain);
}

::testing::AssertionResult IsCutShortCoding(const Bytes& coded, const Bytes& plain) {
    // A cut-short coding keeps at least the count cell and is shorter than the full length.
    if (coded.size() < format::kCellBytes || coded.size() >= format::CodedLength(plain.size()))
        return ::testing::AssertionFailure() << coded.size() << " bytes for a source of " << plain.size();
    return IsCodingPrefix(coded, plain);
}

::testing::AssertionResult IsCutShortCopy(const Bytes& decoded, const Bytes& plain) {
    // A cut-short copy holds something, but less than the whole source.
    if (decoded.empty() || decoded.size() >= plain.size())
        return ::testing::AssertionFailure() << decoded.size() << " bytes of " << plain.size();
    if (!std::equal(decoded.begin(), decoded.end(), plain.begin()))
        return ::testing::AssertionFailure() << "not the start of the source";
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
