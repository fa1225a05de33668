/*
 * Wraps the system file system so tests can watch and disturb each call. Every call first passes
 * through Enter. Under the mutex, Enter counts calls of that kind from 1, appends a record, picks
 * up any BeforeCall action and finds the fault for that occurrence. The action then runs unlocked,
 * and the call returns the fault's code, is shrunk by Transfer, or goes on to Inner(). Each handle
 * opened here has its path and offset tracked; seeks, reads and writes that succeed move the
 * offset, and close drops the handle. ReadAt never moves that offset.
 */
#include "tests/support/FaultyFileSystem.h"

#include <algorithm>

namespace testing_support {
namespace {

// A few bytes, fewer than asked when that can be, and never a whole cell,
// so that a short transfer also splits a record.
std::size_t ShortCount(std::size_t count) { return count < 2 ? count : std::min<std::size_t>(7, count - 1); }

}  // namespace

std::string CallName(FileCall call) {
    switch (call) {
    case FileCall::OpenForReading: return "openForReading";
    case FileCall::OpenForWriting: return "openForWriting";
    case FileCall::OpenStandardStream: return "openStandardStream";
    case FileCall::CreateTemporaryFile: return "createTemporaryFile";
    case FileCall::Read: return "read";
    case FileCall::Write: return "write";
    case FileCall::Seek: return "seek";
    case FileCall::Status: return "status";
    case FileCall::Truncate: return "truncate";
    case FileCall::Sync: return "sync";
    case FileCall::SyncAhead: return "syncAhead";
    case FileCall::SyncFolderEntry: return "syncFolderEntry";
    case FileCall::Close: return "close";
    case FileCall::CloseAndRemove: return "closeAndRemove";
    }
    return "?";
}

void FaultyFileSystem::BeforeCall(FileCall call, int occurrence, std::function<void()> action) {
    // Setting the same call and occurrence again replaces the earlier action.
    actions_[{call, occurrence}] = std::move(action);
}

std::size_t FaultyFileSystem::OpenHandles() const {
    const std::lock_guard lock(mutex_);
    return paths_.size();
}

const Fault* FaultyFileSystem::Enter(FileCall call, std::string path, std::uint64_t offset) {
    std::function<void()> action;
    const Fault* struck = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // Counting is per kind across all handles, and ReadAt counts as Read, so Read occurrence 2
        // may be on another file.
        const int occurrence = ++counts_[call];
        calls_.push_back({call, occurrence, std::move(path), offset});
        if (const auto found = actions_.find({call, occurrence}); found != actions_.end()) action = found->second;
        // The first fault listed for this call and occurrence wins; the pointer is into faults_,
        // which nothing here changes after construction.
        for (const Fault& fault : faults_) {
            if (fault.call == call && fault.occurrence == occurrence) {
                struck_.push_back(calls_.back());
                struck = &fault;
                break;
            }
        }
    }
    // Outside the lock: an action may be slow, or make calls of its own.
    if (action) action();
    return struck;
}

const Fault* FaultyFileSystem::EnterOn(FileCall call, rtl::FileHandle file) {
    std::uint64_t offset = 0;
    {
        const std::lock_guard lock(mutex_);
        // A handle not opened through this object is reported at offset 0.
        if (const auto found = offsets_.find(file); found != offsets_.end()) offset = found->second;
    }
    // PathOf takes the mutex itself, and a std::mutex cannot be locked twice by one thread, so the
    // offset is read in its own locked block first.
    return Enter(call, PathOf(file), offset);
}

std::string FaultyFileSystem::PathOf(rtl::FileHandle file) const {
    const std::lock_guard lock(mutex_);
    const auto found = paths_.find(file);
    return found == paths_.end() ? std::string() : found->second;
}

void FaultyFileSystem::Opened(rtl::FileHandle file, const std::string& path) {
    const std::lock_guard lock(mutex_);
    paths_[file] = path;
    offsets_[file] = 0;
}

void FaultyFileSystem::Moved(rtl::FileHandle file, std::uint64_t offset) {
    const std::lock_guard lock(mutex_);
    offsets_[file] = offset;
}

int FaultyFileSystem::PassOn(FileCall call, rtl::FileHandle file,
                             const std::function<int(rtl::FileSystem&)>& real) {
    // PassOn ignores the fault's kind. A Short or Nothing fault on a seek, status, truncate or
    // sync acts like Fail, and the real call is skipped.
    if (const Fault* fault = EnterOn(call, file)) return fault->code;
    return real(Inner());
}

int FaultyFileSystem::Transfer(const Fault* fault, std::size_t count, std::size_t& transferred,
                               const std::function<int(std::size_t count)>& real) {
    // With no fault, the full count is passed on. Fail returns its code before anything moves;
    // Nothing reports success with 0 bytes and never calls the system.
    if (!fault) return real(count);
    switch (fault->kind) {
    case FaultKind::Fail: return fault->code;
    case FaultKind::Short: return real(ShortCount(count));
    case FaultKind::Nothing: transferred = 0; return 0;
    }
    return 0;
}

int FaultyFileSystem::LimitRead(std::uint64_t offset, std::size_t& count) const {
    // The limit at or before the offset fails the read; the next one cuts it.
    const auto next = readLimits_.upper_bound(offset);
    // With limits at 100 and 200, reads at 100 and at 250 both fail, and a 32-byte read at 90 is
    // cut to 10. The cut leaves at least one byte, since the next limit lies past the offset.
    if (next != readLimits_.begin()) return std::prev(next)->second;
    if (next != readLimits_.end()) count = static_cast<std::size_t>(std::min<std::uint64_t>(count, next->first - offset));
    return 0;
}

int FaultyFileSystem::OpenForReading(const std::string& path, rtl::FileHandle& file) {
    if (const Fault* fault = Enter(FileCall::OpenForReading, path, 0)) return fault->code;
    const int code = Inner().OpenForReading(path, file);
    if (code == 0) Opened(file, path);
    return code;
}

int FaultyFileSystem::OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                                     std::string& newEntry) {
    if (const Fault* fault = Enter(FileCall::OpenForWriting, path, 0)) return fault->code;
    const int code = Inner().OpenForWriting(path, permissions, file, newEntry);
    if (code == 0) Opened(file, path);
    return code;
}

int FaultyFileSystem::OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) {
    // Standard streams and temporary files get fixed names, so their records show that name rather
    // than a path.
    const std::string name = stream == rtl::StandardStream::Input ? "<standard input>" : "<standard output>";
    if (const Fault* fault = Enter(FileCall::OpenStandardStream, name, 0)) return fault->code;
    const int code = Inner().OpenStandardStream(stream, file);
    if (code == 0) Opened(file, name);
    return code;
}

int FaultyFileSystem::CreateTemporaryFile(rtl::FileHandle& file) {
    const std::string name = "<temporary file>";
    if (const Fault* fault = Enter(FileCall::CreateTemporaryFile, name, 0)) return fault->code;
    const int code = Inner().CreateTemporaryFile(file);
    if (code == 0) Opened(file, name);
    return code;
}

int FaultyFileSystem::Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    const Fault* fault = EnterOn(FileCall::Read, file);
    const int code = Transfer(fault, count, transferred, [&](std::size_t asked) {
        std::uint64_t offset;
        {
            const std::lock_guard lock(mutex_);
            // The offset is taken again under the lock, after any action has run; operator[] adds
            // an entry at 0 for an unknown handle.
            offset = offsets_[file];
            // A limit's code returns through Transfer as the read's result, so the offset below
            // stays put.
            if (const int limited = LimitRead(offset, asked)) return limited;
        }
        return Inner().Read(file, buffer, asked, transferred);
    });
    // The offset advances only on success, and only by what really moved: a Short read advances by
    // the bytes delivered, a Nothing fault by 0.
    if (code == 0) {
        const std::lock_guard lock(mutex_);
        offsets_[file] += transferred;
    }
    return code;
}

int FaultyFileSystem::ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                             std::size_t& transferred) {
    std::function<void()> action;
    {
        const std::lock_guard lock(mutex_);
        // The action is removed under the lock, so when several threads read at the same offset
        // only one of them runs it. It runs before Enter, and so before any BeforeCall action.
        if (const auto found = readActions_.find(offset); found != readActions_.end()) {
            action = std::move(found->second);
            readActions_.erase(found);
        }
    }
    if (action) action();
    const Fault* fault = Enter(FileCall::Read, PathOf(file), offset);
    return Transfer(fault, count, transferred, [&](std::size_t asked) {
        {
            const std::lock_guard lock(mutex_);
            if (const int limited = LimitRead(offset, asked)) return limited;
        }
        return Inner().ReadAt(file, offset, buffer, asked, transferred);
    });
}

int FaultyFileSystem::Write(rtl::FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) {
    const Fault* fault = EnterOn(FileCall::Write, file);
    const int code = Transfer(fault, count, transferred, [&](std::size_t asked) {
        if (storeLimit_) {
            std::uint64_t offset;
            {
                const std::lock_guard lock(mutex_);
                offset = offsets_[file];
            }
            // With a limit at 1000, a 64-byte write at tracked offset 990 is cut to 10 bytes, and
            // the next write, at 1000, fails with the limit's code.
            if (offset >= storeLimit_->offset) return storeLimit_->code;
            asked = static_cast<std::size_t>(std::min<std::uint64_t>(asked, storeLimit_->offset - offset));
        }
        return Inner().Write(file, buffer, asked, transferred);
    });
    if (code == 0) {
        const std::lock_guard lock(mutex_);
        offsets_[file] += transferred;
    }
    return code;
}

int FaultyFileSystem::Seek(rtl::FileHandle file, std::uint64_t offset) {
    const int code = PassOn(FileCall::Seek, file, [&](rtl::FileSystem& real) { return real.Seek(file, offset); });
    // A failing or struck seek leaves the tracked offset where it was.
    if (code == 0) Moved(file, offset);
    return code;
}

int FaultyFileSystem::Status(rtl::FileHandle file, rtl::FileStatus& status) {
    const int code = PassOn(FileCall::Status, file, [&](rtl::FileSystem& real) { return real.Status(file, status); });
    // Identity is dropped only on an exact match with the path recorded at open, so a file opened
    // under another spelling keeps it.
    if (code == 0 && withoutIdentity_.contains(PathOf(file))) status.identity.reset();
    return code;
}

int FaultyFileSystem::Truncate(rtl::FileHandle file, std::uint64_t length) {
    return PassOn(FileCall::Truncate, file, [&](rtl::FileSystem& real) { return real.Truncate(file, length); });
}

int FaultyFileSystem::Sync(rtl::FileHandle file) {
    return PassOn(FileCall::Sync, file, [&](rtl::FileSystem& real) { return real.Sync(file); });
}

int FaultyFileSystem::SyncAhead(rtl::FileHandle file) {
    return PassOn(FileCall::SyncAhead, file, [&](rtl::FileSystem& real) { return real.SyncAhead(file); });
}

void FaultyFileSystem::StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) {
    // The path is taken before the lock, since PathOf locks on its own. A write-back is neither
    // counted in Calls nor open to faults.
    const std::string path = PathOf(file);
    {
        const std::lock_guard lock(mutex_);
        const auto stored = offsets_.find(file);
        writeBacks_.push_back({path, offset, length, stored == offsets_.end() ? 0 : stored->second});
    }
    Inner().StartWriteBack(file, offset, length);
}

int FaultyFileSystem::SyncFolderEntry(const std::string& path) {
    if (const Fault* fault = Enter(FileCall::SyncFolderEntry, path, 0)) return fault->code;
    return Inner().SyncFolderEntry(path);
}

int FaultyFileSystem::Close(rtl::FileHandle file) {
    // The call is entered before the handle is forgotten, so its record still has the path and
    // offset.
    const Fault* fault = EnterOn(FileCall::Close, file);
    {
        const std::lock_guard lock(mutex_);
        paths_.erase(file);
        offsets_.erase(file);
    }
    // Like the real call, a failing close still releases the handle.
    const int code = Inner().Close(file);
    // A fault's code replaces whatever the real close reported.
    return fault ? fault->code : code;
}

int FaultyFileSystem::CloseAndRemove(rtl::FileHandle file) {
    const Fault* fault = EnterOn(FileCall::CloseAndRemove, file);
    {
        const std::lock_guard lock(mutex_);
        paths_.erase(file);
        offsets_.erase(file);
    }
    if (fault) {
        Inner().Close(file);
        return fault->code;
    }
    return Inner().CloseAndRemove(file);
}

}  // namespace testing_support
