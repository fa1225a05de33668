#include "filemanager/FileManagerFrontEnd.h"

#include <algorithm>
#include <exception>
#include <memory>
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

// "Encrypting", or "Encrypting 3 of 12" in a selection of several files.
std::string HeadingOf(const commands::Command& command, std::size_t index, std::size_t count) {
    return count == 1 ? command.workingText
                      : command.workingText + " " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Runs `command` on file `index` of `selection` through `fileSystem`, with
// layers of its own that `progress` follows, its bar over the files that
// have arrived, and `cancellation` stops; nothing when it was cancelled
// before it ended, its output then taken back by the frame. A failure of
// the window stops the command as Cancel does and is the file's result.
std::optional<FileResult> RunOne(const commands::Command& command, const Selection& selection, std::size_t index,
                                 rtl::FileSystem& fileSystem, vcl::TProgressWindow& progress,
                                 commands::Cancellation& cancellation) {
    const std::string file = selection.File(index);
    commands::ProgressFileSystem followed(fileSystem);
    commands::CancellingFileSystem cancellable(followed, cancellation);
    FileManagerOperations window(file);
    progress.OnProgress = [&] {
        const std::size_t count = selection.Count();
        return vcl::TProgress{HeadingOf(command, index, count), file,
                              (static_cast<double>(index) + followed.DoneFraction()) / static_cast<double>(count)};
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

// Whether more than `count` (one at least) files of `selection` arrive
// before it ends, waited for while `progress` handles its events. A window
// that followed several files goes on showing them, all done; a lone file,
// or a job cancelled, brings no window up meanwhile.
bool AwaitArrivals(const commands::Command& command, Selection& selection, std::size_t count,
                   vcl::TProgressWindow& progress, const commands::Cancellation& cancellation) {
    if (selection.Count() > count) return true;
    if (!selection.CanGrow()) return false;
    const std::string last = selection.File(count - 1);
    progress.OnProgress = [&] {
        const std::size_t arrived = selection.Count();
        return vcl::TProgress{HeadingOf(command, count - 1, arrived), last,
                              static_cast<double>(count) / static_cast<double>(arrived)};
    };
    bool more = false;
    try {
        // Nothing to stop should the window fail: the wait ends on its own
        // within the quiet time.
        RunOnTaskThread(
            progress, [&] { more = selection.AwaitMore(count); }, [] {},
            count == 1 || cancellation.Requested() ? &vcl::TProgressWindow::PauseUntil
                                                   : &vcl::TProgressWindow::FollowUntil);
    } catch (const std::system_error&) {
        // No thread to wait on: the window's events wait meanwhile.
        more = selection.AwaitMore(count);
    }
    progress.OnProgress = nullptr;
    return more;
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
    const std::unique_ptr<Selection> selection = GatherSelection(args.front(), {args.begin() + 1, args.end()});
    if (!selection) return kSuccess;
    return RunSelection(*command, *selection, fileSystem);
}

int RunSelection(const commands::Command& command, Selection& selection, rtl::FileSystem& fileSystem) {
    std::vector<FileResult> done;
    std::vector<std::string> cancelled;
    commands::Cancellation cancellation;
    {
        vcl::TProgressWindow progress;
        progress.OnCancel = [&cancellation] { cancellation.Request(); };
        // A file that ends well although Cancel came late (in its final
        // sync) is done; the files after it, those that arrive later too,
        // are cancelled all the same.
        for (std::size_t next = 0;
             next < selection.Count() || AwaitArrivals(command, selection, next, progress, cancellation); ++next) {
            const std::optional<FileResult> result =
                cancellation.Requested() ? std::nullopt
                                         : RunOne(command, selection, next, fileSystem, progress, cancellation);
            if (result)
                done.push_back(*result);
            else
                cancelled.push_back(selection.File(next));
        }
    }
    const bool anyFailed = std::any_of(done.begin(), done.end(), Failed);
    if (selection.Count() == 1 && !done.empty())
        vcl::MessageDlg(done.front().text, BoxTypeOf(done.front().kind), {vcl::mbOK}, 0);
    else if (!done.empty())
        vcl::MessageDlg(ResultsText(done, cancelled), anyFailed ? vcl::mtError : vcl::mtInformation, {vcl::mbOK},
                        0);
    return anyFailed || !cancelled.empty() ? kFailedOrCancelled : kSuccess;
}

}  // namespace filemanager
