#include "platform/rtl/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace rtl {
namespace {

// Large enough that system calls cost nothing next to the copying.
constexpr std::size_t kWriteBufferBytes = 1 << 20;

std::string ParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The code for a failed open: a missing file in a missing folder is an
// invalid name rather than a missing file.
int OpenFailureCode(FileSystem& files, const std::string& path, int error) {
    if (error == ENOENT) {
        FileStatus folder;
        if (files.PathStatus(ParentFolder(path), folder) != 0 || !folder.isDirectory) return io::kInvalidFilename;
    }
    return io::CodeFromErrno(error);
}

[[noreturn]] void CloseAndFail(FileSystem& files, int descriptor, int code) {
    files.Close(descriptor);
    throw EInOutError(code);
}

FileStatus StatusOrFail(FileSystem& files, int descriptor) {
    FileStatus status;
    if (const int error = files.Status(descriptor, status)) CloseAndFail(files, descriptor, io::CodeFromErrno(error));
    return status;
}

// Opens `path` for writing; reports whether the call created it.
int OpenForWriting(FileSystem& files, const std::string& path, unsigned permissions, int& descriptor, bool& created) {
    created = true;
    int error = files.Open(path, OpenMode::CreateNew, permissions, descriptor);
    if (error != EEXIST) return error;
    created = false;
    error = files.Open(path, OpenMode::WriteExisting, 0, descriptor);
    if (error != ENOENT) return error;
    // A dangling link: create the file it names.
    created = true;
    return files.Open(path, OpenMode::WriteAny, permissions, descriptor);
}

}  // namespace

RecordFile::RecordFile(int descriptor, unsigned recordSize, const FileStatus& status)
    : descriptor_(descriptor), recordSize_(recordSize), status_(status) {}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : descriptor_(other.descriptor_),
      recordSize_(other.recordSize_),
      status_(other.status_),
      position_(other.position_),
      fileOffset_(other.fileOffset_),
      pending_(std::move(other.pending_)),
      pendingBytes_(other.pendingBytes_),
      deferredReadFailure_(other.deferredReadFailure_) {
    other.descriptor_ = -1;
    other.pendingBytes_ = 0;
}

RecordFile::~RecordFile() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (const Exception&) {
        // Nobody is left to tell; Close is the call that reports.
    }
    ActiveFileSystem().Close(descriptor_);
}

RecordFile RecordFile::OpenForReading(const std::string& path, unsigned recordSize) {
    FileSystem& files = ActiveFileSystem();
    int descriptor = -1;
    if (const int error = files.Open(path, OpenMode::ReadOnly, 0, descriptor))
        throw EInOutError(OpenFailureCode(files, path, error));
    const FileStatus status = StatusOrFail(files, descriptor);
    if (status.isDirectory) CloseAndFail(files, descriptor, io::kAccessDenied);
    return RecordFile(descriptor, recordSize, status);
}

RecordFile RecordFile::Create(const std::string& path, unsigned recordSize, const RecordFile& source) {
    FileSystem& files = ActiveFileSystem();
    int descriptor = -1;
    bool created = false;
    if (const int error = OpenForWriting(files, path, source.status_.permissions & 0666, descriptor, created))
        throw EInOutError(OpenFailureCode(files, path, error));
    const FileStatus status = StatusOrFail(files, descriptor);
    if (status.device == source.status_.device && status.inode == source.status_.inode) {
        files.Close(descriptor);
        throw Exception("Source and output are the same file");
    }
    if (!created && status.isRegular) {
        if (const int error = files.Truncate(descriptor, 0)) CloseAndFail(files, descriptor, io::CodeFromErrno(error));
    }
    return RecordFile(descriptor, recordSize, status);
}

std::uint64_t RecordFile::Size() {
    RaiseDeferredReadFailure();
    Flush();
    FileStatus status;
    if (const int error = ActiveFileSystem().Status(descriptor_, status)) throw EInOutError(io::CodeFromErrno(error));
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
    if (fileOffset_ == position_) return;
    if (const int error = ActiveFileSystem().Seek(descriptor_, position_)) throw EInOutError(io::CodeFromErrno(error));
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
    PlaceFileOffset();
    FileSystem& files = ActiveFileSystem();
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t wanted = count * recordSize_;
    std::size_t total = 0;
    while (total < wanted) {
        std::size_t got = 0;
        if (const int error = files.Read(descriptor_, bytes + total, wanted - total, got)) {
            if (total < recordSize_) throw EInOutError(io::CodeFromErrno(error));
            // Hand over the whole records that did arrive; the failure follows.
            deferredReadFailure_ = io::CodeFromErrno(error);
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

void RecordFile::StoreBytes(const std::uint8_t* bytes, std::size_t count) {
    PlaceFileOffset();
    FileSystem& files = ActiveFileSystem();
    std::size_t stored = 0;
    while (stored < count) {
        std::size_t put = 0;
        if (const int error = files.Write(descriptor_, bytes + stored, count - stored, put))
            FailAfterPartialStore(io::CodeFromErrno(error), stored);
        if (put == 0) FailAfterPartialStore(io::kDiskFull, stored);
        stored += put;
        fileOffset_ += put;
    }
    position_ += count;
}

void RecordFile::FailAfterPartialStore(int code, std::size_t stored) {
    // Keep the whole records that reached the file, drop a part-record.
    const std::uint64_t kept = (position_ + stored) / recordSize_ * recordSize_;
    if (kept != fileOffset_ && ActiveFileSystem().Truncate(descriptor_, kept) == 0) fileOffset_ = kept;
    position_ = kept;
    throw EInOutError(code);
}

void RecordFile::DiscardContents() {
    pendingBytes_ = 0;
    if (const int error = ActiveFileSystem().Truncate(descriptor_, 0)) throw EInOutError(io::CodeFromErrno(error));
    position_ = 0;
    PlaceFileOffset();
}

void RecordFile::Close() {
    if (!IsOpen()) return;
    std::optional<EInOutError> flushFailure;
    try {
        Flush();
    } catch (const EInOutError& failure) {
        flushFailure = failure;
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    const int error = ActiveFileSystem().Close(descriptor);
    if (flushFailure) throw *flushFailure;
    RaiseDeferredReadFailure();
    if (error) throw EInOutError(io::CodeFromErrno(error));
}

}  // namespace rtl
