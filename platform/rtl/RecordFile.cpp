#include "platform/rtl/RecordFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace rtl {
namespace {

// Large enough that system calls cost nothing next to the copying.
constexpr std::size_t kWriteBufferBytes = 1 << 20;

void Check(int code) {
    if (code != io::kSuccess) throw EInOutError(code);
}

[[noreturn]] void CloseAndFail(FileSystem& files, FileHandle file, int code) {
    files.Close(file);
    throw EInOutError(code);
}

FileStatus StatusOrFail(FileSystem& files, FileHandle file) {
    FileStatus status;
    if (const int code = files.Status(file, status)) CloseAndFail(files, file, code);
    return status;
}

}  // namespace

// A sync ahead on a thread of its own. Its failure is read once the thread is joined.
struct RecordFile::BackgroundSync {
    std::thread thread;
    std::atomic<bool> running = false;
    int failure = io::kSuccess;
};

RecordFile::RecordFile(FileHandle file, unsigned recordSize, const FileStatus& status, std::string createdPath)
    : file_(file), recordSize_(recordSize), status_(status), createdPath_(std::move(createdPath)) {}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : file_(other.file_),
      recordSize_(other.recordSize_),
      status_(other.status_),
      isStandardStream_(other.isStandardStream_),
      createdPath_(std::move(other.createdPath_)),
      position_(other.position_),
      fileOffset_(other.fileOffset_),
      pending_(std::move(other.pending_)),
      pendingBytes_(other.pendingBytes_),
      deferredReadFailure_(other.deferredReadFailure_),
      writeBackFrom_(other.writeBackFrom_),
      backgroundSync_(std::move(other.backgroundSync_)),
      syncedAheadTo_(other.syncedAheadTo_),
      fileOffsetMoved_(other.fileOffsetMoved_.load()) {
    other.file_ = kNoFile;
    other.pendingBytes_ = 0;
}

RecordFile::~RecordFile() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (const Exception&) {
        // Nobody is left to tell; Close is the call that reports.
    }
    AwaitSyncAhead();
    ActiveFileSystem().Close(file_);
}

RecordFile RecordFile::OpenForReading(const std::string& path, unsigned recordSize) {
    FileSystem& files = ActiveFileSystem();
    FileHandle file = kNoFile;
    Check(files.OpenForReading(path, file));
    const FileStatus status = StatusOrFail(files, file);
    if (status.isDirectory) CloseAndFail(files, file, io::kAccessDenied);
    return RecordFile(file, recordSize, status);
}

RecordFile RecordFile::Create(const std::string& path, unsigned recordSize, const RecordFile& source,
                              const std::vector<const RecordFile*>& busy) {
    FileSystem& files = ActiveFileSystem();
    FileHandle file = kNoFile;
    bool created = false;
    Check(files.OpenForWriting(path, source.status_.permissions & 0666, file, created));
    const FileStatus status = StatusOrFail(files, file);
    const auto refuse = [&](const char* why) {
        files.Close(file);
        throw Exception(why);
    };
    if (IsSameFile(status, source.status_)) refuse("Source and output are the same file");
    for (const RecordFile* other : busy)
        if (IsSameFile(status, other->status_)) refuse("Output file is already open");
    if (!created && status.isRegular) {
        if (const int code = files.Truncate(file, 0)) CloseAndFail(files, file, code);
    }
    return RecordFile(file, recordSize, status, created ? path : std::string());
}

RecordFile RecordFile::OpenStandardStream(StandardStream stream, unsigned recordSize) {
    FileSystem& files = ActiveFileSystem();
    FileHandle file = kNoFile;
    Check(files.OpenStandardStream(stream, file));
    RecordFile standard(file, recordSize, StatusOrFail(files, file));
    standard.isStandardStream_ = true;
    return standard;
}

RecordFile RecordFile::CreateTemporary(unsigned recordSize) {
    FileSystem& files = ActiveFileSystem();
    FileHandle file = kNoFile;
    Check(files.CreateTemporaryFile(file));
    return RecordFile(file, recordSize, StatusOrFail(files, file));
}

std::uint64_t RecordFile::Size() {
    RaiseDeferredReadFailure();
    Flush();
    FileStatus status;
    Check(ActiveFileSystem().Status(file_, status));
    return status.size / recordSize_;
}

bool RecordFile::AtEnd() { return position_ / recordSize_ >= Size(); }

void RecordFile::Seek(std::uint64_t record) {
    if (record > UINT64_MAX / recordSize_) throw EInOutError(io::kInvalidParameter);
    RaiseDeferredReadFailure();
    Flush();
    position_ = record * recordSize_;
    PlaceFileOffset();
}

void RecordFile::PlaceFileOffset() {
    const bool moved = fileOffsetMoved_.exchange(false);
    if (fileOffset_ == position_ && !moved) return;
    Check(ActiveFileSystem().Seek(file_, position_));
    fileOffset_ = position_;
}

void RecordFile::RaiseDeferredReadFailure() {
    if (deferredReadFailure_ == 0) return;
    const int code = deferredReadFailure_;
    deferredReadFailure_ = 0;
    throw EInOutError(code);
}

std::size_t RecordFile::ReadRecords(void* buffer, std::size_t count) {
    RaiseDeferredReadFailure();
    // A stream cannot go back to a part-record it delivered, which is its
    // end anyway.
    if (!IsStream()) PlaceFileOffset();
    FileSystem& files = ActiveFileSystem();
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t wanted = count * recordSize_;
    std::size_t total = 0;
    while (total < wanted) {
        std::size_t got = 0;
        if (const int code = files.Read(file_, bytes + total, wanted - total, got)) {
            if (total < recordSize_) throw EInOutError(code);
            // Hand over the whole records that did arrive; the failure follows.
            deferredReadFailure_ = code;
            break;
        }
        if (got == 0) break;
        total += got;
        fileOffset_ += got;
    }
    const std::size_t records = total / recordSize_;
    position_ += records * recordSize_;
    return records;
}

RecordFile::RecordsRead RecordFile::ReadRecordsAt(std::uint64_t record, void* buffer, std::size_t count) const {
    if (record > UINT64_MAX / recordSize_) return {0, io::kInvalidParameter};
    fileOffsetMoved_ = true;
    FileSystem& files = ActiveFileSystem();
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t start = record * recordSize_;
    const std::size_t wanted = count * recordSize_;
    std::size_t total = 0;
    int failure = 0;
    while (total < wanted) {
        std::size_t got = 0;
        failure = files.ReadAt(file_, start + total, bytes + total, wanted - total, got);
        if (failure != io::kSuccess || got == 0) break;
        total += got;
    }
    return {total / recordSize_, failure};
}

void RecordFile::WriteRecord(std::uint32_t value) {
    std::uint8_t bytes[4];
    for (unsigned i = 0; i < recordSize_; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    AppendPending(bytes, recordSize_);
}

void RecordFile::WriteRecords(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const std::size_t size = count * recordSize_;
    if (pendingBytes_ + size <= kWriteBufferBytes) {
        AppendPending(bytes, size);
        return;
    }
    Flush();
    if (size >= kWriteBufferBytes)
        StoreBytes(bytes, size);
    else
        AppendPending(bytes, size);
}

void RecordFile::AppendPending(const std::uint8_t* bytes, std::size_t count) {
    if (!pending_) pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(kWriteBufferBytes);
    std::memcpy(pending_.get() + pendingBytes_, bytes, count);
    pendingBytes_ += count;
    if (pendingBytes_ == kWriteBufferBytes) Flush();
}

void RecordFile::Flush() {
    if (pendingBytes_ == 0) return;
    const std::size_t count = pendingBytes_;
    // Whatever happens, these bytes are not offered to the file again.
    pendingBytes_ = 0;
    StoreBytes(pending_.get(), count);
}

void RecordFile::StartWriteBack() {
    if (!status_.isRegular) return;
    // A discard or a seek back starts the stored bytes afresh.
    if (position_ < writeBackFrom_) writeBackFrom_ = position_;
    syncedAheadTo_ = std::min(syncedAheadTo_, position_);
    if (position_ == writeBackFrom_) return;
    ActiveFileSystem().StartWriteBack(file_, writeBackFrom_, position_ - writeBackFrom_);
    writeBackFrom_ = position_;
    if (position_ - syncedAheadTo_ >= kSyncAheadBytes) StartSyncAhead();
}

void RecordFile::StartSyncAhead() {
    if (!backgroundSync_) backgroundSync_ = std::make_unique<BackgroundSync>();
    BackgroundSync& sync = *backgroundSync_;
    if (sync.running) return;
    if (sync.thread.joinable()) sync.thread.join();
    // After a failure Sync has the news; more syncs ahead would not help.
    if (sync.failure != io::kSuccess) return;
    sync.running = true;
    try {
        sync.thread = std::thread([&sync, &files = ActiveFileSystem(), file = file_] {
            if (const int code = files.SyncAhead(file)) sync.failure = code;
            sync.running = false;
        });
    } catch (const std::system_error&) {
        // No thread to spare: Sync forces it all in the end.
        sync.running = false;
        return;
    }
    syncedAheadTo_ = position_;
}

int RecordFile::AwaitSyncAhead() noexcept {
    if (!backgroundSync_) return io::kSuccess;
    if (backgroundSync_->thread.joinable()) backgroundSync_->thread.join();
    return backgroundSync_->failure;
}

void RecordFile::StoreBytes(const std::uint8_t* bytes, std::size_t count) {
    PlaceFileOffset();
    FileSystem& files = ActiveFileSystem();
    std::size_t stored = 0;
    while (stored < count) {
        std::size_t put = 0;
        if (const int code = files.Write(file_, bytes + stored, count - stored, put))
            FailAfterPartialStore(code, stored);
        if (put == 0) FailAfterPartialStore(io::kDiskFull, stored);
        stored += put;
        fileOffset_ += put;
    }
    position_ += count;
}

void RecordFile::FailAfterPartialStore(int code, std::size_t stored) {
    // Keep the whole records that reached the file, drop a part-record.
    // Truncating leaves the handle's offset where it was, so the next store
    // moves it back to the last whole record first.
    const std::uint64_t reached = position_ + stored;
    // A standard stream is never cut: what reached it stays.
    const std::uint64_t kept = isStandardStream_ ? reached : reached / recordSize_ * recordSize_;
    // A part-record that cannot be cut off stays behind the whole records:
    // that failure is the one the file's content now shows.
    const int trimFailure = kept != fileOffset_ ? ActiveFileSystem().Truncate(file_, kept) : io::kSuccess;
    position_ = kept;
    throw EInOutError(trimFailure != io::kSuccess ? trimFailure : code);
}

void RecordFile::DiscardContents() {
    pendingBytes_ = 0;
    if (isStandardStream_) return;
    Check(ActiveFileSystem().Truncate(file_, 0));
    position_ = 0;
    PlaceFileOffset();
}

void RecordFile::Sync() {
    Flush();
    if (!status_.isRegular) return;
    Check(AwaitSyncAhead());
    FileSystem& files = ActiveFileSystem();
    Check(files.Sync(file_));
    if (!createdPath_.empty()) Check(files.SyncFolderEntry(createdPath_));
}

void RecordFile::Close() {
    if (!IsOpen()) return;
    std::optional<EInOutError> flushFailure;
    try {
        Flush();
    } catch (const EInOutError& failure) {
        flushFailure = failure;
    }
    AwaitSyncAhead();
    const FileHandle file = file_;
    file_ = kNoFile;
    const int code = ActiveFileSystem().Close(file);
    if (flushFailure) throw *flushFailure;
    RaiseDeferredReadFailure();
    Check(code);
}

}  // namespace rtl
