#include "platform/rtl/ProgramArguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/rtl/win32/Utf16.h"

namespace rtl {

// The C run-time's argv is in the ANSI code page, which cannot hold every
// name; the command line itself is UTF-16, converted to UTF-8 once.
std::vector<std::string> ProgramArguments(int, char*[]) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return {};
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i) utf8.push_back(win32::Utf8FromWide(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

}  // namespace rtl
