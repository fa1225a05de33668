// Threads that read a coded file in blocks of whole twelve-cell units, each
// block at its own position (RecordFile::ReadRecordsAt), and decode them,
// ahead of the one thread that takes the decoded blocks in order. They touch
// nothing but the source and their own buffers, of which there are a few
// per thread: memory stays flat whatever the size of the file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "commands/CodedFormat.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

// How the coded file is cut. A thread reads a block in reads of whole
// units, each small enough that its cells are still in the core's own cache
// when they are decoded, and hands the block over once all its reads are
// decoded. A hand-over wakes a sleeping thread, which costs far more than a
// read: a block holds many reads.
struct BlockShape {
    std::size_t unitsPerRead;
    std::size_t readsPerBlock;

    constexpr std::size_t CellsPerRead() const { return unitsPerRead * coded::kCellsPerByte; }
    constexpr std::size_t UnitsPerBlock() const { return unitsPerRead * readsPerBlock; }
    constexpr std::size_t CellsPerBlock() const { return UnitsPerBlock() * coded::kCellsPerByte; }
};

// Reads of 128 KiB, blocks of 8 MiB.
constexpr BlockShape kBlockShape{(std::size_t{128} << 10) / coded::kUnitBytes, 64};

struct DecodedBlock {
    const std::uint8_t* bytes;  // one per whole unit read
    std::size_t units;
    std::size_t cells;  // the whole cells read: fewer than a block where the reading stopped
    int failure;        // the code that stopped the reading; 0 when it did not fail
};

class BlockDecoders {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `threads` threads on the blocks of `source` from cell
    // `firstCell` on, cut as `shape` says; the first `allowed` blocks may be
    // read.
    BlockDecoders(const rtl::RecordFile& source, std::uint64_t firstCell, BlockShape shape, std::uint64_t allowed,
                  unsigned threads);
    // Waits for the threads to finish the blocks in hand, then ends them.
    ~BlockDecoders();
    BlockDecoders(const BlockDecoders&) = delete;
    BlockDecoders& operator=(const BlockDecoders&) = delete;

    // Lets the blocks before `blocks` be read.
    void Allow(std::uint64_t blocks);
    // Block `index` once it is decoded, or nothing if `deadline` comes first.
    // Blocks are taken in order; the bytes stay until the block is released.
    std::optional<DecodedBlock> Await(std::uint64_t index, Clock::time_point deadline);
    // Gives block `index`'s buffers to a later block.
    void Release(std::uint64_t index);

private:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> bytes;
        DecodedBlock block{};
        bool ready = false;
    };

    Slot& SlotOf(std::uint64_t index) { return slots_[index % slots_.size()]; }
    void Work(std::uint8_t* cells);
    // Reads and decodes block `index` into `slot`, a read at a time through `cells`.
    void Decode(std::uint64_t index, Slot& slot, std::uint8_t* cells) const;
    void Stop() noexcept;

    const rtl::RecordFile& source_;
    const std::uint64_t firstCell_;
    const BlockShape shape_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<std::uint8_t[]>> readBuffers_;  // one per thread
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable blockWanted_;   // for the threads
    std::condition_variable blockDecoded_;  // for the taker
    std::uint64_t allowed_;                 // blocks that may be read
    std::uint64_t next_ = 0;                // the next block a thread takes up
    std::uint64_t released_ = 0;            // blocks whose buffers are free again
    std::uint64_t awaited_ = 0;             // the block the taker waits for, or took last
    bool stopping_ = false;
};

}  // namespace commands
