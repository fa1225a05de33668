/*
 * Gives record-granular reading and writing over a FileSystem handle. The factory functions open
 * the handle and read its status. For an output, they refuse a file that is the source or a busy
 * file before anything is cut. Writes gather in a 1 MiB buffer that Flush hands to StoreBytes.
 * position_ counts whole-record bytes, and fileOffset_ mirrors the handle's offset, so
 * PlaceFileOffset seeks only when the two differ or ReadRecordsAt may have moved the offset.
 */
#include "platform/rtl/RecordFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace rtl {
namespace {

// Large enough that system calls cost nothing next to the copying.
constexpr std::size_t kWriteBufferBytes = 1 << 20;

void Check(int code) {
    if (code != io::kSuccess) throw EInOutError(code);
}

// Used for handles that no RecordFile owns yet, so nothing else would close them once this throws.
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

RecordFile::RecordFile(FileSystem& files, FileHandle file, unsigned recordSize, const FileStatus& status,
                       std::string createdPath)
    : files_(&files), file_(file), recordSize_(recordSize), status_(status), createdPath_(std::move(createdPath)) {}

// Leaves other with kNoFile and no pending bytes, so its destructor neither flushes nor closes
// anything.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : files_(other.files_),
      file_(std::exchange(other.file_, kNoFile)),
      recordSize_(other.recordSize_),
      status_(other.status_),
      isStandardStream_(other.isStandardStream_),
      createdPath_(std::move(other.createdPath_)),
      position_(other.position_),
      fileOffset_(other.fileOffset_),
      pending_(std::move(other.pending_)),
      pendingBytes_(std::exchange(other.pendingBytes_, 0)),
      deferredReadFailure_(other.deferredReadFailure_),
      writeBackFrom_(other.writeBackFrom_),
      syncAhead_(std::move(other.syncAhead_)),
      syncedAheadTo_(other.syncedAheadTo_),
      synced_(other.synced_),
      fileOffsetMoved_(other.fileOffsetMoved_.load()) {}

// A flush failure is dropped here, and a sync ahead still running is awaited before the handle is
// closed under it.
RecordFile::~RecordFile() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (const Exception&) {
        // Nobody is left to tell; Close is the call that reports.
    }
    syncAhead_.Await();
    files_->Close(file_);
}

// Opening a folder for reading can succeed, so the status decides whether it is refused as access
// denied.
RecordFile RecordFile::OpenForReading(FileSystem& files, const std::string& path, unsigned recordSize) {
    FileHandle file = kNoFile;
    Check(files.OpenForReading(path, file));
    const FileStatus status = StatusOrFail(files, file);
    if (status.isDirectory) CloseAndFail(files, file, io::kAccessDenied);
    return RecordFile(files, file, recordSize, status);
}

// The handle is opened without truncating and checked against source and busy; only then is it
// cut, so a refused alias keeps its data. The 0666 mask drops execute bits, so a source with 0755
// gives a new file 0644.
RecordFile RecordFile::Create(FileSystem& files, const std::string& path, unsigned recordSize,
                              const RecordFile& source, const std::vector<const RecordFile*>& busy) {
    FileHandle file = kNoFile;
    std::string newEntry;
    Check(files.OpenForWriting(path, source.status_.permissions & 0666, file, newEntry));
    const FileStatus status = StatusOrFail(files, file);
    RefuseFileInUse(files, file, status, source, busy);
    // An empty newEntry means the file already existed; only such a regular file is cut.
    if (newEntry.empty() && status.isRegular) {
        if (const int code = files.Truncate(file, 0)) CloseAndFail(files, file, code);
    }
    return RecordFile(files, file, recordSize, status, std::move(newEntry));
}

void RecordFile::RefuseFileInUse(FileSystem& files, FileHandle file, const FileStatus& status,
                                 const RecordFile& source, const std::vector<const RecordFile*>& busy) {
    const auto refuse = [&](const char* why) {
        files.Close(file);
        throw Exception(why);
    };
    if (IsSameFile(status, source.status_)) refuse("Source and output are the same file");
    for (const RecordFile* other : busy)
        if (IsSameFile(status, other->status_)) refuse("Output file is already open");
}

RecordFile RecordFile::OpenStandardInput(FileSystem& files, unsigned recordSize) {
    FileHandle file = kNoFile;
    Check(files.OpenStandardStream(StandardStream::Input, file));
    return OnStandardStream(files, file, recordSize, StatusOrFail(files, file));
}

RecordFile RecordFile::OpenStandardOutput(FileSystem& files, unsigned recordSize, const RecordFile& source,
                                          const std::vector<const RecordFile*>& busy) {
    FileHandle file = kNoFile;
    Check(files.OpenStandardStream(StandardStream::Output, file));
    const FileStatus status = StatusOrFail(files, file);
    // Only a regular file can be read as a source and written as an output.
    if (status.isRegular) RefuseFileInUse(files, file, status, source, busy);
    return OnStandardStream(files, file, recordSize, status);
}

RecordFile RecordFile::OnStandardStream(FileSystem& files, FileHandle file, unsigned recordSize,
                                        const FileStatus& status) {
    RecordFile standard(files, file, recordSize, status);
    standard.isStandardStream_ = true;
    return standard;
}

RecordFile RecordFile::CreateTemporary(FileSystem& files, unsigned recordSize) {
    FileHandle file = kNoFile;
    Check(files.CreateTemporaryFile(file));
    return RecordFile(files, file, recordSize, StatusOrFail(files, file));
}

// Pending bytes are stored first so that the size includes them. The size then counts whole
// records only: 10 bytes of 4-byte records make 2.
std::uint64_t RecordFile::Size() {
    RaiseDeferredReadFailure();
    Flush();
    FileStatus status;
    Check(files_->Status(file_, status));
    return status.size / recordSize_;
}

bool RecordFile::AtEnd() { return position_ / recordSize_ >= Size(); }

// The guard keeps record * recordSize_ from wrapping. Pending bytes belong at the old position, so
// they are stored before position_ changes.
void RecordFile::Seek(std::uint64_t record) {
    if (record > UINT64_MAX / recordSize_) throw EInOutError(io::kInvalidParameter);
    RaiseDeferredReadFailure();
    Flush();
    position_ = record * recordSize_;
    PlaceFileOffset();
}

void RecordFile::LeaveStandardInputAtEnd() {
    if (!isStandardStream_ || !status_.isRegular) return;
    FileSystem& files = *files_;
    FileStatus status;
    Check(files.Status(file_, status));
    Check(files.Seek(file_, status.size));
    fileOffsetMoved_ = false;
    fileOffset_ = status.size;
    // The position is rounded down to whole records: a 10-byte file with 4-byte records leaves
    // position_ at 8 while fileOffset_ is 10, so the next positioned call seeks back to 8.
    position_ = status.size / recordSize_ * recordSize_;
}

// The exchange reads and clears the move flag in one step, so a seek happens after ReadRecordsAt
// even when the cached offsets agree.
void RecordFile::PlaceFileOffset() {
    const bool moved = fileOffsetMoved_.exchange(false);
    if (fileOffset_ == position_ && !moved) return;
    Check(files_->Seek(file_, position_));
    fileOffset_ = position_;
}

void RecordFile::RaiseDeferredReadFailure() {
    if (deferredReadFailure_ == 0) return;
    const int code = deferredReadFailure_;
    deferredReadFailure_ = 0;
    throw EInOutError(code);
}

// Reads in a loop, because the system may deliver fewer bytes than asked; a read of zero bytes
// ends the loop.
std::size_t RecordFile::ReadRecords(void* buffer, std::size_t count) {
    RaiseDeferredReadFailure();
    // A stream cannot go back to a part-record it delivered, which is its
    // end anyway.
    if (!IsStream()) PlaceFileOffset();
    FileSystem& files = *files_;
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
    // A part-record is not counted: 10 bytes of 4-byte records give 2 records, and position_
    // advances 8 while fileOffset_ advances 10.
    const std::size_t records = total / recordSize_;
    position_ += records * recordSize_;
    return records;
}

// Reads by absolute offset through ReadAt and leaves position_ and fileOffset_ alone; it only sets
// the flag, so the owner seeks again later.
RecordFile::RecordsRead RecordFile::ReadRecordsAt(std::uint64_t record, void* buffer, std::size_t count) const {
    if (record > UINT64_MAX / recordSize_) return {0, io::kInvalidParameter};
    fileOffsetMoved_ = true;
    FileSystem& files = *files_;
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

// Least significant byte first: with 4-byte records, 0x01020304 is stored as 04 03 02 01, and with
// 1-byte records only 04 is stored. bytes holds 4, so recordSize_ must not exceed 4.
void RecordFile::WriteRecord(std::uint32_t value) {
    std::uint8_t bytes[4];
    for (unsigned i = 0; i < recordSize_; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    AppendPending(bytes, recordSize_);
}

// Flushing before a direct store keeps the bytes in order. With 600 KiB pending, 500 KiB more
// flushes the 600 KiB and buffers the 500; 2 MiB more flushes and is then stored at once.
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

// Allocated on first use and left uninitialised, since only bytes below pendingBytes_ are read.
// Every append is whole records and 1 MiB is a multiple of both record sizes, so a buffer that is
// not full always has room for one more record.
void RecordFile::AppendPending(const std::uint8_t* bytes, std::size_t count) {
    if (!pending_) pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(kWriteBufferBytes);
    std::memcpy(pending_.get() + pendingBytes_, bytes, count);
    pendingBytes_ += count;
    if (pendingBytes_ == kWriteBufferBytes) Flush();
}

// The count is zeroed before storing, so a later Flush from Close or the destructor does not
// repeat a failed store.
void RecordFile::Flush() {
    if (pendingBytes_ == 0) return;
    const std::size_t count = pendingBytes_;
    // Whatever happens, these bytes are not offered to the file again.
    pendingBytes_ = 0;
    StoreBytes(pending_.get(), count);
}

// Offers only what was stored since the last call. For example, after 6 MiB stored from offset 0,
// write-back starts on those 6 MiB and a sync ahead is tried; syncedAheadTo_ becomes 6 MiB only if
// Start accepts it.
void RecordFile::StartWriteBack() {
    if (!status_.isRegular) return;
    // A discard or a seek back starts the stored bytes afresh.
    if (position_ < writeBackFrom_) writeBackFrom_ = position_;
    syncedAheadTo_ = std::min(syncedAheadTo_, position_);
    if (position_ == writeBackFrom_) return;
    files_->StartWriteBack(file_, writeBackFrom_, position_ - writeBackFrom_);
    writeBackFrom_ = position_;
    if (position_ - syncedAheadTo_ >= kSyncAheadBytes && syncAhead_.Start(*files_, file_)) syncedAheadTo_ = position_;
}

// A short write loops on, and a write that takes nothing counts as a full disk.
void RecordFile::StoreBytes(const std::uint8_t* bytes, std::size_t count) {
    PlaceFileOffset();
    FileSystem& files = *files_;
    std::size_t stored = 0;
    while (stored < count) {
        std::size_t put = 0;
        if (const int code = files.Write(file_, bytes + stored, count - stored, put))
            FailAfterPartialStore(code, stored);
        if (put == 0) FailAfterPartialStore(io::kDiskFull, stored);
        stored += put;
        fileOffset_ += put;
        synced_ = false;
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
    const int trimFailure = kept != fileOffset_ ? files_->Truncate(file_, kept) : io::kSuccess;
    synced_ = false;
    position_ = kept;
    throw EInOutError(trimFailure != io::kSuccess ? trimFailure : code);
}

// Pending bytes always go. For any other file the content is cut, and because fileOffset_ no
// longer matches 0, the handle moves back to 0.
void RecordFile::DiscardContents() {
    pendingBytes_ = 0;
    if (isStandardStream_) return;
    synced_ = false;
    Check(files_->Truncate(file_, 0));
    position_ = 0;
    PlaceFileOffset();
}

// Flushes first, then awaits a running sync ahead and raises its failure, then syncs the file and
// the folder entry that Create made. synced_ is set only after all of these succeed.
void RecordFile::Sync() {
    Flush();
    if (!status_.isRegular || synced_) return;
    Check(syncAhead_.Await());
    Check(files_->Sync(file_));
    if (!createdPath_.empty()) Check(files_->SyncFolderEntry(createdPath_));
    synced_ = true;
}

// file_ is cleared before the system close, so a throw leaves the object closed. Failures are
// raised in order: the flush's, then a deferred read's, then the close's own.
void RecordFile::Close() {
    if (!IsOpen()) return;
    std::optional<EInOutError> flushFailure;
    try {
        Flush();
    } catch (const EInOutError& failure) {
        flushFailure = failure;
    }
    syncAhead_.Await();
    const FileHandle file = file_;
    file_ = kNoFile;
    const int code = files_->Close(file);
    if (flushFailure) throw *flushFailure;
    RaiseDeferredReadFailure();
    Check(code);
}

// Pending writes are dropped without being stored. A regular file with no created entry that is
// not a standard stream is cut to zero. A created file is removed through its handle. Both results
// are gathered first, so the handle is always closed.
void RecordFile::Abandon() {
    if (!IsOpen()) return;
    pendingBytes_ = 0;
    syncAhead_.Await();
    const FileHandle file = std::exchange(file_, kNoFile);
    const bool emptiedByCreate = !isStandardStream_ && status_.isRegular && createdPath_.empty();
    const int emptied = emptiedByCreate ? files_->Truncate(file, 0) : io::kSuccess;
    // Found through the handle, never by its name.
    const int closed = createdPath_.empty() ? files_->Close(file) : files_->CloseAndRemove(file);
    for (const int code : {emptied, closed}) Check(code);
}

}  // namespace rtl
