// The commands that the frame runs, each described by what it reads and
// writes, what it says on success and which body does the work.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "commands/WindowOperations.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

struct Command {
    unsigned sourceRecordSize;
    unsigned outputRecordSize;
    std::string outputSuffix;
    std::string successText;  // follows "Файл " and the path
    std::string workingText;  // what a progress window says the command is doing
    bool seedsNoise;
    bool needsSourceSize;  // before reading the data: a stream is copied to a temporary file first
    // The longest source, in bytes, that the body takes; a longer stream is
    // not copied past it.
    std::uint64_t largestSource = std::numeric_limits<std::uint64_t>::max();
    std::function<void(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window)> body;
};

const Command& DecryptCommand();
const Command& EncryptCommand();

// The command that `word` names, "encrypt" or "decrypt"; nullptr for any other.
const Command* FileCommandNamed(std::string_view word);

// The success text for `path`: "Файл " + path + the command's own text.
std::string SuccessText(const Command& command, const std::string& path);

// The success text of a check of `path`: path + ": OK".
std::string CheckSuccessText(const std::string& path);

}  // namespace commands
