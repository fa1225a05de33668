#include "commands/CommandFrame.h"

#include <exception>
#include <functional>
#include <new>
#include <optional>

#include "commands/DecodeFile.h"
#include "commands/EncodeFile.h"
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

// Closes `file` if it is still open; a failure to close is left unreported,
// since the failure that brought us here is the one the user must see.
void CloseQuietly(std::optional<rtl::RecordFile>& file) {
    if (file) FailureOf([&] { file->Close(); });
}

}  // namespace

const Command& DecryptCommand() {
    static const Command command{
        .sourceRecordSize = 4,
        .outputRecordSize = 1,
        .outputSuffix = "_decoded",
        .successText = " успешно расшифрован :)!",
        .seedsNoise = false,
        .body = [](rtl::RecordFile& source, rtl::RecordFile& output,
                   WindowOperations& window) { DecodeFile(source, output, window); },
    };
    return command;
}

const Command& EncryptCommand() {
    static const Command command{
        .sourceRecordSize = 1,
        .outputRecordSize = 4,
        .outputSuffix = "_coded",
        .successText = " успешно зашифрован :)!",
        .seedsNoise = true,
        .body = [](rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations&) { EncodeFile(source, output); },
    };
    return command;
}

std::string SuccessText(const Command& command, const std::string& path) {
    return "Файл " + path + command.successText;
}

void RunCommand(const Command& command, WindowOperations& window) {
    if (command.seedsNoise) rtl::Randomize();
    const std::optional<std::string> chosen = window.ChooseFile(kDialogTitle);
    if (!chosen) return;
    const std::string sourcePath = *chosen;
    const std::string outputPath = sourcePath + command.outputSuffix;

    std::optional<rtl::RecordFile> source;
    std::optional<rtl::RecordFile> output;
    std::optional<std::string> failure = FailureOf([&] {
        source.emplace(rtl::RecordFile::OpenForReading(sourcePath, command.sourceRecordSize));
        output.emplace(rtl::RecordFile::Create(outputPath, command.outputRecordSize, *source));
        command.body(*source, *output, window);
        source->Close();
        // Reported as done only once it is on the disk.
        output->Sync();
        output->Close();
    });
    if (!failure) {
        window.ShowText(SuccessText(command, sourcePath), MessageKind::Information);
        return;
    }
    // Output that the body had written but not yet stored came before the
    // failure: a failure to store it is the one to report.
    if (output && output->IsOpen() && output->HasPendingWrites()) {
        if (auto earlier = FailureOf([&] { output->Flush(); })) failure = std::move(earlier);
    }
    CloseQuietly(source);
    CloseQuietly(output);
    window.ShowText(kFatalErrorPrefix + *failure, MessageKind::Error);
}

}  // namespace commands
