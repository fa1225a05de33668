/*
 * On POSIX, isatty on the standard descriptors tells which streams are terminals, lines are always
 * redrawn with terminal sequences, and the streams are the standard library's own.
 */
#include "console/SystemConsole.h"

#include <iostream>
#include <unistd.h>

namespace console {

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
