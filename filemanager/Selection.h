// The files that one selection in the file manager names. Linux file
// managers start the program once with every file of the selection;
// Explorer starts it once for each file, all at the same moment. This
// gathers those programs into one, so that a selection runs in one
// progress window and ends in one box. Each system has its own
// implementation in a folder of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace filemanager {

// The whole selection to run in this program for `command` ("encrypt" or
// "decrypt"): `files` and those of the other programs started for the same
// selection. Nothing when `files` went to another program of the same
// selection, which runs them.
std::optional<std::vector<std::string>> GatherSelection(const std::string& command,
                                                        const std::vector<std::string>& files);

}  // namespace filemanager
