// Helpers shared by the tests: UTF-8 paths, a scratch folder, and whole-file
// reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A table's case prints as its name in test listings and failures. A test
// file brings it in with `using testing_support::PrintTo;` beside its cases.
template <class Case>
    requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Paths are UTF-8 strings in the program, whatever the system's own
// encoding of names; these convert between the two.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// A new, empty folder under the system's folder for temporary files, or
// under `parent`; removed with everything in it.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::filesystem::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // `name` inside the folder, even a name that no file can have.
    std::string File(const std::string& name) const { return Utf8FromPath(path_ / "") + name; }

private:
    std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
// Whether anything, even a dangling link, has the name `path`.
bool Exists(const std::string& path);
// The file's bytes, or nothing when there is no such file.
std::optional<Bytes> Contents(const std::string& path);
// Writes `source` and, through the encrypt command, its coded file; returns
// the coded file's path.
std::string WriteCodedFile(const std::string& source, const Bytes& bytes);
// As WriteCodedFile, with the last byte's unit left unfinished, so that a
// decrypt of it fails with "Read beyond end of file" after all the bytes
// but the last.
std::string WriteCutCodedFile(const std::string& source, const Bytes& bytes);
Bytes RandomBytes(std::size_t count, std::uint32_t seed);
// Adds `bytes` at the end of the file `path`.
void Append(const std::string& path, const Bytes& bytes);

}  // namespace testing_support
