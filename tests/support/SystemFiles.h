// What the tests ask the system about files: the handles this process holds,
// whether files are still open, and files that take no room. Each system has
// its own implementation in a folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The handles on files, pipes and consoles (on POSIX, the descriptors) that
// this process holds open.
std::size_t OpenHandleCount();

// How many of `paths` this process still holds open.
std::size_t FilesStillOpen(const std::vector<std::string>& paths);

// Creates `path` as a file of `bytes` bytes that takes next to no room on
// disk where the file system allows.
void CreateSparseFile(const std::string& path, std::uint64_t bytes);

}  // namespace testing_support
