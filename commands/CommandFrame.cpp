#include "commands/CommandFrame.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "commands/CheckCodedFile.h"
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

using OpenFile = std::optional<rtl::RecordFile>;

// Closes `file` if it is still open; a failure to close is left unreported,
// since the failure that brought us here is the one the user must see.
void CloseQuietly(OpenFile& file) {
    if (file) FailureOf([&] { file->Close(); });
}

// Runs `work`, which opens the command's files into the two it is given (a
// check opens no output), under the frame's failure guard; then shows
// `successText`, or "Fatal error: " and the failure once both are closed.
void RunGuarded(WindowOperations& window, const std::string& successText,
                const std::function<void(OpenFile& source, OpenFile& output)>& work) {
    OpenFile source;
    OpenFile output;
    std::optional<std::string> failure = FailureOf([&] { work(source, output); });
    if (!failure) {
        window.ShowText(successText, MessageKind::Information);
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

constexpr std::size_t kSpoolBlockBytes = 1 << 20;

// A copy of `stream`, read to its end, in a temporary file positioned at its
// start.
rtl::RecordFile SpooledCopy(rtl::RecordFile& stream) {
    rtl::RecordFile copy = rtl::RecordFile::CreateTemporary(stream.RecordSize());
    const std::size_t blockRecords = kSpoolBlockBytes / stream.RecordSize();
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kSpoolBlockBytes);
    while (const std::size_t read = stream.ReadRecords(block.get(), blockRecords)) copy.WriteRecords(block.get(), read);
    stream.Close();
    copy.Seek(0);
    return copy;
}

rtl::RecordFile OpenSource(const std::string& path, unsigned recordSize, SourceEndpoint endpoint,
                           bool needsSize) {
    if (endpoint == SourceEndpoint::ChosenFile) return rtl::RecordFile::OpenForReading(path, recordSize);
    rtl::RecordFile input = rtl::RecordFile::OpenStandardStream(rtl::StandardStream::Input, recordSize);
    // A stream's size is known only once it has been read to its end.
    if (!input.IsStream() || !needsSize) return input;
    return SpooledCopy(input);
}

rtl::RecordFile CreateOutput(const std::string& path, unsigned recordSize, const rtl::RecordFile& source,
                             OutputEndpoint endpoint) {
    if (endpoint == OutputEndpoint::StandardOutput)
        return rtl::RecordFile::OpenStandardStream(rtl::StandardStream::Output, recordSize);
    return rtl::RecordFile::Create(path, recordSize, source);
}

}  // namespace

const Command& DecryptCommand() {
    static const Command command{
        .sourceRecordSize = 4,
        .outputRecordSize = 1,
        .outputSuffix = "_decoded",
        .successText = " успешно расшифрован :)!",
        .seedsNoise = false,
        .needsSourceSize = false,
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
        .needsSourceSize = true,
        .body = [](rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations&) { EncodeFile(source, output); },
    };
    return command;
}

std::string SuccessText(const Command& command, const std::string& path) {
    return "Файл " + path + command.successText;
}

void RunCommand(const Command& command, WindowOperations& window, Endpoints endpoints) {
    if (command.seedsNoise) rtl::Randomize();
    const std::optional<std::string> chosen = window.ChooseFile(kDialogTitle);
    if (!chosen) return;
    const std::string sourcePath = *chosen;
    const std::string outputPath = sourcePath + command.outputSuffix;
    RunGuarded(window, SuccessText(command, sourcePath), [&](OpenFile& source, OpenFile& output) {
        source.emplace(OpenSource(sourcePath, command.sourceRecordSize, endpoints.source, command.needsSourceSize));
        output.emplace(CreateOutput(outputPath, command.outputRecordSize, *source, endpoints.output));
        command.body(*source, *output, window);
        source->Close();
        // Reported as done only once it is on the disk.
        output->Sync();
        output->Close();
    });
}

std::string CheckSuccessText(const std::string& path) { return path + ": OK"; }

void RunCheck(WindowOperations& window, SourceEndpoint sourceEndpoint) {
    const std::optional<std::string> chosen = window.ChooseFile(kDialogTitle);
    if (!chosen) return;
    const std::string sourcePath = *chosen;
    RunGuarded(window, CheckSuccessText(sourcePath), [&](OpenFile& source, OpenFile&) {
        // The count cell is compared with the length before any other cell.
        source.emplace(OpenSource(sourcePath, kCheckedRecordSize, sourceEndpoint, /*needsSize=*/true));
        CheckCodedFile(*source);
        source->Close();
    });
}

}  // namespace commands
