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

// Once stopped, a status is refused too: the output's identity is what a
// command checks just before it empties an existing output.
int CancellingFileSystem::Status(rtl::FileHandle file, rtl::FileStatus& status) {
    if (Stopped()) return kCancelledCode;
    return Inner().Status(file, status);
}

int CancellingFileSystem::Sync(rtl::FileHandle file) {
    if (Stopped()) return kCancelledCode;
    return Inner().Sync(file);
}

void CancellingFileSystem::StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) {
    if (!Stopped()) Inner().StartWriteBack(file, offset, length);
}

int CancellingFileSystem::SyncAhead(rtl::FileHandle file) {
    if (Stopped()) return kCancelledCode;
    return Inner().SyncAhead(file);
}

}  // namespace commands
