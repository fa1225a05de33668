#include "platform/rtl/ProgramArguments.h"

namespace rtl {

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
    // A program can be started without even its own name in argv.
    if (argc < 2) return {};
    return {argv + 1, argv + argc};
}

}  // namespace rtl
