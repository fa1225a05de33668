#include "tests/support/CodedFiles.h"

#include <algorithm>
#include <optional>

#include "commands/CodedFormat.h"

namespace testing_support {
namespace {

// The value that cell `cell` (counted after the count cell) must hold, or
// nothing for a noise cell.
std::optional<std::uint32_t> DigitCell(const Bytes& plain, std::size_t cell) {
    if (cell % 4 != 3) return std::nullopt;
    const commands::coded::Digits digits = commands::coded::SplitDigits(plain[cell / 12]);
    const std::uint32_t spelled[] = {digits.hundreds, digits.tens, digits.units};
    return spelled[cell % 12 / 4];
}

}  // namespace

std::uint32_t CellAt(const Bytes& coded, std::size_t cell) {
    const std::uint8_t* bytes = &coded[4 * cell];
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

Bytes CodedFileOf(const Bytes& plain) {
    Bytes coded(4 + plain.size() * commands::coded::kUnitBytes);
    const std::uint32_t count = static_cast<std::uint32_t>(plain.size() * commands::coded::kCellsPerByte);
    for (int i = 0; i < 4; ++i) coded[i] = static_cast<std::uint8_t>(count >> (8 * i));
    rtl::RandomGenerator noise(20261216);
    commands::coded::EncodeBytes(plain.data(), plain.size(), noise, coded.data() + 4);
    return coded;
}

::testing::AssertionResult IsCodingPrefix(const Bytes& coded, const Bytes& plain) {
    if (coded.size() % 4 != 0) return ::testing::AssertionFailure() << "a part-cell at the end: " << coded.size();
    const std::size_t cells = coded.size() / 4;
    if (cells > 1 + 12 * plain.size()) return ::testing::AssertionFailure() << "too long: " << coded.size();
    if (cells > 0 && CellAt(coded, 0) != 12 * plain.size())
        return ::testing::AssertionFailure() << "count cell " << CellAt(coded, 0);
    for (std::size_t cell = 1; cell < cells; ++cell) {
        const std::uint32_t value = CellAt(coded, cell);
        const std::optional<std::uint32_t> digit = DigitCell(plain, cell - 1);
        if (digit ? value != *digit : value > 8)
            return ::testing::AssertionFailure() << "cell " << cell << " holds " << value;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsCodingOf(const Bytes& coded, const Bytes& plain) {
    if (coded.size() != commands::coded::CodedLength(plain.size()))
        return ::testing::AssertionFailure() << coded.size() << " bytes for a source of " << plain.size();
    return IsCodingPrefix(coded, plain);
}

::testing::AssertionResult IsCutShortCoding(const Bytes& coded, const Bytes& plain) {
    if (coded.size() < 4 || coded.size() >= commands::coded::CodedLength(plain.size()))
        return ::testing::AssertionFailure() << coded.size() << " bytes for a source of " << plain.size();
    return IsCodingPrefix(coded, plain);
}

::testing::AssertionResult IsCutShortCopy(const Bytes& decoded, const Bytes& plain) {
    if (decoded.empty() || decoded.size() >= plain.size())
        return ::testing::AssertionFailure() << decoded.size() << " bytes of " << plain.size();
    if (!std::equal(decoded.begin(), decoded.end(), plain.begin()))
        return ::testing::AssertionFailure() << "not the start of the source";
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
