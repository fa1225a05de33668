#include "commands/CheckCodedFile.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "commands/CodedFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace commands {
namespace {

constexpr std::size_t kUnitsPerBlock = 1 << 14;
// The decoder ignores a part-cell after the last unit.
constexpr std::uint64_t kAllowedTrailingBytes = coded::kCellBytes - 1;

struct DigitPlace {
    const char* name;
    std::uint32_t largest;
};
constexpr DigitPlace kDigitPlaces[] = {{"hundreds", 2}, {"tens", 9}, {"units", 9}};
constexpr unsigned kCellsPerGroup = 4;  // three noise cells, then the digit

[[noreturn]] void Fault(std::uint64_t offset, const std::string& what) {
    throw rtl::Exception("Not a coded file at offset " + std::to_string(offset) + ": " + what);
}

// Reads exactly `count` bytes; a source that shrank since its size was
// taken ends early.
void ReadExactly(rtl::RecordFile& source, std::uint8_t* bytes, std::size_t count) {
    for (std::size_t got = 0; got < count;) {
        const std::size_t read = source.ReadRecords(bytes + got, count - got);
        if (read == 0) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
        got += read;
    }
}

// Checks the unit of cells at `unit`, which lies at byte `offset` of the file.
void CheckUnit(const std::uint8_t* unit, std::uint64_t offset) {
    std::uint32_t digits[3];
    for (unsigned group = 0; group < 3; ++group) {
        for (unsigned cell = 0; cell < kCellsPerGroup; ++cell) {
            const unsigned at = (group * kCellsPerGroup + cell) * coded::kCellBytes;
            const std::uint32_t value = coded::LoadCell(unit + at);
            if (cell + 1 < kCellsPerGroup) {
                if (value >= coded::kNoiseBound)
                    Fault(offset + at, "noise cell " + std::to_string(value) + ", not in 0.." +
                                           std::to_string(coded::kNoiseBound - 1));
            } else {
                const DigitPlace& place = kDigitPlaces[group];
                if (value > place.largest)
                    Fault(offset + at, std::string(place.name) + " digit " + std::to_string(value) + ", not in 0.." +
                                           std::to_string(place.largest));
                digits[group] = value;
            }
        }
    }
    const std::uint32_t spelled = 100 * digits[0] + 10 * digits[1] + digits[2];
    if (spelled > 255)
        Fault(offset + coded::kUnitBytes - coded::kCellBytes,
              "digits " + std::to_string(digits[0]) + ", " + std::to_string(digits[1]) + ", " +
                  std::to_string(digits[2]) + " spell " + std::to_string(spelled) + ", not a byte");
}

// The cell of a unit that holds the digit of `group`.
constexpr unsigned DigitCell(unsigned group) { return group * kCellsPerGroup + kCellsPerGroup - 1; }

// The largest value each cell of a unit may hold.
constexpr std::array<std::uint32_t, coded::kCellsPerByte> kLargestCell = [] {
    std::array<std::uint32_t, coded::kCellsPerByte> largest{};
    largest.fill(coded::kNoiseBound - 1);
    for (unsigned group = 0; group < 3; ++group) largest[DigitCell(group)] = kDigitPlaces[group].largest;
    return largest;
}();

// Whether every unit of the block is sound: the tests of CheckUnit without
// finding the place, and without a branch per cell, so that a sound block
// passes quickly.
bool BlockIsSound(const std::uint8_t* cells, std::size_t units) {
    std::uint32_t faults = 0;
    for (std::size_t i = 0; i < units; ++i, cells += coded::kUnitBytes) {
        std::uint32_t unit[coded::kCellsPerByte];
        for (unsigned cell = 0; cell < coded::kCellsPerByte; ++cell)
            unit[cell] = coded::LoadCell(cells + cell * coded::kCellBytes);
        for (unsigned cell = 0; cell < coded::kCellsPerByte; ++cell) faults |= unit[cell] > kLargestCell[cell];
        // Digits that are too large are faults already, whatever this sum does.
        faults |= 100 * unit[DigitCell(0)] + 10 * unit[DigitCell(1)] + unit[DigitCell(2)] > 255;
    }
    return faults == 0;
}

}  // namespace

void CheckCodedFile(rtl::RecordFile& source) {
    const std::uint64_t length = source.Size();
    if (length < coded::kCellBytes) Fault(0, "the count cell is cut short");
    const std::uint64_t units = (length - coded::kCellBytes) / coded::kUnitBytes;
    const std::uint64_t unfinished = (length - coded::kCellBytes) % coded::kUnitBytes;

    std::uint8_t countCell[coded::kCellBytes];
    ReadExactly(source, countCell, coded::kCellBytes);
    const std::uint32_t count = coded::LoadCell(countCell);
    if (count != units * coded::kCellsPerByte)
        Fault(0, "the count cell holds " + std::to_string(count) + ", the length calls for " +
                     std::to_string(units * coded::kCellsPerByte));

    std::vector<std::uint8_t> cells(kUnitsPerBlock * coded::kUnitBytes);
    for (std::uint64_t checked = 0; checked < units;) {
        const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(units - checked, kUnitsPerBlock));
        ReadExactly(source, cells.data(), block * coded::kUnitBytes);
        if (!BlockIsSound(cells.data(), block))
            for (std::size_t i = 0; i < block; ++i)
                CheckUnit(cells.data() + i * coded::kUnitBytes, coded::kCellBytes + (checked + i) * coded::kUnitBytes);
        checked += block;
    }
    if (unfinished > kAllowedTrailingBytes)
        Fault(coded::kCellBytes + units * coded::kUnitBytes,
              "an unfinished unit of " + std::to_string(unfinished) + " bytes");
}

}  // namespace commands
