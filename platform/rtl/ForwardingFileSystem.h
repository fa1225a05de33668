// A file system that passes every call on to another: the base of each
// layer that wraps the seam, which overrides only the calls it changes.
#pragma once

#include "platform/rtl/FileSystem.h"

namespace rtl {

// Holds only a reference: the inner file system must outlive this one and is never owned or
// deleted here.
class ForwardingFileSystem : public FileSystem {
public:
    // Explicit, so a FileSystem is never turned into a forwarder by an implicit conversion.
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    int OpenForReading(const std::string& path, FileHandle& file) override;
    int OpenForWriting(const std::string& path, unsigned permissions, FileHandle& file,
                       std::string& newEntry) override;
    int OpenStandardStream(StandardStream stream, FileHandle& file) override;
    int CreateTemporaryFile(FileHandle& file) override;
    int Read(FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) override;
    int Write(FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) override;
    int ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& transferred) override;
    int Seek(FileHandle file, std::uint64_t offset) override;
    int Status(FileHandle file, FileStatus& status) override;
    int Truncate(FileHandle file, std::uint64_t length) override;
    int Sync(FileHandle file) override;
    void StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) override;
    int SyncAhead(FileHandle file) override;
    int SyncFolderEntry(const std::string& path) override;
    int Close(FileHandle file) override;
    int CloseAndRemove(FileHandle file) override;

protected:
    // Lets a subclass call the wrapped system directly, for instance after changing a call's
    // arguments, without going back through its own overrides.
    FileSystem& Inner() const { return inner_; }

private:
    // A reference, so a forwarder cannot be copy-assigned or pointed at another inner system once
    // built.
    FileSystem& inner_;
};

}  // namespace rtl
