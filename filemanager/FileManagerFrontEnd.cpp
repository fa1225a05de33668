#include "filemanager/FileManagerFrontEnd.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "filemanager/ProgressFileSystem.h"
#include "filemanager/Selection.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ProgressWindow.h"

namespace filemanager {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailedOrCancelled = 1;
constexpr int kUsageError = 2;

bool Failed(const FileResult& result) { return result.kind == commands::MessageKind::Error; }

vcl::TMsgDlgType BoxTypeOf(commands::MessageKind kind) {
    return kind == commands::MessageKind::Error ? vcl::mtError : vcl::mtInformation;
}

// Removes what a cancelled command had begun to write; the path is UTF-8.
void RemoveOutput(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
}

// Runs `command` on `file` while `progress` follows it; nothing when the
// user cancelled it before it ended, whatever output it had begun removed.
std::optional<FileResult> RunOne(const commands::Command& command, const std::string& file,
                                 vcl::TProgressWindow& progress) {
    ProgressFileSystem files(rtl::ActiveFileSystem());
    FileManagerWindow window(file);
    progress.OnProgress = [&] { return vcl::TProgress{file, files.DoneFraction()}; };
    progress.OnCancel = [&] { files.Cancel(); };
    {
        const rtl::ScopedFileSystem watched(files);
        progress.Execute([&] { commands::RunCommand(command, window); });
    }
    progress.OnProgress = nullptr;
    progress.OnCancel = nullptr;
    const std::optional<FileResult>& result = window.Result();
    // A command that ended well although Cancel came late keeps its output.
    if (!files.Cancelled() || (result && !Failed(*result))) return result;
    if (const auto output = files.BegunOutput()) RemoveOutput(*output);
    return std::nullopt;
}

}  // namespace

std::string ResultsText(const std::vector<FileResult>& results) {
    std::string text;
    for (const FileResult& result : results) {
        if (!text.empty()) text += '\n';
        text += Failed(result) ? result.file + ": " + result.text : result.text;
    }
    return text;
}

int RunFrontEnd(const std::vector<std::string>& args) {
    const commands::Command* command = args.empty() ? nullptr : commands::FileCommandNamed(args.front());
    if (!command || args.size() < 2) {
        vcl::MessageDlg("Usage: " + std::string(kProgramName) + " encrypt|decrypt FILE...", vcl::mtError,
                        {vcl::mbOK}, 0);
        return kUsageError;
    }
    const std::optional<std::vector<std::string>> selection =
        GatherSelection(args.front(), {args.begin() + 1, args.end()});
    if (!selection) return kSuccess;
    const std::vector<std::string>& files = *selection;
    std::vector<FileResult> results;
    bool cancelled = false;
    {
        vcl::TProgressWindow progress;
        for (const std::string& file : files) {
            const std::optional<FileResult> result = RunOne(*command, file, progress);
            if (!result) {
                cancelled = true;
                break;
            }
            results.push_back(*result);
        }
    }
    const bool anyFailed = std::any_of(results.begin(), results.end(), Failed);
    if (files.size() == 1 && !results.empty())
        vcl::MessageDlg(results.front().text, BoxTypeOf(results.front().kind), {vcl::mbOK}, 0);
    else if (!results.empty())
        vcl::MessageDlg(ResultsText(results), anyFailed ? vcl::mtError : vcl::mtInformation, {vcl::mbOK}, 0);
    return cancelled || anyFailed ? kFailedOrCancelled : kSuccess;
}

}  // namespace filemanager
