// The frame that the file commands follow: choose a file, open the source,
// create the output beside it, run the body, close both files with the
// output forced to the disk, report. A check follows it with no output.
#pragma once

#include <string>

#include "commands/Cancellation.h"
#include "commands/CommandFiles.h"
#include "commands/Commands.h"
#include "commands/WindowOperations.h"

namespace commands {

inline const std::string kDialogTitle = "Выберите файл";
inline const std::string kFatalErrorPrefix = "Fatal error: ";

// Runs `command` on the file the window chooses, its files opened through
// `files`, the file system the front end gives it. A dialog that fails is a
// failure of the command. When the body needs the size of a source that is
// a stream (a pipe, a terminal), the stream is first copied to a temporary
// file, which is gone when the command ends, however it ends. A command
// started inside another (as a decrypt dispatches window events) refuses
// an output that a running command has open, and leaves it untouched.
// A command that fails once `cancellation` is requested shows nothing and
// takes back its output (RecordFile::Abandon); one that ends well all the
// same is shown as usual, as its output is whole and on the disk.
void RunCommand(const Command& command, rtl::FileSystem& files, WindowOperations& window, Endpoints endpoints = {},
                const Cancellation* cancellation = nullptr);

// Checks the chosen coded file (CheckCodedFile), which needs its size,
// read through `files`, and writes nothing; shows the success text, or "Fatal error: " and the first
// fault or failure.
void RunCheck(rtl::FileSystem& files, WindowOperations& window, SourceEndpoint source = SourceEndpoint::ChosenFile);

}  // namespace commands
