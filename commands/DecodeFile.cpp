#include "commands/DecodeFile.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "commands/CodedFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace commands {
namespace {

constexpr std::size_t kUnitsPerBlock = 1 << 15;
constexpr std::size_t kCellsPerBlock = kUnitsPerBlock * coded::kCellsPerByte;

// Often enough for a window to answer promptly, rarely enough to cost nothing.
constexpr auto kDispatchInterval = std::chrono::milliseconds(20);

class DispatchPacer {
public:
    bool Due() {
        const auto now = std::chrono::steady_clock::now();
        if (started_ && now - last_ < kDispatchInterval) return false;
        started_ = true;
        last_ = now;
        return true;
    }

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
};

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

}  // namespace

void DecodeFile(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window) {
    SkipCountCell(source);
    // Left uninitialised: a small source touches only the little it fills.
    const auto cells = std::make_unique_for_overwrite<std::uint8_t[]>(kCellsPerBlock * coded::kCellBytes);
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kUnitsPerBlock);
    std::size_t carriedCells = 0;  // the start of a unit whose end is not read yet
    DispatchPacer pacer;
    // A file ends where its size says; a stream, which has none, where reading it ends.
    const bool stream = source.IsStream();
    while (stream || !source.AtEnd()) {
        if (pacer.Due()) {
            // What is decoded is on disk before anything else can look at it.
            output.Flush();
            window.ProcessMessages();
        }
        const std::size_t read =
            source.ReadRecords(cells.get() + carriedCells * coded::kCellBytes, kCellsPerBlock - carriedCells);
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

}  // namespace commands
