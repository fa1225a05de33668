#include "tests/support/TestFiles.h"

#include "commands/CommandFrame.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {

// A new folder of a name nobody else has taken, for its owner only.
TempDir::TempDir() {
    std::random_device entropy;
    do path_ = std::filesystem::temp_directory_path() / ("morvek-test-" + std::to_string(entropy()));
    while (!std::filesystem::create_directory(path_));
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Undo any permission a test took away, so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

std::optional<Bytes> Contents(const std::string& path) {
    if (!Exists(path)) return std::nullopt;
    return ReadBytes(path);
}

std::string WriteCodedFile(const std::string& source, const Bytes& bytes) {
    WriteBytes(source, bytes);
    ScriptedWindow window;
    window.WillChoose(source);
    commands::RunCommand(commands::EncryptCommand(), window);
    return source + "_coded";
}

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

std::optional<std::string> ScriptedWindow::ChooseFile(const std::string& title) {
    titles.push_back(title);
    if (choices_.empty()) return std::nullopt;
    auto choice = std::move(choices_.front());
    choices_.pop_front();
    return choice;
}

void ScriptedWindow::ShowText(const std::string& text, commands::MessageKind kind) {
    shown.push_back({text, kind});
}

}  // namespace testing_support
