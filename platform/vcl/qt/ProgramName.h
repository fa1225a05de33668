// The name the process was started by, which the toolkit takes as the
// application's name, and so as that of its desktop entry. Linux tells it
// (linux/); plain POSIX does not, so there it is the name the window
// program is installed under (posix/), for the file manager's program as
// well. The build takes the system's own.
#pragma once

namespace vcl {

char* ProgramName();

}  // namespace vcl
