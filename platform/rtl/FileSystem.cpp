#include "platform/rtl/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {
namespace {

FileStatus StatusFrom(const struct stat& info) {
    FileStatus status;
    status.device = info.st_dev;
    status.inode = info.st_ino;
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.permissions = info.st_mode & 0777;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegular = S_ISREG(info.st_mode);
    return status;
}

int OpenFlags(OpenMode mode) {
    // Non-blocking at open, so that a FIFO without a writer does not hang us.
    constexpr int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case OpenMode::ReadOnly: return O_RDONLY | common;
    case OpenMode::CreateNew: return O_WRONLY | O_CREAT | O_EXCL | common;
    case OpenMode::WriteExisting: return O_WRONLY | common;
    case OpenMode::WriteAny: return O_WRONLY | O_CREAT | common;
    }
    return O_RDONLY | common;
}

class PosixFileSystem final : public FileSystem {
public:
    int Open(const std::string& path, OpenMode mode, unsigned permissions, int& descriptor) override {
        int fd;
        do {
            fd = ::open(path.c_str(), OpenFlags(mode), static_cast<mode_t>(permissions));
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return errno;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        descriptor = fd;
        return 0;
    }

    int Read(int descriptor, void* buffer, std::size_t count, std::size_t& transferred) override {
        ssize_t done;
        do {
            done = ::read(descriptor, buffer, count);
        } while (done < 0 && errno == EINTR);
        if (done < 0) return errno;
        transferred = static_cast<std::size_t>(done);
        return 0;
    }

    int Write(int descriptor, const void* buffer, std::size_t count, std::size_t& transferred) override {
        ssize_t done;
        do {
            done = ::write(descriptor, buffer, count);
        } while (done < 0 && errno == EINTR);
        if (done < 0) return errno;
        transferred = static_cast<std::size_t>(done);
        return 0;
    }

    int Seek(int descriptor, std::uint64_t offset) override {
        if (offset > static_cast<std::uint64_t>(INT64_MAX)) return EOVERFLOW;
        return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
    }

    int Status(int descriptor, FileStatus& status) override {
        struct stat info;
        if (::fstat(descriptor, &info) < 0) return errno;
        status = StatusFrom(info);
        return 0;
    }

    int PathStatus(const std::string& path, FileStatus& status) override {
        struct stat info;
        if (::stat(path.c_str(), &info) < 0) return errno;
        status = StatusFrom(info);
        return 0;
    }

    int Truncate(int descriptor, std::uint64_t length) override {
        int result;
        do {
            result = ::ftruncate(descriptor, static_cast<off_t>(length));
        } while (result < 0 && errno == EINTR);
        return result < 0 ? errno : 0;
    }

    int Close(int descriptor) override {
        // Linux releases the descriptor even when close reports an error,
        // so it must not be retried.
        return ::close(descriptor) < 0 && errno != EINTR ? errno : 0;
    }
};

PosixFileSystem systemFileSystem;
FileSystem* activeFileSystem = &systemFileSystem;

}  // namespace

FileSystem& SystemFileSystem() { return systemFileSystem; }

FileSystem& ActiveFileSystem() { return *activeFileSystem; }

ScopedFileSystem::ScopedFileSystem(FileSystem& replacement) : previous_(activeFileSystem) {
    activeFileSystem = &replacement;
}

ScopedFileSystem::~ScopedFileSystem() { activeFileSystem = previous_; }

}  // namespace rtl
