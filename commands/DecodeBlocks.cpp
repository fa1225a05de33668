#include "commands/DecodeBlocks.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "commands/BlockDecoders.h"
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

// A block in which the reading found the end of the file: its units are
// written; an unfinished unit, or no cell where the size promised one (the
// source shrank under us), is a read beyond the end.
void CheckEndOfData(const DecodedBlock& block, bool promised) {
    if (block.cells % coded::kCellsPerByte != 0 || (block.cells == 0 && promised))
        throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
}

}  // namespace

unsigned DecodeThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads); }

void DecodeBlocks(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window, unsigned threads) {
    // The size now promises the blocks that begin before it. A block past
    // it is read once the block before it came back full, so the end is
    // where a read finds it, made afresh as the blocks go: a source that
    // grows is read to its new end.
    const std::uint64_t cells = source.Size();
    const std::uint64_t dataCells = cells > kFirstCell ? cells - kFirstCell : 0;
    const std::uint64_t promised = (dataCells + kCellsPerBlock - 1) / kCellsPerBlock;
    if (promised == 0) return;

    DispatchPacer pacer(output, window);
    pacer.Dispatch();  // before the first read
    BlockDecoders decoders(source, kFirstCell, promised, std::max(threads, 1u));
    for (std::uint64_t index = 0;; ++index) {
        bool waited = false;
        std::optional<DecodedBlock> block;
        while (!(block = decoders.Await(index, pacer.Next()))) {
            pacer.Dispatch();
            waited = true;
        }
        output.WriteRecords(block->bytes, block->units);
        decoders.Release(index);
        output.StartWriteBack();
        if (block->failure != rtl::io::kSuccess) throw rtl::EInOutError(block->failure);
        if (block->cells < kCellsPerBlock) {
            CheckEndOfData(*block, index < promised);
            return;
        }
        // The data reached the next block, promised or not.
        decoders.Allow(index + 2);
        // A window that was let in while this block was awaited sees it stored at once.
        if (waited || pacer.Due()) pacer.Dispatch();
    }
}

}  // namespace commands
