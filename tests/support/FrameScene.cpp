/*
 * Builds files in a scratch folder and runs a command in this process with a scripted window. The
 * window answers the file dialog with the given path and records each text shown. At every text,
 * it also adds up how many of the source and output files are still open. Snapshot captures a
 * file's state so tests can tell whether a run changed it.
 */
#include "tests/support/FrameScene.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/SystemFiles.h"

namespace testing_support {
namespace fs = std::filesystem;

namespace {

// Notes, whenever a text is shown, how many of the command's files are
// still open: both must be closed before the user is told.
class WatchingWindow : public ScriptedWindow {
public:
    explicit WatchingWindow(std::vector<std::string> files) : files_(std::move(files)) {}

    void ShowText(const std::string& text, commands::MessageKind kind) override {
        ScriptedWindow::ShowText(text, kind);
        // These counts add up over every text shown, so the outcome holds a total rather than the
        // count at the last text.
        openWhenShown += FilesStillOpen(files_);
    }

    std::size_t openWhenShown = 0;

private:
    std::vector<std::string> files_;
};

}  // namespace

// Open to everyone, so that an unprivileged user can work in it too.
Scene::Scene() { fs::permissions(dir_.Path(), fs::perms(0755)); }

std::string Scene::Folder(const std::string& name) {
    const std::string path = Path(name);
    // An existing folder is not an error here; any other failure throws.
    fs::create_directory(PathFromUtf8(path));
    return path;
}

std::string Scene::File(const std::string& name, const Bytes& content) {
    const std::string path = Path(name);
    WriteBytes(path, content);
    return path;
}

std::string Scene::SparseFile(const std::string& name, std::uint64_t bytes) {
    const std::string path = Path(name);
    CreateSparseFile(path, bytes);
    return path;
}

std::string CodedFile(Scene& scene, const std::string& name, const Bytes& source) {
    const std::string plain = scene.File(name + ".plain", source);
    // The encrypt command writes its output next to the source with a "_coded" suffix; that output
    // is copied under `name`.
    const FrameOutcome outcome = RunFrame(commands::EncryptCommand(), plain);
    EXPECT_EQ(outcome.shown.size(), 1u);
    return scene.File(name, ReadBytes(plain + "_coded"));
}

FileSnapshot Snapshot(const std::string& path) {
    // A missing path gives a default snapshot, which equals that of any other missing path.
    if (!Exists(path)) return FileSnapshot();
    FileSnapshot snapshot;
    snapshot.exists = true;
    const fs::path native = PathFromUtf8(path);
    std::error_code error;
    snapshot.type = fs::symlink_status(native, error).type();
    // For a link, only the type is kept, so changes to its target are not seen.
    if (snapshot.type == fs::file_type::symlink) return snapshot;
    snapshot.modified = fs::last_write_time(native, error);
    if (snapshot.type != fs::file_type::regular) return snapshot;
    snapshot.size = fs::file_size(native, error);
    // A file that another program holds without sharing cannot be read.
    std::ifstream file(native, std::ios::binary);
    // Content is read only up to 1 MiB (1048576 bytes); larger or unreadable files are compared by
    // size and time alone.
    if (file && snapshot.size <= (1u << 20))
        snapshot.content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return snapshot;
}

void PrintTo(const FileSnapshot& s, std::ostream* out) {
    *out << (s.exists ? "exists" : "absent") << ", " << s.size << " bytes, modified "
         << s.modified.time_since_epoch().count();
}

FrameOutcome RunFrame(const commands::Command& command, const std::string& path, rtl::FileSystem& files) {
    WatchingWindow window({path, path + command.outputSuffix});
    window.WillChoose(path);
    commands::RunCommand(command, files, window);
    return {window.shown, window.openWhenShown};
}

std::string RunOn(const commands::Command& command, const std::string& path, rtl::FileSystem& files) {
    const FrameOutcome outcome = RunFrame(command, path, files);
    // Zero or several texts give a marker string, so a comparison with the expected message fails.
    return outcome.shown.size() == 1 ? outcome.shown[0].text : "no single box";
}

const commands::Command& CommandFor(bool encrypt) {
    return encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
}

}  // namespace testing_support
