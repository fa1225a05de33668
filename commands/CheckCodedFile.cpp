/*
 * Checks a coded file in one forward pass. It first requires room for the count cell, then
 * compares that cell with the number of whole units the length allows. Units are then read in
 * blocks and each block is tested in one pass with few branches. Only a block that fails is walked
 * again unit by unit, through CheckUnit, to find and report the first bad cell at its file offset.
 * A trailing part-unit is judged last, so faults are raised in file order. Each fault goes through
 * Fault as an rtl::Exception.
 */
#include "commands/CheckCodedFile.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "commands/CodedFormat.h"
#include "commands/ReadExactly.h"
#include "platform/rtl/Exceptions.h"

namespace commands {
namespace {

// This is 16384 units, or 786432 bytes of buffer at 48 bytes a unit, whatever the file's length.
constexpr std::size_t kUnitsPerBlock = 1 << 14;
// The decoder ignores a part-cell after the last unit.
constexpr std::uint64_t kAllowedTrailingBytes = coded::kCellBytes - 1;

[[noreturn]] void Fault(std::uint64_t offset, const std::string& what) {
    throw rtl::Exception("Not a coded file at offset " + std::to_string(offset) + ": " + what);
}

// The largest value each cell of a unit may hold.
constexpr std::array<std::uint32_t, coded::kCellsPerByte> kLargestCell = [] {
    std::array<std::uint32_t, coded::kCellsPerByte> largest{};
    // Noise cells may hold up to kNoiseBound - 1 = 8. The digit cells (3, 7 and 11) are then given
    // 2, 9 and 9.
    largest.fill(coded::kNoiseBound - 1);
    for (unsigned place = 0; place < coded::kDigitsPerByte; ++place)
        largest[coded::DigitCell(place)] = coded::kDigitPlaces[place].largest;
    return largest;
}();

// Checks the unit of cells at `unit`, which lies at byte `offset` of the file.
void CheckUnit(const std::uint8_t* unit, std::uint64_t offset) {
    // Range faults are tested in cell order before the spelled number, so a digit out of range is
    // reported as that digit rather than as a bad byte.
    for (unsigned cell = 0; cell < coded::kCellsPerByte; ++cell) {
        const unsigned at = cell * coded::kCellBytes;
        const std::uint32_t value = coded::LoadCell(unit + at);
        if (value <= kLargestCell[cell]) continue;
        // The place is cell / 4, so cell 7 gives place 1, the tens.
        const std::string kind = coded::IsDigitCell(cell)
                                     ? std::string(coded::kDigitPlaces[cell / coded::kCellsPerGroup].name) + " digit "
                                     : std::string("noise cell ");
        Fault(offset + at, kind + std::to_string(value) + ", not in 0.." + std::to_string(kLargestCell[cell]));
    }
    std::uint32_t digits[coded::kDigitsPerByte];
    for (unsigned place = 0; place < coded::kDigitsPerByte; ++place)
        digits[place] = coded::LoadCell(unit + coded::DigitCell(place) * coded::kCellBytes);
    const std::uint32_t spelled = coded::SpelledNumber(digits[0], digits[1], digits[2]);
    // Digits each in range can still spell up to 299. For example, 2, 6, 0 spell 260, which is
    // reported at the units digit cell, offset + 44.
    if (spelled > UINT8_MAX)
        Fault(offset + coded::DigitCell(coded::kDigitsPerByte - 1) * coded::kCellBytes,
              "digits " + std::to_string(digits[0]) + ", " + std::to_string(digits[1]) + ", " +
                  std::to_string(digits[2]) + " spell " + std::to_string(spelled) + ", not a byte");
}

// Whether every unit of the block is sound: the tests of CheckUnit without
// finding the place, and without a branch per cell, so that a sound block
// passes quickly.
bool BlockIsSound(const std::uint8_t* cells, std::size_t units) {
    std::uint32_t faults = 0;
    for (std::size_t i = 0; i < units; ++i, cells += coded::kUnitBytes) {
        std::uint32_t unit[coded::kCellsPerByte];
        for (unsigned cell = 0; cell < coded::kCellsPerByte; ++cell)
            unit[cell] = coded::LoadCell(cells + cell * coded::kCellBytes);
        // Faults are gathered by OR rather than by a branch, so a sound block runs straight
        // through.
        for (unsigned cell = 0; cell < coded::kCellsPerByte; ++cell) faults |= unit[cell] > kLargestCell[cell];
        // Digits that are too large are faults already, whatever this sum does.
        faults |= coded::SpelledNumber(unit[coded::DigitCell(0)], unit[coded::DigitCell(1)],
                                       unit[coded::DigitCell(2)]) > UINT8_MAX;
    }
    return faults == 0;
}

}  // namespace

void CheckCodedFile(rtl::RecordFile& source) {
    const std::uint64_t length = source.Size();
    // A file shorter than 4 bytes has no count cell to read.
    if (length < coded::kCellBytes) Fault(0, "the count cell is cut short");
    const std::uint64_t units = coded::WholeUnits(length);
    // For example, a length of 103 gives 2 units and 3 unfinished bytes, which is allowed; a
    // length of 104 leaves 4 and is a fault.
    const std::uint64_t unfinished = length - coded::CodedLength(units);

    std::uint8_t countCell[coded::kCellBytes];
    ReadExactly(source, countCell, coded::kCellBytes);
    const std::uint32_t count = coded::LoadCell(countCell);
    // Both sides are compared in 64 bits, so a file with more units than a 32-bit count can state
    // fails here.
    if (count != units * coded::kCellsPerByte)
        Fault(0, "the count cell holds " + std::to_string(count) + ", the length calls for " +
                     std::to_string(units * coded::kCellsPerByte));

    std::vector<std::uint8_t> cells(kUnitsPerBlock * coded::kUnitBytes);
    for (std::uint64_t checked = 0; checked < units;) {
        // The last block may be shorter than kUnitsPerBlock.
        const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(units - checked, kUnitsPerBlock));
        ReadExactly(source, cells.data(), block * coded::kUnitBytes);
        if (!BlockIsSound(cells.data(), block))
            for (std::size_t i = 0; i < block; ++i)
                CheckUnit(cells.data() + i * coded::kUnitBytes, coded::CodedLength(checked + i));
        checked += block;
    }
    if (unfinished > kAllowedTrailingBytes)
        Fault(coded::CodedLength(units), "an unfinished unit of " + std::to_string(unfinished) + " bytes");
}

}  // namespace commands
