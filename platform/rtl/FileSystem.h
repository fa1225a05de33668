// The system calls beneath record files, behind one small interface so that
// a front end can follow or stop a command's calls and tests can make any
// of them fail. A front end hands the one its command works through to the
// command, which opens its record files through it. Every call but the write-back hint
// returns an I/O result code of IoErrors.h: 0 for success, otherwise the code
// the system's failure stands for. Each operating system has its own
// implementation in a folder of its own; SystemFileSystem() is that system's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rtl {

// A descriptor, or a Windows handle, as an integer.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// Which file a handle is on: the same for every handle on one file, by any
// of its names, and different for every other file. A system may tell it in
// more than one form; identities of different forms are never taken for one
// file, as one volume always answers in the same form.
enum class IdentityForm { FileIndex, FileId128, FinalPath };
struct FileIdentity {
    IdentityForm form = IdentityForm::FileIndex;
    std::uint64_t volume = 0;  // the device, or the volume's serial number
    std::uint64_t indexHigh = 0;  // the upper half of a 128-bit file id, else 0
    std::uint64_t index = 0;      // the inode, the file index, or the lower half of a file id
    std::string finalPath;        // the system's own full name of the file, in the FinalPath form
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    // Nothing where the system tells none: a pipe, a console, a standard
    // stream that the system will not describe.
    std::optional<FileIdentity> identity;
    std::uint64_t size = 0;       // bytes
    unsigned permissions = 0;     // the rwx bits for user, group and others; 0 where there are none
    bool isDirectory = false;
    bool isRegular = false;
};

// Whether both are known to be one file; an unknown identity is no other file's.
inline bool IsSameFile(const FileStatus& one, const FileStatus& other) {
    return one.identity && other.identity && *one.identity == *other.identity;
}

enum class StandardStream { Input, Output };

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading only.
    virtual int OpenForReading(const std::string& path, FileHandle& file) = 0;
    // Opens `path` for writing only, without truncating it, or creates it
    // when it does not exist yet, with at most the POSIX `permissions`. A
    // dangling link's target is created; a file that is there by then is
    // opened as an existing one, never taken for new. `newEntry` is the path
    // of the folder entry made (the link's target, for a link), or empty
    // when the file existed. For a new file the system keeps, until the
    // handle is closed, what CloseAndRemove needs to find it again.
    virtual int OpenForWriting(const std::string& path, unsigned permissions, FileHandle& file,
                               std::string& newEntry) = 0;
    // A handle of its own on the process's standard input or output.
    virtual int OpenStandardStream(StandardStream stream, FileHandle& file) = 0;
    // Creates a new file in the system's folder for temporary files, open
    // for reading and writing, that only its owner may open. The system
    // removes it when the handle is closed or the process ends, however it
    // ends.
    virtual int CreateTemporaryFile(FileHandle& file) = 0;

    // `transferred` may be short of `count`; 0 at the end of the file.
    virtual int Read(FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) = 0;
    virtual int Write(FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) = 0;
    // Reads at byte `offset` of a file on a disk, whatever the handle's own
    // offset; several threads may read one handle at once. As Read, it may
    // come up short and gives 0 at the end. Afterwards the handle's offset
    // is not to be relied on (Windows moves it): Seek before the next Read
    // or Write.
    virtual int ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
                       std::size_t& transferred) = 0;
    virtual int Seek(FileHandle file, std::uint64_t offset) = 0;
    // A chosen file's status always has its identity; the call fails where
    // the system tells none.
    virtual int Status(FileHandle file, FileStatus& status) = 0;
    virtual int Truncate(FileHandle file, std::uint64_t length) = 0;
    // Forces the file's data and size to stable storage.
    virtual int Sync(FileHandle file) = 0;
    // Asks the system to start writing `length` bytes from `offset` to
    // stable storage and returns without waiting, so that Sync later has
    // less to wait for. Only a hint: where the system has no such call it
    // does nothing, and a failure to store the data is reported by Sync.
    virtual void StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) = 0;
    // Forces what was written to `file` so far to stable storage, as Sync
    // does, while another thread goes on writing to it, so that a later
    // Sync has only the rest to force. Where that would hold up the writes,
    // the system does nothing here.
    virtual int SyncAhead(FileHandle file) = 0;
    // Forces the folder entry that names `path` to stable storage, for a
    // file just created: the `newEntry` of OpenForWriting.
    virtual int SyncFolderEntry(const std::string& path) = 0;
    // Releases the handle even when it reports a failure.
    virtual int Close(FileHandle file) = 0;
    // Closes `file`, which OpenForWriting created, and removes the file it
    // was open on, by that file's identity, never by its name looked up
    // again: the entry it was made as, in the folder it was made in (even
    // when that folder has been moved or replaced since), goes only while
    // it is still that very file; when another file stands there by now,
    // or none, nothing is removed. Releases the handle even when it reports
    // a failure.
    virtual int CloseAndRemove(FileHandle file) = 0;
};

// The operating system's own file calls.
FileSystem& SystemFileSystem();

}  // namespace rtl
