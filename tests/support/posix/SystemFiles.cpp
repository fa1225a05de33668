/*
 * Answers the tests' questions about open files from /proc/self/fd, whose entries are links to
 * what each descriptor is open on. OpenHandleCount counts those entries. FilesStillOpen compares
 * each path, made canonical, with their targets.
 */
#include "tests/support/SystemFiles.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/support/TestFiles.h"

namespace testing_support {
namespace fs = std::filesystem;

namespace {

// The files that this process's descriptors are open on, as /proc/self/fd
// names them.
std::vector<fs::path> OpenFiles() {
    std::vector<fs::path> targets;
    std::error_code error;
    // When the listing cannot be opened, `error` is set and the loop runs zero times, giving no
    // files.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        // An entry whose link cannot be read, such as a descriptor closed meanwhile, is left out.
        if (!error) targets.push_back(target);
    }
    return targets;
}

}  // namespace

std::size_t OpenHandleCount() { return OpenFiles().size(); }

std::size_t FilesStillOpen(const std::vector<std::string>& paths) {
    const std::vector<fs::path> open = OpenFiles();
    std::size_t count = 0;
    for (const std::string& path : paths) {
        std::error_code error;
        // Resolving links and relative parts makes the path match the form of the targets; when
        // that fails, the path as given is compared instead.
        const fs::path canonical = fs::weakly_canonical(PathFromUtf8(path), error);
        const fs::path target = error ? PathFromUtf8(path) : canonical;
        count += std::find(open.begin(), open.end(), target) != open.end();
    }
    return count;
}

void CreateSparseFile(const std::string& path, std::uint64_t bytes) {
    WriteBytes(path, {});
    // Growing an empty file by resize leaves the new length unwritten, as a hole where the file
    // system allows.
    fs::resize_file(PathFromUtf8(path), bytes);
}

}  // namespace testing_support
