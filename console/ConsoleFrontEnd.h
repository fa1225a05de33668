// morvekcodec-cli: runs the encrypt or decrypt command for each file named.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace console {

// Exit status: 0 when every file succeeded, 1 when any failed, 2 for a
// usage error. Progress lines appear only when `terminal` is set.
// `args` are the arguments after the program's name.
int RunFrontEnd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace console
