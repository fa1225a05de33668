// What the console front end needs of the process's console. Each system
// has its own implementation in a folder of its own.
#pragma once

#include <ostream>

#include "console/ProgressLine.h"

namespace console {

enum class StandardStream { Input, Output, Error };

bool IsTerminal(StandardStream stream);

// How a line is drawn again in place on the stream's terminal: a POSIX
// terminal takes terminal sequences, a Windows console once it has taken
// virtual-terminal processing (Windows 10 on).
LineRedraw RedrawOn(StandardStream stream);

// Standard output and standard error for UTF-8 text, shown correctly on the
// system's console and passed on as UTF-8 bytes when redirected.
std::ostream& StandardOutput();
std::ostream& StandardError();

}  // namespace console
