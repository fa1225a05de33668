#include "commands/DecodeFile.h"

#include <cstring>
#include <memory>

#include "commands/CodedFormat.h"
#include "commands/DecodeBlocks.h"
#include "commands/DispatchPacer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace commands {
namespace {

constexpr std::size_t kUnitsPerRead = 1 << 15;
constexpr std::size_t kCellsPerRead = kUnitsPerRead * coded::kCellsPerByte;

// Moves past the count cell, which is never consulted. A stream cannot
// seek, so its count cell is read instead, if it has one.
void SkipCountCell(rtl::RecordFile& source) {
    if (!source.IsStream()) {
        source.Seek(1);
        return;
    }
    std::uint8_t countCell[coded::kCellBytes];
    source.ReadRecords(countCell, 1);
}

// Reads the source from its position on, one block after the other: a
// stream, which can only be read as it comes, or a device.
void DecodeInTurn(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window) {
    // Left uninitialised: a small source touches only the little it fills.
    const auto cells = std::make_unique_for_overwrite<std::uint8_t[]>(kCellsPerRead * coded::kCellBytes);
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kUnitsPerRead);
    std::size_t carriedCells = 0;  // the start of a unit whose end is not read yet
    DispatchPacer pacer(output, window);
    // A file ends where its size says; a stream, which has none, where reading it ends.
    const bool stream = source.IsStream();
    while (stream || !source.AtEnd()) {
        if (pacer.Due()) pacer.Dispatch();
        const std::size_t read =
            source.ReadRecords(cells.get() + carriedCells * coded::kCellBytes, kCellsPerRead - carriedCells);
        if (read == 0 && stream) break;
        // The size promised another cell: the source shrank under us.
        if (read == 0) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
        const std::size_t available = carriedCells + read;
        const std::size_t units = available / coded::kCellsPerByte;
        coded::DecodeUnits(cells.get(), units, bytes.get());
        output.WriteRecords(bytes.get(), units);
        carriedCells = available % coded::kCellsPerByte;
        std::memmove(cells.get(), cells.get() + units * coded::kUnitBytes, carriedCells * coded::kCellBytes);
    }
    if (carriedCells > 0) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
}

}  // namespace

void DecodeFile(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window) {
    SkipCountCell(source);
    if (source.IsRegularFile())
        DecodeBlocks(source, output, window, DecodeThreadCount(), kBlockShape);
    else
        DecodeInTurn(source, output, window);
}

}  // namespace commands
