/*
 * Runs a pool of threads that fill a ring of slots with decoded blocks ahead of a single taker.
 * Under one mutex, threads claim block numbers in order; they then read and decode outside the
 * lock and mark the slot ready. The taker Awaits each index and then Releases it, which frees that
 * slot for the block slots_.size() further on. Allow raises how far the threads may read.
 */
#include "commands/BlockDecoders.h"

namespace commands {
namespace {

// Blocks decoded ahead per thread, so that the taker's pauses (a write, the
// window) do not stop the threads.
constexpr std::size_t kSlotsPerThread = 4;

}  // namespace

BlockDecoders::BlockDecoders(const rtl::RecordFile& source, std::uint64_t firstCell, std::uint64_t allowed,
                             unsigned threads)
    : source_(source), firstCell_(firstCell), slots_(kSlotsPerThread * threads), allowed_(allowed) {
    // Left uninitialised: a small source touches only the little it fills.
    for (Slot& slot : slots_) {
        // Each slot has room for one full block of cells and the bytes they decode to.
        slot.cells = std::make_unique_for_overwrite<std::uint8_t[]>(kCellsPerBlock * coded::kCellBytes);
        slot.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kUnitsPerBlock);
    }
    // If a thread fails to start, the ones already started are stopped and joined before the
    // exception leaves, because destroying a joinable thread terminates the program.
    try {
        for (unsigned thread = 0; thread < threads; ++thread) threads_.emplace_back([this] { Work(); });
    } catch (...) {
        Stop();
        throw;
    }
}

BlockDecoders::~BlockDecoders() { Stop(); }

void BlockDecoders::Stop() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    blockWanted_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockDecoders::Allow(std::uint64_t blocks) {
    {
        const std::lock_guard lock(mutex_);
        // A lower limit is ignored, so the limit only grows.
        if (blocks <= allowed_) return;
        allowed_ = blocks;
    }
    blockWanted_.notify_all();
}

std::optional<DecodedBlock> BlockDecoders::Await(std::uint64_t index, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    const Slot& slot = SlotOf(index);
    if (!blockDecoded_.wait_until(lock, deadline, [&slot] { return slot.ready; })) return std::nullopt;
    return slot.block;
}

void BlockDecoders::Release(std::uint64_t index) {
    {
        const std::lock_guard lock(mutex_);
        SlotOf(index).ready = false;
        released_ = index + 1;
    }
    blockWanted_.notify_all();
}

void BlockDecoders::Work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        // A thread waits until a block is allowed and its slot is free. With 8 slots and 3 blocks
        // released, next_ may go up to block 10.
        blockWanted_.wait(lock, [this] { return stopping_ || (next_ < allowed_ && next_ < released_ + slots_.size()); });
        if (stopping_) return;
        const std::uint64_t index = next_++;
        Slot& slot = SlotOf(index);
        lock.unlock();
        Decode(index, slot);
        lock.lock();
        slot.ready = true;
        // Only the block the taker waits for is worth waking it for.
        const bool awaited = index == awaited_;
        lock.unlock();
        if (awaited) blockDecoded_.notify_one();
    }
}

void BlockDecoders::Decode(std::uint64_t index, Slot& slot) const {
    const rtl::RecordFile::RecordsRead read =
        source_.ReadRecordsAt(firstCell_ + index * kCellsPerBlock, slot.cells.get(), kCellsPerBlock);
    // Trailing cells that do not fill a whole unit are not decoded.
    const std::size_t units = read.records / coded::kCellsPerByte;
    coded::DecodeUnits(slot.cells.get(), units, slot.bytes.get());
    slot.block = {slot.bytes.get(), units, read.records, read.failure};
}

}  // namespace commands
