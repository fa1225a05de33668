/*
 * Runs the decoding threads: each worker takes the next block index under the mutex, reads and
 * decodes that block outside the lock into slot index modulo the slot count, then marks the slot
 * ready. The taker awaits blocks in order and releases each one, which frees its slot for the
 * block a full ring of slots later. Allow raises how many blocks may be taken at all. Stopping
 * sets a flag that workers check before every read, and working_ counts threads out so that Finish
 * can wait for them all.
 */
#include "commands/DecoderPool.h"

#include <system_error>

#include "platform/rtl/IoErrors.h"

namespace commands {
namespace {

// Blocks decoded ahead per thread, so that the taker's pauses (a write, the
// window) do not stop the threads.
constexpr std::size_t kSlotsPerThread = 4;

}  // namespace

std::thread StartSystemThread(std::function<void()> work) { return std::thread(std::move(work)); }

DecoderPool::DecoderPool(const rtl::RecordFile& source, std::uint64_t firstCell, BlockShape shape,
                         std::uint64_t allowed, unsigned threads, const ThreadStart& start)
    : source_(source), firstCell_(firstCell), shape_(shape), slots_(kSlotsPerThread * threads), allowed_(allowed) {
    // Left uninitialised: a small source touches only the little it fills.
    for (Slot& slot : slots_) slot.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(shape_.UnitsPerBlock());
    for (unsigned thread = 0; thread < threads; ++thread)
        readBuffers_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(shape_.CellsPerRead() * coded::kCellBytes));
    threads_.reserve(threads);
    for (unsigned thread = 0; thread < threads; ++thread) {
        {
            // Counted in before the start, so that a thread which starts and ends at once never
            // counts itself out before it was counted in.
            const std::lock_guard lock(mutex_);
            ++working_;
        }
        try {
            threads_.push_back(start([this, cells = readBuffers_[thread].get()] { Work(cells); }));
        } catch (const std::system_error& failure) {
            // This thread never ran, so it is counted out here.
            WorkerEnded();
            // A process or container limit: those that did start decode it all.
            if (!threads_.empty()) break;
            // No worker ran, so nothing was read, and the caller can still decode on its own
            // thread.
            throw NoDecoderStarted(failure.code());
        } catch (...) {
            // Any other failure stops and joins the threads already started before passing the
            // failure on.
            WorkerEnded();
            Stop();
            throw;
        }
    }
}

DecoderPool::~DecoderPool() { Stop(); }

void DecoderPool::AskToStop() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    blockWanted_.notify_all();
}

void DecoderPool::Stop() noexcept {
    AskToStop();
    // A worker in the middle of a read finishes that read first, since stopping_ is checked only
    // between reads.
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void DecoderPool::WorkerEnded() {
    {
        const std::lock_guard lock(mutex_);
        --working_;
    }
    workerEnded_.notify_all();
}

bool DecoderPool::Finish(Clock::time_point deadline) {
    AskToStop();
    std::unique_lock lock(mutex_);
    // False if the deadline comes first; the stop request stays set, so a later call can go on
    // waiting.
    return workerEnded_.wait_until(lock, deadline, [this] { return working_ == 0; });
}

void DecoderPool::Allow(std::uint64_t blocks) {
    {
        const std::lock_guard lock(mutex_);
        // The count only grows: a smaller or equal one is ignored and no thread is woken.
        if (blocks <= allowed_) return;
        allowed_ = blocks;
    }
    blockWanted_.notify_all();
}

std::optional<DecodedBlock> DecoderPool::Await(std::uint64_t index, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // Recorded so that the worker finishing this block wakes the taker; a block that is already
    // ready passes the predicate at once.
    awaited_ = index;
    const Slot& slot = SlotOf(index);
    if (!blockDecoded_.wait_until(lock, deadline, [&slot] { return slot.ready; })) return std::nullopt;
    return slot.block;
}

void DecoderPool::Release(std::uint64_t index) {
    {
        const std::lock_guard lock(mutex_);
        SlotOf(index).ready = false;
        // With 16 slots, releasing block 3 sets released_ to 4 and lets a worker take block 19,
        // which reuses slot 3.
        released_ = index + 1;
    }
    blockWanted_.notify_all();
}

void DecoderPool::Work(std::uint8_t* cells) {
    for (;;) {
        std::unique_lock lock(mutex_);
        // Waits for a stop, or for a next block that is both allowed and lies fewer than the slot
        // count past the last released block.
        blockWanted_.wait(lock, [this] { return stopping_ || (next_ < allowed_ && next_ < released_ + slots_.size()); });
        if (stopping_) {
            lock.unlock();
            WorkerEnded();
            return;
        }
        const std::uint64_t index = next_++;
        Slot& slot = SlotOf(index);
        // Decoding outside the lock lets the other workers and the taker go on; the slot is this
        // worker's alone until ready is set.
        lock.unlock();
        Decode(index, slot, cells);
        lock.lock();
        slot.ready = true;
        // Only the block the taker waits for is worth waking it for.
        const bool awaited = index == awaited_;
        lock.unlock();
        if (awaited) blockDecoded_.notify_one();
    }
}

void DecoderPool::Decode(std::uint64_t index, Slot& slot, std::uint8_t* cells) const {
    // With firstCell 1 and 12 cells per block, block 2 starts at cell 25.
    const std::uint64_t blockStart = firstCell_ + index * shape_.CellsPerBlock();
    DecodedBlock block{slot.bytes.get(), 0, 0, rtl::io::kSuccess};
    for (std::size_t read = 0; read < shape_.readsPerBlock; ++read) {
        // Once the command is ending, the block is of no use.
        if (stopping_) break;
        const rtl::RecordFile::RecordsRead got =
            source_.ReadRecordsAt(blockStart + block.cells, cells, shape_.CellsPerRead());
        // Only whole units are decoded, but block.cells counts every cell read, so the caller can
        // see an unfinished last unit.
        const std::size_t units = got.records / coded::kCellsPerByte;
        coded::DecodeUnits(cells, units, slot.bytes.get() + block.units);
        block.units += units;
        block.cells += got.records;
        block.failure = got.failure;
        // The end of the file, or a failure: the block ends where the reading stopped.
        if (got.records < shape_.CellsPerRead() || got.failure != rtl::io::kSuccess) break;
    }
    // Written without the lock; Work sets ready under the mutex afterwards, which hands the block
    // to the taker.
    slot.block = block;
}

}  // namespace commands
