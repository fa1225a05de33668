#include "commands/DecodeBlocks.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "commands/CodedFormat.h"
#include "commands/DispatchPacer.h"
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

// Writes the blocks in order as the threads decode them, up to the first
// that comes back short, and tells where the reading stopped.
ReadingEnd WriteDecodedBlocks(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window,
                              unsigned threads, BlockShape shape) {
    // The size now promises the blocks that begin before it. A block past
    // it is read once the block before it came back full, so a source that
    // grows is read to its new end.
    const std::uint64_t cells = source.Size();
    const std::uint64_t dataCells = cells > kFirstCell ? cells - kFirstCell : 0;
    const std::uint64_t promised = (dataCells + shape.CellsPerBlock() - 1) / shape.CellsPerBlock();
    if (promised == 0) return {kFirstCell, cells};

    DispatchPacer pacer(output, window);
    pacer.Dispatch();  // before the first read
    BlockDecoders decoders(source, kFirstCell, shape, promised, std::max(threads, 1u));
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
            return {kFirstCell + index * shape.CellsPerBlock() + block->cells, cells};
        }
        // The data reached the next block, promised or not.
        decoders.Allow(index + 2);
        if (pacer.Due()) pacer.Dispatch();
    }
}

}  // namespace

unsigned DecodeThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads); }

void DecodeBlocks(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window, unsigned threads,
                  BlockShape shape) {
    const ReadingEnd end = WriteDecodedBlocks(source, output, window, threads, shape);
    const bool unfinishedUnit = (end.stopped - kFirstCell) % coded::kCellsPerByte != 0;
    // Short of the size found at the start, the size now, when no thread
    // reads any more, tells whether the source shrank to there or the
    // system delivered nothing where the file goes on.
    const bool shortOfTheEnd = end.stopped < end.sizeAtStart && end.stopped < source.Size();
    if (unfinishedUnit || shortOfTheEnd) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
}

}  // namespace commands
