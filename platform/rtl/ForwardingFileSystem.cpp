/*
 * Passes each call unchanged to the wrapped file system, with the same arguments, and returns its
 * result code as it is, so a layer that overrides one call keeps the inner system's behaviour for
 * every other.
 */
#include "platform/rtl/ForwardingFileSystem.h"

namespace rtl {

int ForwardingFileSystem::OpenForReading(const std::string& path, FileHandle& file) {
    return inner_.OpenForReading(path, file);
}

// The inner system fills `newEntry` and `file` directly; nothing here looks at or changes them.
int ForwardingFileSystem::OpenForWriting(const std::string& path, unsigned permissions, FileHandle& file,
                                         std::string& newEntry) {
    return inner_.OpenForWriting(path, permissions, file, newEntry);
}

int ForwardingFileSystem::OpenStandardStream(StandardStream stream, FileHandle& file) {
    return inner_.OpenStandardStream(stream, file);
}

int ForwardingFileSystem::CreateTemporaryFile(FileHandle& file) { return inner_.CreateTemporaryFile(file); }

// Short transfers and the 0 at the end of the file reach the caller just as the inner system
// reports them.
int ForwardingFileSystem::Read(FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    return inner_.Read(file, buffer, count, transferred);
}

int ForwardingFileSystem::Write(FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) {
    return inner_.Write(file, buffer, count, transferred);
}

// The handle's offset afterwards is whatever the inner system leaves, so callers still Seek before
// the next Read or Write.
int ForwardingFileSystem::ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                                 std::size_t& transferred) {
    return inner_.ReadAt(file, offset, buffer, count, transferred);
}

int ForwardingFileSystem::Seek(FileHandle file, std::uint64_t offset) { return inner_.Seek(file, offset); }

int ForwardingFileSystem::Status(FileHandle file, FileStatus& status) { return inner_.Status(file, status); }

int ForwardingFileSystem::Truncate(FileHandle file, std::uint64_t length) { return inner_.Truncate(file, length); }

int ForwardingFileSystem::Sync(FileHandle file) { return inner_.Sync(file); }

// Nothing to pass back: a failure to store the data surfaces only at a later Sync.
void ForwardingFileSystem::StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) {
    inner_.StartWriteBack(file, offset, length);
}

// A BackgroundSync calls this from its own thread while the writer's calls go on, so an override
// that keeps state has it touched from two threads.
int ForwardingFileSystem::SyncAhead(FileHandle file) { return inner_.SyncAhead(file); }

int ForwardingFileSystem::SyncFolderEntry(const std::string& path) { return inner_.SyncFolderEntry(path); }

int ForwardingFileSystem::Close(FileHandle file) { return inner_.Close(file); }

// The inner system releases the handle even when it reports a failure, so the caller must not
// Close it again.
int ForwardingFileSystem::CloseAndRemove(FileHandle file) { return inner_.CloseAndRemove(file); }

}  // namespace rtl
