#include "commands/CommandFrame.h"

#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "commands/CheckCodedFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Random.h"

namespace commands {
namespace {

// The failure that `run` raised, as its message; nothing when it succeeded.
// Whatever it throws ends here: a command never takes the program down.
std::optional<std::string> FailureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const rtl::Exception& exception) {
        return exception.Message();
    } catch (const std::bad_alloc&) {
        return rtl::EOutOfMemory().Message();
    } catch (const std::exception& exception) {
        return std::string(exception.what());
    }
    return std::nullopt;
}

// Where a command keeps one of its files once it has opened it.
using FileSlot = std::optional<rtl::RecordFile>;

// The files of every command now running, outer commands first, for as
// long as the command may have them open.
class RunningCommandFiles {
public:
    RunningCommandFiles(const FileSlot& source, const FileSlot& output) { running_.push_back({&source, &output}); }
    ~RunningCommandFiles() { running_.pop_back(); }
    RunningCommandFiles(const RunningCommandFiles&) = delete;
    RunningCommandFiles& operator=(const RunningCommandFiles&) = delete;

    // Those of them that are open now.
    static std::vector<const rtl::RecordFile*> Open() {
        std::vector<const rtl::RecordFile*> open;
        for (const auto& [source, output] : running_)
            for (const FileSlot* file : {source, output})
                if (*file && (*file)->IsOpen()) open.push_back(&**file);
        return open;
    }

private:
    struct Files {
        const FileSlot* source;
        const FileSlot* output;
    };
    // Only ever used on the thread that runs the commands: commands nest
    // only through a dispatch on that thread, and each front end runs one
    // command at a time.
    static inline std::vector<Files> running_;
};

// Closes `file` if it is still open; a failure to close is left unreported,
// since the failure that brought us here is the one the user must see.
void CloseQuietly(FileSlot& file) {
    if (file) FailureOf([&] { file->Close(); });
}

void ShowFailure(WindowOperations& window, const std::string& failure) {
    window.ShowText(kFatalErrorPrefix + failure, MessageKind::Error);
}

// The file the user chose; nothing when the user cancelled or the dialog
// failed, which has then been shown.
std::optional<std::string> ChosenFile(WindowOperations& window) {
    std::optional<std::string> chosen;
    if (const auto failure = FailureOf([&] { chosen = window.ChooseFile(kDialogTitle); })) {
        ShowFailure(window, *failure);
        return std::nullopt;
    }
    return chosen;
}

bool IsRequested(const Cancellation* cancellation) { return cancellation && cancellation->Requested(); }

// Runs `work`, which opens the command's files into the two it is given (a
// check opens no output), under the frame's failure guard, and closes them;
// the failure, if any. After a failure that came once `cancellation` was
// requested, the output is taken back instead of kept.
std::optional<std::string> Guarded(const std::function<void(FileSlot& source, FileSlot& output)>& work,
                                   const Cancellation* cancellation) {
    FileSlot source;
    FileSlot output;
    const RunningCommandFiles running(source, output);
    std::optional<std::string> failure = FailureOf([&] { work(source, output); });
    if (!failure) return std::nullopt;
    if (IsRequested(cancellation)) {
        CloseQuietly(source);
        if (output) FailureOf([&] { output->Abandon(); });
        return failure;
    }
    // Output that the body had written but not yet stored came before the
    // failure: a failure to store it is the one to report.
    if (output && output->IsOpen() && output->HasPendingWrites()) {
        if (auto earlier = FailureOf([&] { output->Flush(); })) failure = std::move(earlier);
    }
    CloseQuietly(source);
    CloseQuietly(output);
    return failure;
}

// Shows `successText`, or "Fatal error: " and the failure of `work` once
// both its files are closed; nothing for a failure once `cancellation` was
// requested.
void RunGuarded(WindowOperations& window, const std::string& successText,
                const std::function<void(FileSlot& source, FileSlot& output)>& work,
                const Cancellation* cancellation = nullptr) {
    const std::optional<std::string> failure = Guarded(work, cancellation);
    if (!failure)
        window.ShowText(successText, MessageKind::Information);
    else if (!IsRequested(cancellation))
        ShowFailure(window, *failure);
}

}  // namespace

void RunCommand(const Command& command, rtl::FileSystem& files, WindowOperations& window, Endpoints endpoints,
                const Cancellation* cancellation) {
    if (command.seedsNoise) rtl::Randomize();
    const std::optional<std::string> chosen = ChosenFile(window);
    if (!chosen) return;
    const std::string sourcePath = *chosen;
    const std::string outputPath = sourcePath + command.outputSuffix;
    RunGuarded(window, SuccessText(command, sourcePath), [&](FileSlot& source, FileSlot& output) {
        source.emplace(OpenSource(files, sourcePath, command.sourceRecordSize, endpoints.source,
                                  command.needsSourceSize, command.largestSource));
        output.emplace(CreateOutput(files, outputPath, command.outputRecordSize, *source, endpoints.output,
                                    RunningCommandFiles::Open()));
        command.body(*source, *output, window);
        source->Close();
        // Reported as done only once it is on the disk.
        output->Sync();
        output->Close();
    }, cancellation);
}

void RunCheck(rtl::FileSystem& files, WindowOperations& window, SourceEndpoint sourceEndpoint) {
    const std::optional<std::string> chosen = ChosenFile(window);
    if (!chosen) return;
    const std::string sourcePath = *chosen;
    RunGuarded(window, CheckSuccessText(sourcePath), [&](FileSlot& source, FileSlot&) {
        // The count cell is compared with the length before any other cell.
        source.emplace(OpenSource(files, sourcePath, kCheckedRecordSize, sourceEndpoint, /*needsSize=*/true,
                                  std::numeric_limits<std::uint64_t>::max()));
        CheckCodedFile(*source);
        source->Close();
    });
}

}  // namespace commands
