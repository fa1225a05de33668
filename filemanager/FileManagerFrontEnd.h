// The front end for files named by the file manager: a command word and
// the files, each run in turn through the command frame while a progress
// window follows it, and the results shown in the same boxes as the
// window's; several files share one box at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "filemanager/FileManagerWindow.h"

namespace filemanager {

inline constexpr std::string_view kProgramName = "morvekcodec-filemanager";

// The one box's text for several files: a line for each, the success text
// (which names its file) or the file's name and its failure.
std::string ResultsText(const std::vector<FileResult>& results);

// Runs `args` ("encrypt FILE..." or "decrypt FILE..."). 0 when every file
// succeeded, 1 when one failed or the user cancelled, 2 for a command line
// that names no command or no file, which an error box then explains.
int RunFrontEnd(const std::vector<std::string>& args);

}  // namespace filemanager
