/*
 * Wraps another file system so that how far the command has read its source can be asked while it
 * runs, and its calls fail once cancellation is requested. The first file opened for reading with
 * success becomes the source; Status on it records its size, and each successful Read or ReadAt on
 * it adds to the count of bytes read. DoneFraction divides the two. Seek, Truncate, Close, Remove
 * and SyncFolderEntry pass on even after a stop, so the output can still be taken back.
 */
#include "filemanager/ProgressFileSystem.h"

#include <algorithm>

namespace filemanager {

double ProgressFileSystem::DoneFraction() const {
    const std::uint64_t total = sourceBytes_;
    // Until Status has been called on the source its size is 0, and the fraction stays 0.
    if (total == 0) return 0;
    // Reads past the recorded size are capped, so the result never exceeds 1: 300 bytes read of
    // 200 gives 1.
    return static_cast<double>(std::min<std::uint64_t>(readBytes_, total)) / static_cast<double>(total);
}

// The first file opened for reading is the command's source.
int ProgressFileSystem::OpenForReading(const std::string& path, rtl::FileHandle& file) {
    if (Stopped()) return kCancelledCode;
    const int code = inner_.OpenForReading(path, file);
    rtl::FileHandle none = rtl::kNoFile;
    // Only an open that finds source_ still kNoFile claims it; after Close it holds kClosedFile,
    // so no later open becomes the source.
    if (code == 0) source_.compare_exchange_strong(none, file);
    return code;
}

int ProgressFileSystem::OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                                       std::string& newEntry) {
    if (Stopped()) return kCancelledCode;
    return inner_.OpenForWriting(path, permissions, file, newEntry);
}

int ProgressFileSystem::OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) {
    if (Stopped()) return kCancelledCode;
    return inner_.OpenStandardStream(stream, file);
}

int ProgressFileSystem::CreateTemporaryFile(rtl::FileHandle& file) {
    if (Stopped()) return kCancelledCode;
    return inner_.CreateTemporaryFile(file);
}

void ProgressFileSystem::CountRead(rtl::FileHandle file, std::size_t transferred) {
    // Reads of any other file, such as a header or temporary file, leave the count unchanged.
    if (file == source_) readBytes_ += transferred;
}

int ProgressFileSystem::Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    if (Stopped()) return kCancelledCode;
    const int code = inner_.Read(file, buffer, count, transferred);
    // A failed read adds nothing, even if it reports bytes transferred.
    if (code == 0) CountRead(file, transferred);
    return code;
}

int ProgressFileSystem::Write(rtl::FileHandle file, const void* buffer, std::size_t count,
                              std::size_t& transferred) {
    if (Stopped()) return kCancelledCode;
    return inner_.Write(file, buffer, count, transferred);
}

int ProgressFileSystem::ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                               std::size_t& transferred) {
    if (Stopped()) return kCancelledCode;
    const int code = inner_.ReadAt(file, offset, buffer, count, transferred);
    if (code == 0) CountRead(file, transferred);
    return code;
}

int ProgressFileSystem::Seek(rtl::FileHandle file, std::uint64_t offset) { return inner_.Seek(file, offset); }

// Once stopped, a status is refused too: the output's identity is what a
// command checks just before it empties an existing output.
int ProgressFileSystem::Status(rtl::FileHandle file, rtl::FileStatus& status) {
    if (Stopped()) return kCancelledCode;
    const int code = inner_.Status(file, status);
    // Only the source's size is kept; a status of any other file changes nothing.
    if (code == 0 && file == source_) sourceBytes_ = status.size;
    return code;
}

// Passes also once stopped: the output the command holds is what is left
// to cut, and taking it back empties it.
int ProgressFileSystem::Truncate(rtl::FileHandle file, std::uint64_t length) { return inner_.Truncate(file, length); }

int ProgressFileSystem::Sync(rtl::FileHandle file) {
    if (Stopped()) return kCancelledCode;
    return inner_.Sync(file);
}

void ProgressFileSystem::StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) {
    // It returns nothing, so once stopped the call is skipped silently.
    if (!Stopped()) inner_.StartWriteBack(file, offset, length);
}

int ProgressFileSystem::SyncAhead(rtl::FileHandle file) {
    if (Stopped()) return kCancelledCode;
    return inner_.SyncAhead(file);
}

int ProgressFileSystem::SyncFolderEntry(const std::string& path) { return inner_.SyncFolderEntry(path); }

// A handle's number may be given again to a file opened later.
int ProgressFileSystem::Close(rtl::FileHandle file) {
    rtl::FileHandle source = file;
    // Only the source's handle is swapped for kClosedFile; closing another file leaves source_ as
    // it was.
    source_.compare_exchange_strong(source, kClosedFile);
    return inner_.Close(file);
}

// Passes after a stop too, so an output can be removed as it is taken back.
int ProgressFileSystem::Remove(const std::string& path) { return inner_.Remove(path); }

}  // namespace filemanager
