#include "tests/support/SystemFiles.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/rtl/win32/Utf16.h"
#include "tests/support/win32/Wide.h"

namespace testing_support {
namespace {

// Handle values are multiples of four, and both Windows and Wine give out
// the lowest free one: past this many unused values in a row, a test
// process has no more handles.
constexpr int kUnusedValuesAtTheEnd = 256;

// This process's handles on files, pipes and consoles, found by asking
// about each handle value in turn; the other kinds (events, keys, ...) the
// run-time libraries make as they need them. The system's table of every
// process's handles would say it too, but Wine's server falls over listing
// it while processes come and go.
std::vector<HANDLE> OwnFileHandles() {
    std::vector<HANDLE> handles;
    for (std::uintptr_t value = 4, unused = 0; unused < kUnusedValuesAtTheEnd; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags;
        if (!::GetHandleInformation(handle, &flags)) {
            ++unused;
            continue;
        }
        unused = 0;
        if (::GetFileType(handle) != FILE_TYPE_UNKNOWN) handles.push_back(handle);
    }
    return handles;
}

// A file on its volume, as GetFileInformationByHandle tells it.
struct FileIdentity {
    DWORD volume, indexHigh, indexLow;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Opened without access to the data, so that no program's sharing stands
// in the way; nothing when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const auto wide = rtl::win32::WideFromUtf8(path);
    if (!wide) return std::nullopt;
    const HANDLE file = ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(file);
    ::CloseHandle(file);
    return identity;
}

}  // namespace

// GetProcessHandleCount would count every kind of handle, and Wine answers
// it with 0 anyway.
std::size_t OpenHandleCount() { return OwnFileHandles().size(); }

std::size_t FilesStillOpen(const std::vector<std::string>& paths) {
    std::vector<FileIdentity> files;
    for (const std::string& path : paths)
        if (const auto identity = IdentityOf(path)) files.push_back(*identity);
    std::vector<FileIdentity> open;
    for (const HANDLE handle : OwnFileHandles())
        if (const auto identity = IdentityOf(handle)) open.push_back(*identity);
    std::size_t count = 0;
    for (const FileIdentity& file : files) count += std::find(open.begin(), open.end(), file) != open.end();
    return count;
}

void CreateSparseFile(const std::string& path, std::uint64_t bytes) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
    DWORD returned = 0;
    // A file system without sparse files takes the room instead.
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes);
    const BOOL sized = ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    ::CloseHandle(file);
    if (!sized) throw std::runtime_error("cannot size " + path);
}

}  // namespace testing_support
