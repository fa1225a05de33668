#include "console/SystemConsole.h"

#include <iostream>
#include <unistd.h>

namespace console {

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
    // A program can be started without even its own name in argv.
    if (argc < 2) return {};
    return {argv + 1, argv + argc};
}

bool IsTerminal(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::Output: return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::Error: return ::isatty(STDERR_FILENO) == 1;
    }
    return false;
}

LineRedraw RedrawOn(StandardStream) { return LineRedraw::TerminalSequences; }

std::ostream& StandardOutput() { return std::cout; }

std::ostream& StandardError() { return std::cerr; }

}  // namespace console
