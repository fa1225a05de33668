/*
 * Describes the encrypt and decrypt commands and looks one up by its command word. Each command is
 * built once as a function-local static, so the reference or pointer handed out stays valid for
 * the whole run. Also builds the texts shown on success.
 */
#include "commands/Commands.h"

#include "commands/CodedFormat.h"
#include "commands/DecodeFile.h"
#include "commands/EncodeFile.h"

namespace commands {

const Command& DecryptCommand() {
    // Four-byte cells in, one byte out. A stream is decoded as it comes, so its size is not needed
    // first, and no noise is seeded.
    static const Command command{
        .sourceRecordSize = 4,
        .outputRecordSize = 1,
        .outputSuffix = "_decoded",
        .successText = " успешно расшифрован :)!",
        .workingText = "Decrypting",
        .seedsNoise = false,
        .needsSourceSize = false,
        .body = [](rtl::RecordFile& source, rtl::RecordFile& output,
                   WindowOperations& window) { DecodeFile(source, output, window); },
    };
    return command;
}

const Command& EncryptCommand() {
    // One byte in, four-byte cells out. The count cell written first needs the source size, so a
    // stream is copied first, but not past kLargestSource.
    static const Command command{
        .sourceRecordSize = 1,
        .outputRecordSize = 4,
        .outputSuffix = "_coded",
        .successText = " успешно зашифрован :)!",
        .workingText = "Encrypting",
        .seedsNoise = true,
        .needsSourceSize = true,
        .largestSource = coded::kLargestSource,
        .body = [](rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations&) { EncodeFile(source, output); },
    };
    return command;
}

const Command* FileCommandNamed(std::string_view word) {
    if (word == "encrypt") return &EncryptCommand();
    if (word == "decrypt") return &DecryptCommand();
    return nullptr;
}

std::string SuccessText(const Command& command, const std::string& path) {
    return "Файл " + path + command.successText;
}

std::string CheckSuccessText(const std::string& path) { return path + ": OK"; }

}  // namespace commands
