#include "filemanager/ProgressFileSystem.h"

#include <algorithm>

namespace filemanager {

double ProgressFileSystem::DoneFraction() const {
    const std::uint64_t total = sourceBytes_;
    if (total == 0) return 0;
    return static_cast<double>(std::min<std::uint64_t>(readBytes_, total)) / static_cast<double>(total);
}

std::optional<std::string> ProgressFileSystem::BegunOutput() const {
    const std::lock_guard lock(outputLock_);
    if (!outputBegun_) return std::nullopt;
    return outputPath_;
}

// The first file opened for reading is the command's source.
int ProgressFileSystem::OpenForReading(const std::string& path, rtl::FileHandle& file) {
    const int code = inner_.OpenForReading(path, file);
    rtl::FileHandle none = rtl::kNoFile;
    if (code == 0) source_.compare_exchange_strong(none, file);
    return code;
}

// A file that did not exist is the command's own from the start (at the
// entry made, a link's target for a link); an existing one only once the
// command empties it.
int ProgressFileSystem::OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                                       std::string& newEntry) {
    const int code = inner_.OpenForWriting(path, permissions, file, newEntry);
    if (code != 0) return code;
    const std::lock_guard lock(outputLock_);
    if (output_ == rtl::kNoFile) {
        output_ = file;
        outputPath_ = newEntry.empty() ? path : newEntry;
        outputBegun_ = !newEntry.empty();
    }
    return code;
}

int ProgressFileSystem::OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) {
    return inner_.OpenStandardStream(stream, file);
}

int ProgressFileSystem::CreateTemporaryFile(rtl::FileHandle& file) { return inner_.CreateTemporaryFile(file); }

void ProgressFileSystem::CountRead(rtl::FileHandle file, std::size_t transferred) {
    if (file == source_) readBytes_ += transferred;
}

int ProgressFileSystem::Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    if (cancelled_) return kCancelledCode;
    const int code = inner_.Read(file, buffer, count, transferred);
    if (code == 0) CountRead(file, transferred);
    return code;
}

int ProgressFileSystem::Write(rtl::FileHandle file, const void* buffer, std::size_t count,
                              std::size_t& transferred) {
    if (cancelled_) return kCancelledCode;
    return inner_.Write(file, buffer, count, transferred);
}

int ProgressFileSystem::ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                               std::size_t& transferred) {
    if (cancelled_) return kCancelledCode;
    const int code = inner_.ReadAt(file, offset, buffer, count, transferred);
    if (code == 0) CountRead(file, transferred);
    return code;
}

int ProgressFileSystem::Seek(rtl::FileHandle file, std::uint64_t offset) { return inner_.Seek(file, offset); }

int ProgressFileSystem::Status(rtl::FileHandle file, rtl::FileStatus& status) {
    const int code = inner_.Status(file, status);
    if (code == 0 && file == source_) sourceBytes_ = status.size;
    return code;
}

int ProgressFileSystem::Truncate(rtl::FileHandle file, std::uint64_t length) {
    const int code = inner_.Truncate(file, length);
    const std::lock_guard lock(outputLock_);
    if (code == 0 && file == output_) outputBegun_ = true;
    return code;
}

int ProgressFileSystem::Sync(rtl::FileHandle file) { return inner_.Sync(file); }

void ProgressFileSystem::StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) {
    inner_.StartWriteBack(file, offset, length);
}

int ProgressFileSystem::SyncAhead(rtl::FileHandle file) { return inner_.SyncAhead(file); }

int ProgressFileSystem::SyncFolderEntry(const std::string& path) { return inner_.SyncFolderEntry(path); }

// A handle's number may be given again to a file opened later.
int ProgressFileSystem::Close(rtl::FileHandle file) {
    rtl::FileHandle source = file;
    source_.compare_exchange_strong(source, kClosedFile);
    {
        const std::lock_guard lock(outputLock_);
        if (file == output_) output_ = kClosedFile;
    }
    return inner_.Close(file);
}

}  // namespace filemanager
