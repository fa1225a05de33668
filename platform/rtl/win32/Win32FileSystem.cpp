// The file system on the wide-character Windows API. Paths arrive as UTF-8
// and reach the system as UTF-16; Windows' own error codes pass through
// unchanged (WindowsErrorCodes.cpp).
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/FileSystem.h"
#include "platform/rtl/win32/Utf16.h"
#include "platform/rtl/win32/WindowsErrorCodes.h"

namespace rtl {
namespace {

// Other programs may read and write a file while it is open here, but not
// delete or rename it (no FILE_SHARE_DELETE). A program that holds the file
// without sharing makes the open fail with ERROR_SHARING_VIOLATION, 32.
constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kLargestTransfer = 1u << 30;

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

int LastCode() { return win32::CodeFromWindowsError(::GetLastError()); }

int CodeIfFailed(BOOL succeeded) { return succeeded ? 0 : LastCode(); }

// The UTF-16 path; nothing for a name that no Windows file can have.
std::optional<std::wstring> WidePath(const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return win32::WideFromUtf8(path);
}

// Opens `path`; `existed` tells whether an OPEN_ALWAYS found the file there.
int Open(const std::string& path, DWORD access, DWORD disposition, FileHandle& file, bool* existed = nullptr) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) return ERROR_INVALID_NAME;
    const HANDLE handle =
        ::CreateFileW(wide->c_str(), access, kSharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastCode();
    if (existed) *existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    file = reinterpret_cast<FileHandle>(handle);
    return 0;
}

// The event that a pending read on this thread signals when it is done:
// each thread's own, since several threads read one handle at once.
HANDLE ThisThreadsReadEvent() {
    struct Event {
        HANDLE handle = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~Event() {
            if (handle) ::CloseHandle(handle);
        }
    };
    thread_local const Event event;
    return event.handle;
}

std::uint64_t Combine(DWORD high, DWORD low) { return static_cast<std::uint64_t>(high) << 32 | low; }

// FILE_ID_INFO and its class, which Windows 8 brought: spelled out here, as
// the headers offer them only to programs that need Windows 8. Older
// systems refuse the class.
struct FileIdInformation {
    ULONGLONG volumeSerialNumber;
    std::uint64_t fileId[2];  // 128 bits, the lower half first
};
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

// The identity of a file that GetFileInformationByHandle does not describe,
// as some file systems' drivers will not: its 128-bit file id, else its
// final path name.
std::optional<FileIdentity> IdentityWithoutFileInformation(HANDLE file) {
    FileIdInformation id;
    if (::GetFileInformationByHandleEx(file, kFileIdInfo, &id, sizeof id)) {
        FileIdentity identity;
        identity.form = IdentityForm::FileId128;
        identity.volume = id.volumeSerialNumber;
        identity.index = id.fileId[0];
        identity.indexHigh = id.fileId[1];
        return identity;
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
        if (length == 0) return std::nullopt;
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);  // the room it needs, its zero included
    }
    FileIdentity identity;
    identity.form = IdentityForm::FinalPath;
    identity.finalPath = win32::Utf8FromWide(name);
    return identity;
}

// The status of a file on a disk that GetFileInformationByHandle will not
// describe, which failed with `error`: a handle without the right to read
// attributes (a standard stream that its parent opened for writing only; a
// redirected one under Wine), or a driver that refuses the call.
int StatusWithoutFileInformation(HANDLE file, bool isStandardStream, int error, FileStatus& status) {
    FILE_STANDARD_INFO standard;
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) return LastCode();
    status.identity = IdentityWithoutFileInformation(file);
    // A chosen file without an identity could be taken for no other, and
    // the refusal to write over the source would be off.
    if (!status.identity && !isStandardStream) return error;
    status.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    status.isDirectory = standard.Directory != 0;
    status.isRegular = !status.isDirectory;
    return 0;
}

// Marks the file that `file` is open on to be deleted as its last handle
// closes, through a handle of its own with the right to delete it. Fails
// where another program has the file open without sharing deleting.
int DeleteWhenClosed(HANDLE file) {
    const HANDLE deleting = ::ReOpenFile(file, DELETE, kSharing | FILE_SHARE_DELETE, 0);
    if (deleting == INVALID_HANDLE_VALUE) return LastCode();
    FILE_DISPOSITION_INFO disposition{TRUE};
    const int code =
        CodeIfFailed(::SetFileInformationByHandle(deleting, FileDispositionInfo, &disposition, sizeof disposition));
    ::CloseHandle(deleting);
    return code;
}

class Win32FileSystem final : public FileSystem {
public:
    int OpenForReading(const std::string& path, FileHandle& file) override {
        return Open(path, GENERIC_READ, OPEN_EXISTING, file);
    }

    // A new file gets the permissions that Windows gives every new file in
    // its folder; the POSIX permission bits have no counterpart here.
    int OpenForWriting(const std::string& path, unsigned, FileHandle& file, std::string& newEntry) override {
        // Writing only, so that a program that shares writing but not
        // reading is no obstacle; the attributes give the file's status.
        bool existed = false;
        if (const int code = Open(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, file, &existed))
            return code;
        newEntry = existed ? std::string() : path;
        return 0;
    }

    int OpenStandardStream(StandardStream stream, FileHandle& file) override {
        const HANDLE standard = ::GetStdHandle(stream == StandardStream::Input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
        if (standard == INVALID_HANDLE_VALUE) return LastCode();
        if (standard == nullptr) return ERROR_INVALID_HANDLE;
        const HANDLE process = ::GetCurrentProcess();
        HANDLE own = nullptr;
        if (!::DuplicateHandle(process, standard, process, &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) return LastCode();
        file = reinterpret_cast<FileHandle>(own);
        standardStreams_.push_back(file);
        return 0;
    }

    // In the user's own temporary folder, created exclusively under a fresh
    // name, and deleted by the system when its handle closes, whatever
    // becomes of the program.
    int CreateTemporaryFile(FileHandle& file) override {
        wchar_t folder[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH) return length == 0 ? LastCode() : ERROR_BUFFER_OVERFLOW;
        for (unsigned attempt = 0;; ++attempt) {
            const std::wstring path = std::wstring(folder) + L"morvekcodec-" + std::to_wstring(::GetCurrentProcessId()) +
                                      L"-" + std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt);
            const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                file = reinterpret_cast<FileHandle>(handle);
                return 0;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100) return LastCode();
        }
    }

    int Read(FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) override {
        DWORD done = 0;
        const DWORD asked = static_cast<DWORD>(std::min(count, kLargestTransfer));
        if (!::ReadFile(Handle(file), buffer, asked, &done, nullptr)) {
            // The writing end of a pipe was closed: the end of the data.
            if (::GetLastError() != ERROR_BROKEN_PIPE) return LastCode();
            done = 0;
        }
        transferred = done;
        return 0;
    }

    int Write(FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) override {
        DWORD done = 0;
        const DWORD asked = static_cast<DWORD>(std::min(count, kLargestTransfer));
        if (!::WriteFile(Handle(file), buffer, asked, &done, nullptr)) return LastCode();
        transferred = done;
        return 0;
    }

    // The offset travels in an OVERLAPPED. On a handle opened for
    // synchronous use, as all of ours are, the system runs such reads one at
    // a time and moves the handle's offset past each. A standard input that
    // its parent opened for overlapped use may leave the read pending: it
    // is waited for here, before the buffer and the OVERLAPPED go.
    int ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& transferred) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        at.hEvent = ThisThreadsReadEvent();
        DWORD done = 0;
        const DWORD asked = static_cast<DWORD>(std::min(count, kLargestTransfer));
        if (!::ReadFile(Handle(file), buffer, asked, &done, &at)) {
            DWORD error = ::GetLastError();
            if (error == ERROR_IO_PENDING)
                error = ::GetOverlappedResult(Handle(file), &at, &done, TRUE) ? ERROR_SUCCESS : ::GetLastError();
            // A read that starts at or past the end of the file.
            if (error == ERROR_HANDLE_EOF) done = 0;
            else if (error != ERROR_SUCCESS) return win32::CodeFromWindowsError(error);
        }
        transferred = done;
        return 0;
    }

    int Seek(FileHandle file, std::uint64_t offset) override {
        // Only a file on a disk has positions; a pipe or a console has none.
        if (::GetFileType(Handle(file)) != FILE_TYPE_DISK) return ERROR_SEEK_ON_DEVICE;
        LARGE_INTEGER position;
        position.QuadPart = static_cast<LONGLONG>(offset);  // past 2^63 Windows refuses it as negative
        return CodeIfFailed(::SetFilePointerEx(Handle(file), position, nullptr, FILE_BEGIN));
    }

    int Status(FileHandle file, FileStatus& status) override {
        const DWORD type = ::GetFileType(Handle(file));
        if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastCode();
        status = FileStatus();
        // A pipe or a console has no size and no identity on a volume.
        if (type != FILE_TYPE_DISK) return 0;
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(Handle(file), &info)) {
            const int error = LastCode();
            return StatusWithoutFileInformation(Handle(file), IsStandardStream(file), error, status);
        }
        FileIdentity identity;
        identity.volume = info.dwVolumeSerialNumber;
        identity.index = Combine(info.nFileIndexHigh, info.nFileIndexLow);
        status.identity = identity;
        status.size = Combine(info.nFileSizeHigh, info.nFileSizeLow);
        status.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        status.isRegular = !status.isDirectory;
        return 0;
    }

    // Sets the end of the file without moving the handle's position, as
    // record files expect (SetEndOfFile would cut at the position instead).
    int Truncate(FileHandle file, std::uint64_t length) override {
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        return CodeIfFailed(::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end));
    }

    int Sync(FileHandle file) override { return CodeIfFailed(::FlushFileBuffers(Handle(file))); }

    // Windows has no call that starts writing a range out without waiting
    // for it (FlushFileBuffers waits for the whole file). Its lazy writer
    // writes changed pages out on its own in the background, so Sync is
    // left with those it has not reached yet.
    void StartWriteBack(FileHandle, std::uint64_t, std::uint64_t) override {}

    // Windows runs the calls on one synchronous handle one at a time:
    // FlushFileBuffers here would hold up the writes it is meant to overlap.
    int SyncAhead(FileHandle) override { return 0; }

    // Windows has no call that forces one folder entry to disk. On NTFS a
    // new entry is a change in the volume's journal, which FlushFileBuffers
    // on the file (Sync) commits with the file's own metadata.
    int SyncFolderEntry(const std::string&) override { return 0; }

    int Close(FileHandle file) override {
        std::erase(standardStreams_, file);
        return CodeIfFailed(::CloseHandle(Handle(file)));
    }

    // Through handles on the file itself, never its name: the right to
    // delete it is taken only once the command's handle, which shares no
    // deleting, is closed, through a second handle that shares everything
    // and so holds on to the same file meanwhile.
    int CloseAndRemove(FileHandle file) override {
        const HANDLE held = ::ReOpenFile(Handle(file), FILE_READ_ATTRIBUTES, kSharing | FILE_SHARE_DELETE, 0);
        const int holdFailure = held == INVALID_HANDLE_VALUE ? LastCode() : 0;
        const int closed = Close(file);
        if (holdFailure) return holdFailure;
        const int removed = DeleteWhenClosed(held);
        ::CloseHandle(held);
        return closed ? closed : removed;
    }

private:
    bool IsStandardStream(FileHandle file) const {
        return std::find(standardStreams_.begin(), standardStreams_.end(), file) != standardStreams_.end();
    }

    std::vector<FileHandle> standardStreams_;  // the handles that OpenStandardStream gave out
};

}  // namespace

FileSystem& SystemFileSystem() {
    static Win32FileSystem system;
    return system;
}

}  // namespace rtl
