/*
 * Passes each file call on to the inner file system until the shared Cancellation is requested;
 * after that, most calls return kCancelledCode and never reach the inner layer. Truncate is the
 * one call with memory. It records in emptied_ each open file it emptied to length zero, and after
 * the request it lets only those files be emptied again. Close and CloseAndRemove are never
 * refused, so the frame can still release or remove what the command made. They also drop the
 * handle from emptied_.
 */
#include "commands/CancellingFileSystem.h"

namespace commands {

int CancellingFileSystem::OpenForReading(const std::string& path, rtl::FileHandle& file) {
    if (Stopped()) return kCancelledCode;
    return Inner().OpenForReading(path, file);
}

int CancellingFileSystem::OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                                         std::string& newEntry) {
    if (Stopped()) return kCancelledCode;
    return Inner().OpenForWriting(path, permissions, file, newEntry);
}

int CancellingFileSystem::OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) {
    if (Stopped()) return kCancelledCode;
    return Inner().OpenStandardStream(stream, file);
}

int CancellingFileSystem::CreateTemporaryFile(rtl::FileHandle& file) {
    if (Stopped()) return kCancelledCode;
    return Inner().CreateTemporaryFile(file);
}

int CancellingFileSystem::Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    if (Stopped()) return kCancelledCode;
    return Inner().Read(file, buffer, count, transferred);
}

int CancellingFileSystem::Write(rtl::FileHandle file, const void* buffer, std::size_t count,
                                std::size_t& transferred) {
    if (Stopped()) return kCancelledCode;
    return Inner().Write(file, buffer, count, transferred);
}

int CancellingFileSystem::ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                                 std::size_t& transferred) {
    if (Stopped()) return kCancelledCode;
    return Inner().ReadAt(file, offset, buffer, count, transferred);
}

int CancellingFileSystem::Seek(rtl::FileHandle file, std::uint64_t offset) {
    if (Stopped()) return kCancelledCode;
    return Inner().Seek(file, offset);
}

// Emptying a file again is the take-back's; the first emptying of an
// earlier output is the command's, and no longer wanted once stopped.
int CancellingFileSystem::Truncate(rtl::FileHandle file, std::uint64_t length) {
    // For example, if file A was emptied before the request and file B was not, then after the
    // request Truncate(A, 0) passes, while Truncate(B, 0) and Truncate(A, 10) both return 995.
    if (Stopped() && !(length == 0 && emptied_.contains(file))) return kCancelledCode;
    const int code = Inner().Truncate(file, length);
    // A file is recorded only after the inner call succeeds, and only for length zero. Inserting a
    // handle that is already recorded changes nothing.
    if (code == 0 && length == 0) emptied_.insert(file);
    return code;
}

int CancellingFileSystem::Sync(rtl::FileHandle file) {
    if (Stopped()) return kCancelledCode;
    return Inner().Sync(file);
}

void CancellingFileSystem::StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) {
    // This call returns no code, so once stopped it is simply dropped.
    if (!Stopped()) Inner().StartWriteBack(file, offset, length);
}

int CancellingFileSystem::SyncAhead(rtl::FileHandle file) {
    if (Stopped()) return kCancelledCode;
    return Inner().SyncAhead(file);
}

int CancellingFileSystem::Close(rtl::FileHandle file) {
    // The handle is erased before forwarding, whatever Close returns, so a later file given the
    // same handle value does not start out counted as emptied.
    emptied_.erase(file);
    return Inner().Close(file);
}

int CancellingFileSystem::CloseAndRemove(rtl::FileHandle file) {
    emptied_.erase(file);
    return Inner().CloseAndRemove(file);
}

}  // namespace commands
