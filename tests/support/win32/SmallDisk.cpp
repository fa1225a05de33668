#include "tests/support/SmallDisk.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"

namespace testing_support {
namespace {

constexpr const char* kVariable = "MORVEK_SMALL_DISK";
constexpr ULONGLONG kLargestSmallDisk = 16ull << 20;

}  // namespace

// The disk that MORVEK_SMALL_DISK names, such as "T:\": under Wine a small
// tmpfs that the test command mounts as root and maps to that drive, on a
// Windows machine a small drive of one's own. A folder of our own on it
// holds the test's files.
SmallDisk::SmallDisk() {
    const char* disk = std::getenv(kVariable);
    if (!disk || !*disk) {
        unavailable_ = std::string(kVariable) + " names no disk";
        return;
    }
    ULARGE_INTEGER free, total;
    if (!::GetDiskFreeSpaceExW(Wide(disk).c_str(), &free, &total, nullptr)) {
        unavailable_ = std::string("no disk at ") + disk + " (the test command maps one there when it runs as root)";
        return;
    }
    if (total.QuadPart > kLargestSmallDisk) {
        unavailable_ = std::string("the disk at ") + disk + " is not small";
        return;
    }
    const auto folder = PathFromUtf8(disk) / ("morvek-test-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directory(folder);
    folder_ = Utf8FromPath(folder);
}

SmallDisk::~SmallDisk() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(PathFromUtf8(folder_), ignored);
}

}  // namespace testing_support
