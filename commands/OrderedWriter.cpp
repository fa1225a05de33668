#include "commands/OrderedWriter.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "commands/CodedFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace commands {
namespace {

// Beyond a few threads, reading from the page cache and decoding wait on
// memory, not on the cores.
constexpr unsigned kMostThreads = 4;

constexpr std::uint64_t kFirstCell = 1;  // past the count cell

struct ReadingEnd {
    std::uint64_t stopped;      // the cell at which the reading stopped
    std::uint64_t sizeAtStart;  // cells
};

// Writes the blocks in order as `decoders` decode them, up to the first
// that comes back short, and tells where the reading stopped.
std::uint64_t WriteBlocksAsDecoded(DecoderPool& decoders, rtl::RecordFile& output, DispatchPacer& pacer,
                                   BlockShape shape, std::uint64_t promised) {
    for (std::uint64_t index = 0;; ++index) {
        std::optional<DecodedBlock> block;
        while (!(block = decoders.Await(index, pacer.Next()))) pacer.Dispatch();
        output.WriteRecords(block->bytes, block->units);
        decoders.Release(index);
        output.StartWriteBack();
        if (block->failure != rtl::io::kSuccess) throw rtl::EInOutError(block->failure);
        if (block->cells < shape.CellsPerBlock()) {
            // No cell where the size promised a block: the source shrank
            // between the end test and the read, as a decoder that reads in
            // turn would find.
            if (block->cells == 0 && index < promised) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
            return kFirstCell + index * shape.CellsPerBlock() + block->cells;
        }
        // The data reached the next block, promised or not.
        decoders.Allow(index + 2);
        if (pacer.Due()) pacer.Dispatch();
    }
}

// Stops the threads before their next read, letting the window in while
// their reads in hand come back.
void FinishLettingTheWindowIn(DecoderPool& decoders, DispatchPacer& pacer) {
    pacer.DispatchUntil([&](DecoderPool::Clock::time_point deadline) { return decoders.Finish(deadline); });
}

// Decodes the blocks on `threads` threads and writes them in order; where
// the reading stopped. The threads are over before it returns or raises.
ReadingEnd DecodeOnPool(rtl::RecordFile& source, rtl::RecordFile& output, DispatchPacer& pacer, unsigned threads,
                        BlockShape shape, const ThreadStart& start) {
    // The size now promises the blocks that begin before it. A block past
    // it is read once the block before it came back full, so a source that
    // grows is read to its new end.
    const std::uint64_t cells = source.Size();
    const std::uint64_t dataCells = cells > kFirstCell ? cells - kFirstCell : 0;
    const std::uint64_t promised = (dataCells + shape.CellsPerBlock() - 1) / shape.CellsPerBlock();
    if (promised == 0) return {kFirstCell, cells};

    pacer.Dispatch();  // before the first read
    DecoderPool decoders(source, kFirstCell, shape, promised, std::max(threads, 1u), start);
    std::uint64_t stopped = 0;
    try {
        stopped = WriteBlocksAsDecoded(decoders, output, pacer, shape, promised);
    } catch (...) {
        FinishLettingTheWindowIn(decoders, pacer);
        throw;
    }
    FinishLettingTheWindowIn(decoders, pacer);
    return {stopped, cells};
}

}  // namespace

unsigned DecodeThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads); }

void WriteDecodedInOrder(rtl::RecordFile& source, rtl::RecordFile& output, DispatchPacer& pacer, unsigned threads,
                         BlockShape shape, const ThreadStart& start) {
    const ReadingEnd end = DecodeOnPool(source, output, pacer, threads, shape, start);
    const bool unfinishedUnit = (end.stopped - kFirstCell) % coded::kCellsPerByte != 0;
    // Short of the size found at the start, the size now, when no thread
    // reads any more, tells whether the source shrank to there or the
    // system delivered nothing where the file goes on.
    const bool shortOfTheEnd = end.stopped < end.sizeAtStart && end.stopped < source.Size();
    if (unfinishedUnit || shortOfTheEnd) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
}

}  // namespace commands
