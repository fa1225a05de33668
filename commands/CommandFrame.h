// The frame that both file commands follow: choose a file, open the source,
// create the output beside it, run the body, close both files with the
// output forced to the disk, report.
#pragma once

#include <functional>
#include <string>

#include "commands/WindowOperations.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

inline const std::string kDialogTitle = "Выберите файл";
inline const std::string kFatalErrorPrefix = "Fatal error: ";

struct Command {
    unsigned sourceRecordSize;
    unsigned outputRecordSize;
    std::string outputSuffix;
    std::string successText;  // follows "Файл " and the path
    bool seedsNoise;
    std::function<void(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window)> body;
};

const Command& DecryptCommand();
const Command& EncryptCommand();

// The success text for `path`: "Файл " + path + the command's own text.
std::string SuccessText(const Command& command, const std::string& path);

void RunCommand(const Command& command, WindowOperations& window);

}  // namespace commands
