// Helpers shared by the tests: UTF-8 paths, a scratch folder, whole-file
// reads and writes, and a window that answers from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/WindowOperations.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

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
Bytes RandomBytes(std::size_t count, std::uint32_t seed);

struct ShownText {
    std::string text;
    commands::MessageKind kind;
};

// Answers each ChooseFile with the next scripted path (nothing = cancel)
// and records every text shown.
class ScriptedWindow : public commands::WindowOperations {
public:
    void WillChoose(std::optional<std::string> path) { choices_.push_back(std::move(path)); }

    std::optional<std::string> ChooseFile(const std::string& title) override;
    void ShowText(const std::string& text, commands::MessageKind kind) override;
    void ProcessMessages() override { ++dispatches; }

    std::vector<std::string> titles;
    std::vector<ShownText> shown;
    int dispatches = 0;

private:
    std::deque<std::optional<std::string>> choices_;
};

}  // namespace testing_support
