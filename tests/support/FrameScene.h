// The command frame run over a scene of files, and the rows of its failure
// table: each sets a scene up, runs the frame and says what the box shows
// and what is left on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandFrame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

namespace testing_support {

// A scratch folder for one test, and the programs started for it, which
// end with it.
class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::string Path(const std::string& name) const { return dir_.File(name); }
    std::string Folder(const std::string& name);
    std::string File(const std::string& name, const Bytes& content);
    // A file of `bytes` bytes that takes no room on disk.
    std::string SparseFile(const std::string& name, std::uint64_t bytes);
    // Keeps `program` running until the scene ends.
    void Keep(std::unique_ptr<ChildProcess> program) { programs_.push_back(std::move(program)); }

private:
    TempDir dir_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
};

inline const Bytes kSomeBytes = {'M', 'o', 'r', 'v', 'e', 'k', 0, 255};

// A coded file of `source`, written by the encrypt command, in the scene.
std::string CodedFile(Scene& scene, const std::string& name, const Bytes& source);

// What a file is, for telling whether it changed.
struct FileSnapshot {
    bool exists = false;
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    Bytes content;  // small regular files only

    bool operator==(const FileSnapshot&) const = default;
};

FileSnapshot Snapshot(const std::string& path);
void PrintTo(const FileSnapshot& snapshot, std::ostream* out);

struct FrameOutcome {
    std::vector<ShownText> shown;
    std::size_t filesOpenWhenShown = 0;  // the command's files still open as a text was shown
};

// Runs `command` on `path` in this process, through `files`.
FrameOutcome RunFrame(const commands::Command& command, const std::string& path,
                      rtl::FileSystem& files = rtl::SystemFileSystem());

// Runs `command` on `path` in this process, through `files`: the one text it showed.
std::string RunOn(const commands::Command& command, const std::string& path,
                  rtl::FileSystem& files = rtl::SystemFileSystem());

const commands::Command& CommandFor(bool encrypt);

using FrameRunner = std::function<FrameOutcome(const commands::Command& command, const std::string& path)>;

enum class OutputLeft { Nothing, Untouched, Empty };

struct FailureCase {
    const char* name;
    const commands::Command& (*command)();
    std::function<std::string(Scene&)> setUp;  // returns the source path; may skip the test
    const char* message;
    OutputLeft output;
    FrameRunner run = [](const commands::Command& command, const std::string& path) { return RunFrame(command, path); };
};

}  // namespace testing_support
