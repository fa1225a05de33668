// Threads that read a coded file in blocks of whole twelve-cell units, each
// block at its own position (RecordFile::ReadRecordsAt), and decode them,
// ahead of the one thread that takes the decoded blocks in order. They touch
// nothing but the source and their own buffers, of which there are a few
// per thread: memory stays flat whatever the size of the file.
#pragma once

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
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

// Raised by a DecoderPool of which not one thread could be started, before
// anything was read.
struct NoDecoderStarted : std::system_error {
    using std::system_error::system_error;
};

// Starts a thread that runs `work`; raises std::system_error when the
// system has none to spare.
using ThreadStart = std::function<std::thread(std::function<void()> work)>;
std::thread StartSystemThread(std::function<void()> work);

class DecoderPool {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `threads` threads through `start` on the blocks of `source`
    // from cell `firstCell` on, cut as `shape` says; the first `allowed`
    // blocks may be read. Where only some threads start, those decode all
    // the blocks; where none does, NoDecoderStarted is raised.
    DecoderPool(const rtl::RecordFile& source, std::uint64_t firstCell, BlockShape shape, std::uint64_t allowed,
                  unsigned threads, const ThreadStart& start = StartSystemThread);
    // Ends the threads once their reads in hand are back.
    ~DecoderPool();
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // Lets the blocks before `blocks` be read.
    void Allow(std::uint64_t blocks);
    // Block `index` once it is decoded, or nothing if `deadline` comes first.
    // Blocks are taken in order; the bytes stay until the block is released.
    std::optional<DecodedBlock> Await(std::uint64_t index, Clock::time_point deadline);
    // Gives block `index`'s buffers to a later block.
    void Release(std::uint64_t index);
    // Asks the threads to stop before their next read, and waits until all
    // have, or until `deadline`: whether all have.
    bool Finish(Clock::time_point deadline);

private:
    // A worker owns a slot's bytes and block from taking its index up until
    // it sets `ready`; the writer owns them from `ready` until Release.
    struct Slot {
        std::unique_ptr<std::uint8_t[]> bytes;
        DecodedBlock block{};
        bool ready = false;  // under mutex_
    };

    Slot& SlotOf(std::uint64_t index) { return slots_[index % slots_.size()]; }
    void Work(std::uint8_t* cells);
    // Reads and decodes block `index` into `slot`, a read at a time through `cells`.
    void Decode(std::uint64_t index, Slot& slot, std::uint8_t* cells) const;
    void Stop() noexcept;
    void AskToStop() noexcept;
    // Counts a thread out, one that ended or never started.
    void WorkerEnded();

    // Set once by the constructor, read by every thread.
    const rtl::RecordFile& source_;
    const std::uint64_t firstCell_;
    const BlockShape shape_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<std::uint8_t[]>> readBuffers_;  // one per thread, that thread's alone
    std::vector<std::thread> threads_;  // the writer's
    // What follows is written under mutex_, by the writer (allowed_,
    // released_, awaited_, stopping_) or by the workers (next_, working_).
    std::mutex mutex_;
    std::condition_variable blockWanted_;   // for the threads
    std::condition_variable blockDecoded_;  // for the taker
    std::uint64_t allowed_;                 // blocks that may be read
    std::uint64_t next_ = 0;                // the next block a thread takes up
    std::uint64_t released_ = 0;            // blocks whose buffers are free again
    std::uint64_t awaited_ = 0;             // the block the taker waits for, or took last
    unsigned working_ = 0;                  // threads that have not ended
    std::condition_variable workerEnded_;   // for the taker, once it asked them to stop
    // Set under the mutex, read by the threads before each read without it.
    std::atomic<bool> stopping_ = false;
};

}  // namespace commands
