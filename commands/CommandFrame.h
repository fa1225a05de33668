// The frame that the file commands follow: choose a file, open the source,
// create the output beside it, run the body, close both files with the
// output forced to the disk, report. A check follows it with no output.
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
    bool needsSourceSize;  // before reading the data: a stream is copied to a temporary file first
    std::function<void(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window)> body;
};

const Command& DecryptCommand();
const Command& EncryptCommand();

// The success text for `path`: "Файл " + path + the command's own text.
std::string SuccessText(const Command& command, const std::string& path);

// Where a command reads and writes. The window always uses the chosen file
// and the chosen path with the command's suffix; a console can name its
// standard streams instead. The chosen path still names the source in the
// texts shown.
enum class SourceEndpoint { ChosenFile, StandardInput };
enum class OutputEndpoint { SuffixedFile, StandardOutput };
struct Endpoints {
    SourceEndpoint source = SourceEndpoint::ChosenFile;
    OutputEndpoint output = OutputEndpoint::SuffixedFile;
};

// When the body needs the size of a source that is a stream (a pipe, a
// terminal), the stream is first copied to a temporary file, which is gone
// when the command ends, however it ends.
void RunCommand(const Command& command, WindowOperations& window, Endpoints endpoints = {});

// The success text of a check of `path`: path + ": OK".
std::string CheckSuccessText(const std::string& path);

// Checks the chosen coded file (CheckCodedFile), which needs its size, and
// writes nothing; shows the success text, or "Fatal error: " and the first
// fault or failure.
void RunCheck(WindowOperations& window, SourceEndpoint source = SourceEndpoint::ChosenFile);

}  // namespace commands
