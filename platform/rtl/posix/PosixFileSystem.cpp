// The file system on POSIX calls. Each errno becomes an I/O result code
// through posix::CodeFromErrno.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/FileSystem.h"
#include "platform/rtl/IoErrors.h"
#include "platform/rtl/posix/ErrnoCodes.h"
#include "platform/rtl/posix/WriteBack.h"

namespace rtl {
namespace {

int Fd(FileHandle file) { return static_cast<int>(file); }

int LastCode() { return posix::CodeFromErrno(errno); }

// Runs `call` again for as long as a signal interrupts it: its last result,
// negative on failure with errno set.
template <class Call>
auto AgainWhenInterrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// A read or a write: the bytes it moved.
template <class Transfer>
int Transferring(Transfer transfer, std::size_t& transferred) {
    const ssize_t done = AgainWhenInterrupted(transfer);
    if (done < 0) return LastCode();
    transferred = static_cast<std::size_t>(done);
    return 0;
}

// A call that returns -1 on failure.
template <class Call>
int Calling(Call call) {
    return AgainWhenInterrupted(call) < 0 ? LastCode() : 0;
}

FileStatus StatusFrom(const struct stat& info) {
    FileStatus status;
    FileIdentity identity;
    identity.volume = info.st_dev;
    identity.index = info.st_ino;
    status.identity = identity;
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.permissions = info.st_mode & 0777;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegular = S_ISREG(info.st_mode);
    return status;
}

std::string ParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The code for an open that failed with `error`: a missing file in a
// missing folder is an invalid name rather than a missing file.
int OpenFailureCode(const std::string& path, int error) {
    if (error == ENOENT) {
        struct stat folder;
        if (::stat(ParentFolder(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return io::kInvalidFilename;
    }
    return posix::CodeFromErrno(error);
}

// Links followed to the name of a new output, as many as Linux follows in
// one path.
constexpr int kMostLinks = 40;

// The name that the symbolic link `link` holds, taken from the link's own
// folder when relative; nothing when `link` is no link.
std::optional<std::string> LinkTarget(const std::string& link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    if (target.starts_with('/')) return target;
    return ParentFolder(link) + "/" + target;
}

// The last part of `path`, its name in its folder.
std::string NameInFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens `path`, relative to the folder `at` when not absolute, non-blocking,
// so that a FIFO without a writer does not hang us, then makes the
// descriptor blocking. Returns 0 or an errno value.
int OpenBlockingAt(int at, const std::string& path, int flags, mode_t permissions, int& fd) {
    fd = AgainWhenInterrupted(
        [&] { return ::openat(at, path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, permissions); });
    if (fd < 0) return errno;
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return 0;
}

int OpenBlocking(const std::string& path, int flags, mode_t permissions, int& fd) {
    return OpenBlockingAt(AT_FDCWD, path, flags, permissions, fd);
}

// Where a new file was made: the folder, held open so that it is found
// however its path changes, and the file's name in it.
struct NewFileEntry {
    int folder;
    std::string name;
};

// The new files still open, by descriptor, with where each was made. One
// for the process, as the system's file system is.
class NewFiles {
public:
    void Add(int fd, NewFileEntry entry) {
        const std::lock_guard lock(mutex_);
        entries_[fd] = std::move(entry);
    }

    std::optional<NewFileEntry> Forget(int fd) {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(fd);
        if (found == entries_.end()) return std::nullopt;
        NewFileEntry entry = std::move(found->second);
        entries_.erase(found);
        return entry;
    }

private:
    std::mutex mutex_;  // for what follows, which the commands' threads share
    std::map<int, NewFileEntry> entries_;
};

NewFiles& TheNewFiles() {
    static NewFiles files;
    return files;
}

// Creates `path`, which must not exist, in its folder, which is kept for
// CloseAndRemove. Returns 0 or an errno value.
int CreateExclusively(const std::string& path, mode_t permissions, int& fd) {
    const int folder =
        AgainWhenInterrupted([&] { return ::open(ParentFolder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (folder < 0) return errno;
    const std::string name = NameInFolder(path);
    if (const int error = OpenBlockingAt(folder, name, O_WRONLY | O_CREAT | O_EXCL, permissions, fd)) {
        ::close(folder);
        return error;
    }
    TheNewFiles().Add(fd, {folder, name});
    return 0;
}

// Closes `fd`, and the folder kept for it if it is a new file. The folder
// goes first: once the descriptor is closed, its number may be given to a
// file opened on another thread.
int CloseFile(int fd) {
    if (const std::optional<NewFileEntry> entry = TheNewFiles().Forget(fd)) ::close(entry->folder);
    // Linux releases the descriptor even when close reports an error, so it
    // must not be retried.
    return ::close(fd) < 0 && errno != EINTR ? LastCode() : 0;
}

// Removes `entry` while it is still the file open as `fd`. No call removes
// an entry only if it is a given file: one renamed onto the name between
// the look and the unlink would still go.
int RemoveIfStillThere(int fd, const NewFileEntry& entry) {
    struct stat written;
    struct stat named;
    if (::fstat(fd, &written) < 0) return LastCode();
    if (::fstatat(entry.folder, entry.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) < 0)
        return errno == ENOENT ? 0 : LastCode();
    if (named.st_dev != written.st_dev || named.st_ino != written.st_ino) return 0;
    return Calling([&] { return ::unlinkat(entry.folder, entry.name.c_str(), 0); });
}

class PosixFileSystem final : public FileSystem {
public:
    int OpenForReading(const std::string& path, FileHandle& file) override {
        int fd;
        if (const int error = OpenBlocking(path, O_RDONLY, 0, fd)) return OpenFailureCode(path, error);
        file = fd;
        return 0;
    }

    int OpenForWriting(const std::string& path, unsigned permissions, FileHandle& file,
                       std::string& newEntry) override {
        const auto mode = static_cast<mode_t>(permissions);
        // Each dangling link on the way leads to the next name to create.
        std::string name = path;
        for (int links = 0;; ++links) {
            int fd;
            int error = CreateExclusively(name, mode, fd);
            if (error == 0) {
                newEntry = name;
                file = fd;
                return 0;
            }
            if (error != EEXIST) return OpenFailureCode(path, error);
            // A file, or a link, is there: open what it leads to, if anything.
            error = OpenBlocking(name, O_WRONLY, 0, fd);
            if (error == 0) {
                newEntry.clear();
                file = fd;
                return 0;
            }
            if (error != ENOENT) return OpenFailureCode(path, error);
            if (links == kMostLinks) return OpenFailureCode(path, ELOOP);
            // A link that another process replaced meanwhile is tried again.
            if (const std::optional<std::string> target = LinkTarget(name)) name = *target;
        }
    }

    int OpenStandardStream(StandardStream stream, FileHandle& file) override {
        const int standard = stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO;
        const int fd = ::fcntl(standard, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return LastCode();
        file = fd;
        return 0;
    }

    int CreateTemporaryFile(FileHandle& file) override {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        // A folder that is not there is a path not found, as for an open.
        if (error) return error.value() == ENOENT ? io::kInvalidFilename : posix::CodeFromErrno(error.value());
        // mkostemp creates the file exclusively, readable and writable by its owner only.
        std::string path = (folder / "morvekcodec-XXXXXX").string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return OpenFailureCode(path, errno);
        // Nameless from here on: the file lives exactly as long as the descriptor.
        if (::unlink(path.c_str()) != 0) {
            const int code = LastCode();
            ::close(fd);
            return code;
        }
        file = fd;
        return 0;
    }

    int Read(FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) override {
        return Transferring([&] { return ::read(Fd(file), buffer, count); }, transferred);
    }

    int Write(FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) override {
        return Transferring([&] { return ::write(Fd(file), buffer, count); }, transferred);
    }

    int ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& transferred) override {
        if (offset > static_cast<std::uint64_t>(INT64_MAX)) return io::kFileTooLarge;
        return Transferring([&] { return ::pread(Fd(file), buffer, count, static_cast<off_t>(offset)); }, transferred);
    }

    int Seek(FileHandle file, std::uint64_t offset) override {
        if (offset > static_cast<std::uint64_t>(INT64_MAX)) return io::kFileTooLarge;
        return ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) < 0 ? LastCode() : 0;
    }

    int Status(FileHandle file, FileStatus& status) override {
        struct stat info;
        if (::fstat(Fd(file), &info) < 0) return LastCode();
        status = StatusFrom(info);
        return 0;
    }

    int Truncate(FileHandle file, std::uint64_t length) override {
        return Calling([&] { return ::ftruncate(Fd(file), static_cast<off_t>(length)); });
    }

    int Sync(FileHandle file) override {
        return Calling([&] { return ::fsync(Fd(file)); });
    }

    void StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) override {
        if (offset > static_cast<std::uint64_t>(INT64_MAX) || length > static_cast<std::uint64_t>(INT64_MAX)) return;
        posix::StartWriteBack(Fd(file), static_cast<off_t>(offset), static_cast<off_t>(length));
    }

    // Only the data and what is needed to read it back, such as the size:
    // the Sync at the end forces the rest.
    int SyncAhead(FileHandle file) override {
        return Calling([&] { return ::fdatasync(Fd(file)); });
    }

    int SyncFolderEntry(const std::string& path) override {
        int folder;
        if (const int error = OpenBlocking(ParentFolder(path), O_RDONLY | O_DIRECTORY, 0, folder))
            return posix::CodeFromErrno(error);
        const int result = Sync(folder);
        ::close(folder);
        return result;
    }

    int Close(FileHandle file) override { return CloseFile(Fd(file)); }

    int CloseAndRemove(FileHandle file) override {
        const std::optional<NewFileEntry> entry = TheNewFiles().Forget(Fd(file));
        const int removed = entry ? RemoveIfStillThere(Fd(file), *entry) : posix::CodeFromErrno(EBADF);
        if (entry) ::close(entry->folder);
        const int closed = CloseFile(Fd(file));
        return removed ? removed : closed;
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static PosixFileSystem system;
    return system;
}

}  // namespace rtl
