/*
 * Gives a fixed name in place of the name the process was invoked by.
 */
#include "platform/vcl/qt/ProgramName.h"

namespace vcl {

char* ProgramName() {
    static char installedName[] = "morvekcodec";
    return installedName;
}

}  // namespace vcl
