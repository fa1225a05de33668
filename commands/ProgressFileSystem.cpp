/*
 * Forwards every call to the wrapped file system and watches one handle, the first opened for
 * reading. Its size comes from a successful Status, and the bytes that each successful Read or
 * ReadAt on it transferred are added up. Close moves the watched slot to a value no handle takes,
 * so a number the system gives out again is never counted.
 */
#include "commands/ProgressFileSystem.h"

#include <algorithm>

namespace commands {

double ProgressFileSystem::DoneFraction() const {
    const std::uint64_t total = sourceBytes_;
    // No size known yet, or an empty source, reports 0 instead of dividing by zero.
    if (total == 0) return 0;
    // Capped at the size, so a source that grew after Status never shows more than 1: 150 bytes
    // read of 100 gives 1.
    return static_cast<double>(std::min<std::uint64_t>(readBytes_, total)) / static_cast<double>(total);
}

int ProgressFileSystem::OpenForReading(const std::string& path, rtl::FileHandle& file) {
    const int code = Inner().OpenForReading(path, file);
    rtl::FileHandle none = rtl::kNoFile;
    // Succeeds only while the slot still holds kNoFile, so the first open wins and none after
    // Close replaces it.
    if (code == 0) source_.compare_exchange_strong(none, file);
    return code;
}

void ProgressFileSystem::CountRead(rtl::FileHandle file, std::size_t transferred) {
    if (file == source_) readBytes_ += transferred;
}

int ProgressFileSystem::Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    const int code = Inner().Read(file, buffer, count, transferred);
    if (code == 0) CountRead(file, transferred);
    return code;
}

int ProgressFileSystem::ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                               std::size_t& transferred) {
    const int code = Inner().ReadAt(file, offset, buffer, count, transferred);
    if (code == 0) CountRead(file, transferred);
    return code;
}

int ProgressFileSystem::Status(rtl::FileHandle file, rtl::FileStatus& status) {
    const int code = Inner().Status(file, status);
    if (code == 0 && file == source_) sourceBytes_ = status.size;
    return code;
}

// A handle's number may be given again to a file opened later.
int ProgressFileSystem::Close(rtl::FileHandle file) {
    rtl::FileHandle source = file;
    // Exchanges only when the closed handle is the source; closing any other file leaves the slot
    // as it is.
    source_.compare_exchange_strong(source, kClosedFile);
    return Inner().Close(file);
}

}  // namespace commands
