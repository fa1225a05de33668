// The front end for files named by the file manager: a command word and
// the files, each run in turn through the command frame while a progress
// window follows it, and the results shown in the same boxes as the
// window's; several files share one box at the end, and files that arrive
// while they run (from the other programs of a Windows selection) join
// them. Cancel stops the file being worked on, whose output the frame
// takes back, and every file after it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/Commands.h"
#include "filemanager/FileManagerOperations.h"
#include "filemanager/Selection.h"
#include "platform/rtl/FileSystem.h"

namespace filemanager {

inline constexpr std::string_view kProgramName = "morvekcodec-filemanager";
inline constexpr std::string_view kCancelledText = "Cancelled";

// The one box's text for several files: a line for each file done, the
// success text (which names its file) or the file's name and its failure,
// then a line for each file cancelled, its name and "Cancelled"; the files
// done in the order of their names (ComesFirstByName), and so the files
// cancelled.
std::string ResultsText(std::vector<FileResult> done, std::vector<std::string> cancelled);

// Runs `args` ("encrypt FILE..." or "decrypt FILE...") on `fileSystem`,
// around which each file's command gets layers of its own that follow its
// progress and cancel it. 0 when every file
// succeeded, 1 when one failed or was cancelled, 2 for a command line that
// names no command or no file, which an error box then explains. After a
// Cancel, the box lists the files done and those cancelled; there is none
// when no file was done.
int RunFrontEnd(const std::vector<std::string>& args, rtl::FileSystem& fileSystem);

// Runs `command` on the files of `selection` (one at least) as they
// arrive, until it ends, as RunFrontEnd does once the selection is
// gathered, with the same boxes and statuses. Cancel stops the file at
// work, and every file that arrived or arrives after it is reported
// cancelled, never run.
int RunSelection(const commands::Command& command, Selection& selection, rtl::FileSystem& fileSystem);

}  // namespace filemanager
