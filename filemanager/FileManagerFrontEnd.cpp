#include "filemanager/FileManagerFrontEnd.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include "commands/Cancellation.h"
#include "commands/CancellingFileSystem.h"
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/ProgressFileSystem.h"
#include "filemanager/NameOrder.h"
#include "filemanager/Selection.h"
#include "filemanager/TaskThread.h"
#include "platform/rtl/Exceptions.h"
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

// Runs `command` on file `index` of `files` through `fileSystem`, with
// layers of its own that `progress` follows, its bar over the whole
// selection, and `cancellation` stops; nothing when it was cancelled before
// it ended, its output then taken back by the frame. A failure of the
// window stops the command as Cancel does and is the file's result.
std::optional<FileResult> RunOne(const commands::Command& command, const std::vector<std::string>& files,
                                 std::size_t index, rtl::FileSystem& fileSystem, vcl::TProgressWindow& progress,
                                 commands::Cancellation& cancellation) {
    const std::string& file = files[index];
    commands::ProgressFileSystem followed(fileSystem);
    commands::CancellingFileSystem cancellable(followed, cancellation);
    FileManagerOperations window(file);
    const std::string heading = files.size() == 1 ? command.workingText
                                                  : command.workingText + " " + std::to_string(index + 1) + " of " +
                                                        std::to_string(files.size());
    progress.OnProgress = [&] {
        return vcl::TProgress{heading, file,
                              (static_cast<double>(index) + followed.DoneFraction()) / static_cast<double>(files.size())};
    };
    const auto fail = [&](const std::string& reason) {
        window.ShowText(commands::kFatalErrorPrefix + reason, commands::MessageKind::Error);
    };
    try {
        RunOnTaskThread(
            progress, [&] { commands::RunCommand(command, cancellable, window, {}, &cancellation); },
            [&cancellation] { cancellation.Request(); });
    } catch (const std::system_error& failure) {
        // No thread to run the command on (a process limit), or a call of
        // the window's that the system refused.
        fail(failure.code().message());
    } catch (const std::bad_alloc&) {
        fail(rtl::EOutOfMemory().Message());
    } catch (const std::exception& failure) {
        fail(failure.what());
    }
    progress.OnProgress = nullptr;
    return window.Result();
}

}  // namespace

std::string ResultsText(std::vector<FileResult> done, std::vector<std::string> cancelled) {
    std::sort(done.begin(), done.end(),
              [](const FileResult& left, const FileResult& right) { return ComesFirstByName(left.file, right.file); });
    std::sort(cancelled.begin(), cancelled.end(), ComesFirstByName);
    std::string text;
    const auto addLine = [&text](const std::string& line) {
        if (!text.empty()) text += '\n';
        text += line;
    };
    for (const FileResult& result : done) addLine(Failed(result) ? result.file + ": " + result.text : result.text);
    for (const std::string& file : cancelled) addLine(file + ": " + std::string(kCancelledText));
    return text;
}

int RunFrontEnd(const std::vector<std::string>& args, rtl::FileSystem& fileSystem) {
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
    std::vector<FileResult> done;
    commands::Cancellation cancellation;
    {
        vcl::TProgressWindow progress;
        progress.OnCancel = [&cancellation] { cancellation.Request(); };
        // A file that ends well although Cancel came late (in its final
        // sync) is done; the files after it are cancelled all the same.
        while (done.size() < files.size() && !cancellation.Requested()) {
            const std::optional<FileResult> result =
                RunOne(*command, files, done.size(), fileSystem, progress, cancellation);
            if (!result) break;
            done.push_back(*result);
        }
    }
    const std::vector<std::string> cancelled(files.begin() + static_cast<std::ptrdiff_t>(done.size()), files.end());
    const bool anyFailed = std::any_of(done.begin(), done.end(), Failed);
    if (files.size() == 1 && !done.empty())
        vcl::MessageDlg(done.front().text, BoxTypeOf(done.front().kind), {vcl::mbOK}, 0);
    else if (!done.empty())
        vcl::MessageDlg(ResultsText(done, cancelled), anyFailed ? vcl::mtError : vcl::mtInformation, {vcl::mbOK},
                        0);
    return anyFailed || !cancelled.empty() ? kFailedOrCancelled : kSuccess;
}

}  // namespace filemanager
