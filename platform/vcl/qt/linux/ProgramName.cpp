/*
 * Gives the name the process was invoked by, from the C library.
 */
#include "platform/vcl/qt/ProgramName.h"

#include <cerrno>

namespace vcl {

char* ProgramName() { return program_invocation_name; }

}  // namespace vcl
