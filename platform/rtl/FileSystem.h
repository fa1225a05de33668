// The system calls beneath record files, behind one small interface so that
// tests can make any of them fail. Every call returns 0 or the errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;        // bytes
    unsigned permissions = 0;      // the rwx bits for user, group and others
    bool isDirectory = false;
    bool isRegular = false;
};

enum class OpenMode {
    ReadOnly,       // an existing file, for reading
    CreateNew,      // a file that must not exist yet, for writing
    WriteExisting,  // an existing file (links followed), for writing, not truncated
    WriteAny,       // existing or new (a dangling link's target is created), not truncated
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // `permissions` applies to a file that the call creates.
    virtual int Open(const std::string& path, OpenMode mode, unsigned permissions, int& descriptor) = 0;
    // `transferred` may be short of `count`; 0 at the end of the file.
    virtual int Read(int descriptor, void* buffer, std::size_t count, std::size_t& transferred) = 0;
    virtual int Write(int descriptor, const void* buffer, std::size_t count, std::size_t& transferred) = 0;
    virtual int Seek(int descriptor, std::uint64_t offset) = 0;
    virtual int Status(int descriptor, FileStatus& status) = 0;
    virtual int PathStatus(const std::string& path, FileStatus& status) = 0;
    virtual int Truncate(int descriptor, std::uint64_t length) = 0;
    // Releases the descriptor even when it reports a failure.
    virtual int Close(int descriptor) = 0;
};

// The operating system's own file calls.
FileSystem& SystemFileSystem();

// The file system that record files use: the real one unless a test put
// another in its place.
FileSystem& ActiveFileSystem();

// Puts `replacement` in place of the real file system for the life of the
// object; nests.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& replacement);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

}  // namespace rtl
