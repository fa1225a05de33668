#include "tests/support/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/TestFiles.h"

namespace testing_support {
namespace {

constexpr const char* kOptions = "size=1m";

}  // namespace

// A tmpfs of its own, mounted in a mount namespace of this process alone,
// so that it disappears with the process whatever happens.
SmallDisk::SmallDisk() {
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const auto place = std::filesystem::temp_directory_path() / ("morvek-small-disk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(place);
    folder_ = Utf8FromPath(place);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, kOptions) != 0)
        unavailable_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    if (unavailable_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove(folder_, ignored);
}

}  // namespace testing_support
