// morvekcodec-cli: runs the encrypt, decrypt or test command for each file
// named.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/ProgressLine.h"
#include "platform/rtl/FileSystem.h"

namespace console {

// Which of the process's standard streams are terminals.
struct Terminals {
    bool output = false;  // coded or decoded data is never written to it
    bool error = false;   // progress lines are shown on it
    LineRedraw errorRedraw = LineRedraw::TerminalSequences;  // how they are drawn again in place there
};

// Exit status: 0 when every file succeeded, 1 when any failed or the data
// would have gone to a terminal, 2 for a usage error. `args` are the
// arguments after the program's name. The commands work on `fileSystem`.
int RunFrontEnd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, Terminals terminals,
                rtl::FileSystem& fileSystem);

}  // namespace console
