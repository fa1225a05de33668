// The three window operations for one file that the file manager named:
// the file is chosen at once, the text the command shows is kept for the
// end, and there are no window events to handle, as the command runs on a
// thread of its own while the application's thread keeps the windows alive.
#pragma once

#include <optional>
#include <string>

#include "commands/WindowOperations.h"

namespace filemanager {

struct FileResult {
    std::string file;
    std::string text;
    commands::MessageKind kind;
};

class FileManagerOperations final : public commands::WindowOperations {
public:
    explicit FileManagerOperations(std::string file) : file_(std::move(file)) {}

    // What the command showed last; nothing before it has shown anything.
    const std::optional<FileResult>& Result() const { return result_; }

    std::optional<std::string> ChooseFile(const std::string&) override { return file_; }
    void ShowText(const std::string& text, commands::MessageKind kind) override { result_ = {file_, text, kind}; }
    void ProcessMessages() override {}

private:
    const std::string file_;
    // Written on the command's thread, read by the front end once that
    // thread has ended.
    std::optional<FileResult> result_;
};

}  // namespace filemanager
