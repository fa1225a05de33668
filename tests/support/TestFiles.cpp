/*
 * Shared test helpers that pass paths as UTF-8 strings and convert them with PathFromUtf8 just
 * before each system call. TempDir makes a scratch folder with a random name and removes it with
 * its contents. WriteBytes and ReadBytes write and read whole files and throw when they cannot.
 * WriteCodedFile and WriteCutCodedFile make a coded file by running the encrypt command through a
 * scripted window.
 */
#include "tests/support/TestFiles.h"

#include "commands/CommandFrame.h"
#include "tests/support/ScriptedWindow.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    // Building a u8string from the bytes makes the path take them as UTF-8, whatever the system's
    // own narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
    std::random_device entropy;
    // create_directory returns false when the name is already taken, so a clash tries another
    // random name; after 100 clashes it throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = parent / ("morvek-test-" + std::to_string(entropy()));
        if (std::filesystem::create_directory(candidate)) {
            // The default replace option sets exactly owner_all, so the folder is open to its
            // owner alone.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder in " + Utf8FromPath(parent));
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Undo any permission a test took away, so that everything can go: a
    // folder must be open to its owner, and Windows keeps a read-only file.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // permissions follows links, so changing one here would change its target, which may lie
        // outside the folder.
        if (it->is_symlink(ignored)) continue;
        const auto needed = it->is_directory(ignored) ? std::filesystem::perms::owner_all
                                                      : std::filesystem::perms::owner_write;
        std::filesystem::permissions(it->path(), needed, std::filesystem::perm_options::add, ignored);
    }
    // The folder itself, which the iterator does not visit.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    // Every error goes to `ignored`, so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream file(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check after the write: a file that failed to open leaves the stream failed too.
    if (!file) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::filesystem::path native;
    try {
        native = PathFromUtf8(path);
    } catch (const std::exception&) {
        return false;  // a name that the system cannot even hold
    }
    // A name the system refuses outright (too long, say) names nothing either.
    std::error_code refused;
    // symlink_status looks at the link and not its target, so a dangling link counts. A refused
    // name gives not_found or none through `refused`.
    const auto type = std::filesystem::symlink_status(native, refused).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::optional<Bytes> Contents(const std::string& path) {
    if (!Exists(path)) return std::nullopt;
    return ReadBytes(path);
}

std::string WriteCodedFile(const std::string& source, const Bytes& bytes) {
    WriteBytes(source, bytes);
    ScriptedWindow window;
    window.WillChoose(source);
    commands::RunCommand(commands::EncryptCommand(), rtl::SystemFileSystem(), window);
    // The coded file's name is the source's with "_coded" added, so "a.txt" gives "a.txt_coded".
    return source + "_coded";
}

std::string WriteCutCodedFile(const std::string& source, const Bytes& bytes) {
    const std::string coded = WriteCodedFile(source, bytes);
    Bytes cut = ReadBytes(coded);
    // Drops the last five bytes, or every byte of a shorter file: 20 bytes become 15, and 3 become
    // none.
    cut.erase(cut.end() - std::min<std::ptrdiff_t>(5, std::ssize(cut)), cut.end());
    WriteBytes(coded, cut);
    return coded;
}

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
    // A fixed seed gives the same bytes on each run; each byte is the low eight bits of a 32-bit
    // output.
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

void Append(const std::string& path, const Bytes& bytes) {
    // Opening in append mode creates the file when it is missing.
    std::ofstream file(PathFromUtf8(path), std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
