// A file system for tests that passes every call on to the system's, keeps
// a record of each, and makes chosen calls fail, come up short, or run an
// action first. A read at a position of its own (ReadAt) counts as a read;
// such reads may come from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/ForwardingFileSystem.h"

namespace testing_support {

enum class FileCall {
    OpenForReading,
    OpenForWriting,
    OpenStandardStream,
    CreateTemporaryFile,
    Read,
    Write,
    Seek,
    Status,
    Truncate,
    Sync,
    SyncAhead,
    SyncFolderEntry,
    Close,
    CloseAndRemove,
};

std::string CallName(FileCall call);

struct CallRecord {
    FileCall call;
    int occurrence;        // 1 for the first call of its kind
    std::string path;      // the file the call concerns
    std::uint64_t offset;  // the handle's offset before the call, or where a ReadAt reads; 0 without one
};

struct WriteBackRecord {
    std::string path;
    std::uint64_t offset;
    std::uint64_t length;
    std::uint64_t stored;  // the bytes of the file stored by then
};

// Short and Nothing are for reads and writes only.
enum class FaultKind {
    Fail,     // the call does nothing and reports `error`
    Short,    // a read or write moves fewer bytes than asked, but at least one
    Nothing,  // a read or write moves no bytes and reports success
};

struct Fault {
    FileCall call;
    int occurrence;  // which call of that kind, from 1
    FaultKind kind = FaultKind::Fail;
    int code = 0;  // the I/O result code that a failing call reports
};

class FaultyFileSystem final : public rtl::ForwardingFileSystem {
public:
    explicit FaultyFileSystem(std::vector<Fault> faults = {})
        : ForwardingFileSystem(rtl::SystemFileSystem()), faults_(std::move(faults)) {}

    // Runs `action` just before the chosen call is passed on.
    void BeforeCall(FileCall call, int occurrence, std::function<void()> action);

    // Lets no write store anything at or past byte `offset` of its file, as
    // a disk that fills there: a write that reaches it is cut short, the
    // next one fails with `code`.
    void StoreNothingFrom(std::uint64_t offset, int code) { storeLimit_ = StoreLimit{offset, code}; }

    // Lets no read deliver byte `offset` or any after it, up to the next
    // such offset: a read that reaches it is cut short there, one that
    // starts at or past it fails with `code`.
    void FailReadsFrom(std::uint64_t offset, int code) { readLimits_[offset] = code; }
    // Runs `action` just before the first read that starts at byte `offset`.
    void BeforeReadAt(std::uint64_t offset, std::function<void()> action) { readActions_[offset] = std::move(action); }
    // Tells no identity in the status of a file opened as `path`, as a
    // system may not know it.
    void TellNoIdentityOf(const std::string& path) { withoutIdentity_.insert(path); }

    int OpenForReading(const std::string& path, rtl::FileHandle& file) override;
    int OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                       std::string& newEntry) override;
    int OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) override;
    int CreateTemporaryFile(rtl::FileHandle& file) override;
    int Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) override;
    int Write(rtl::FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) override;
    int ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& transferred) override;
    int Seek(rtl::FileHandle file, std::uint64_t offset) override;
    int Status(rtl::FileHandle file, rtl::FileStatus& status) override;
    int Truncate(rtl::FileHandle file, std::uint64_t length) override;
    int Sync(rtl::FileHandle file) override;
    // Passed on and noted, never made to fail: it reports nothing.
    void StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) override;
    // Recorded at the bytes of the file stored by then.
    int SyncAhead(rtl::FileHandle file) override;
    int SyncFolderEntry(const std::string& path) override;
    int Close(rtl::FileHandle file) override;
    // A fault leaves the file where it is, closed.
    int CloseAndRemove(rtl::FileHandle file) override;

    // Every call so far, in order. Read them once the calls are over.
    const std::vector<CallRecord>& Calls() const { return calls_; }
    // The calls that a fault struck, in order.
    const std::vector<CallRecord>& Struck() const { return struck_; }
    // Every write-back started, in order.
    const std::vector<WriteBackRecord>& WriteBacks() const { return writeBacks_; }
    // Handles opened through this object and not yet closed.
    std::size_t OpenHandles() const;

private:
    // Records a call on `path` at `offset` and runs the action set for it;
    // the fault that strikes it, if any.
    const Fault* Enter(FileCall call, std::string path, std::uint64_t offset);
    // The same for a call on a handle, at the handle's offset.
    const Fault* EnterOn(FileCall call, rtl::FileHandle file);
    std::string PathOf(rtl::FileHandle file) const;
    // Passes a call on a handle to the real file system unless a fault strikes it.
    int PassOn(FileCall call, rtl::FileHandle file, const std::function<int(rtl::FileSystem&)>& real);
    // A read or write of up to `count` bytes, which `real` makes; `fault` strikes it.
    int Transfer(const Fault* fault, std::size_t count, std::size_t& transferred,
                 const std::function<int(std::size_t count)>& real);
    // The bytes a read at `offset` may deliver of `count`, or the code it fails with.
    int LimitRead(std::uint64_t offset, std::size_t& count) const;
    void Opened(rtl::FileHandle file, const std::string& path);
    void Moved(rtl::FileHandle file, std::uint64_t offset);

    struct StoreLimit {
        std::uint64_t offset;
        int code;
    };

    mutable std::mutex mutex_;  // for what follows, which calls from several threads share
    std::vector<Fault> faults_;
    std::optional<StoreLimit> storeLimit_;
    std::map<std::uint64_t, int> readLimits_;
    std::map<std::uint64_t, std::function<void()>> readActions_;
    std::map<std::pair<FileCall, int>, std::function<void()>> actions_;
    std::map<FileCall, int> counts_;
    std::map<rtl::FileHandle, std::string> paths_;
    std::map<rtl::FileHandle, std::uint64_t> offsets_;  // followed through seeks, reads and writes
    std::vector<CallRecord> calls_;
    std::vector<CallRecord> struck_;
    std::vector<WriteBackRecord> writeBacks_;
    std::set<std::string> withoutIdentity_;
};

}  // namespace testing_support
