#include "commands/CommandFrame.h"

#include <new>
#include <optional>

#include "commands/DecodeFile.h"
#include "commands/EncodeFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Random.h"

namespace commands {
namespace {

// Closes `file` if it is still open; a failure to close is left unreported,
// since the failure that brought us here is the one the user must see.
void CloseQuietly(std::optional<rtl::RecordFile>& file) {
    if (!file) return;
    try {
        file->Close();
    } catch (const rtl::Exception&) {
    }
}

std::string FailureText(const std::string& message) { return kFatalErrorPrefix + message; }

}  // namespace

const Command& DecryptCommand() {
    static const Command command{
        4, 1, "_decoded", " успешно расшифрован :)!", false,
        [](rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window) {
            DecodeFile(source, output, window);
        }};
    return command;
}

const Command& EncryptCommand() {
    static const Command command{
        1, 4, "_coded", " успешно зашифрован :)!", true,
        [](rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations&) { EncodeFile(source, output); }};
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
    std::string failure;
    try {
        source.emplace(rtl::RecordFile::OpenForReading(sourcePath, command.sourceRecordSize));
        output.emplace(rtl::RecordFile::Create(outputPath, command.outputRecordSize, *source));
        command.body(*source, *output, window);
        source->Close();
        output->Close();
    } catch (const rtl::Exception& exception) {
        failure = exception.Message();
    } catch (const std::bad_alloc&) {
        failure = rtl::EOutOfMemory().Message();
    }
    if (failure.empty()) {
        window.ShowText(SuccessText(command, sourcePath), MessageKind::Information);
        return;
    }
    CloseQuietly(source);
    CloseQuietly(output);
    window.ShowText(FailureText(failure), MessageKind::Error);
}

}  // namespace commands
