#include "commands/DecodeFile.h"

#include <cstring>
#include <future>
#include <memory>
#include <system_error>

#include "commands/CodedFormat.h"
#include "commands/DispatchPacer.h"
#include "commands/OrderedWriter.h"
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
void DecodeInTurn(rtl::RecordFile& source, rtl::RecordFile& output, DispatchPacer& pacer) {
    // Left uninitialised: a small source touches only the little it fills.
    const auto cells = std::make_unique_for_overwrite<std::uint8_t[]>(kCellsPerRead * coded::kCellBytes);
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kUnitsPerRead);
    std::size_t carriedCells = 0;  // the start of a unit whose end is not read yet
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

// Decodes a regular file on threads of their own, leaving its handle where
// reading it through would; false, with nothing read or written, when not
// one could be started.
bool DecodedOnThreads(rtl::RecordFile& source, rtl::RecordFile& output, DispatchPacer& pacer) {
    try {
        WriteDecodedInOrder(source, output, pacer, DecodeThreadCount(), kBlockShape);
    } catch (const NoDecoderStarted&) {
        return false;
    }
    source.LeaveStandardInputAtEnd();
    return true;
}

// Stores the output and forces it to stable storage on a thread of its own
// while the window is let in; on this thread where no other can start.
void SyncLettingTheWindowIn(rtl::RecordFile& output, DispatchPacer& pacer) {
    output.Flush();
    std::future<void> sync;
    try {
        sync = std::async(std::launch::async, [&output] { output.Sync(); });
    } catch (const std::system_error&) {
        output.Sync();
        return;
    }
    pacer.DispatchUntil([&](DispatchPacer::Clock::time_point deadline) {
        return sync.wait_until(deadline) == std::future_status::ready;
    });
    sync.get();
}

}  // namespace

void DecodeFile(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window) {
    DispatchPacer pacer(output, window);
    SkipCountCell(source);
    // A stream, or a file when no thread can be started (a process limit), is read on this thread.
    if (!source.IsRegularFile() || !DecodedOnThreads(source, output, pacer)) DecodeInTurn(source, output, pacer);
    SyncLettingTheWindowIn(output, pacer);
}

}  // namespace commands
