// The process's console on Windows. The arguments come from the UTF-16
// command line, converted to UTF-8 once; the standard streams are written
// through StandardStreamBuffer.
#include "console/SystemConsole.h"

#include <windows.h>
#include <shellapi.h>

#include "console/win32/StandardStreamBuffer.h"
#include "platform/rtl/win32/Utf16.h"

namespace console {
namespace {

HANDLE StandardHandle(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error: return ::GetStdHandle(STD_ERROR_HANDLE);
    }
    return nullptr;
}

StandardStreamBuffer& OutputBuffer() {
    static StandardStreamBuffer buffer(StandardHandle(StandardStream::Output));
    return buffer;
}

StandardStreamBuffer& ErrorBuffer() {
    static StandardStreamBuffer buffer(StandardHandle(StandardStream::Error));
    return buffer;
}

}  // namespace

// The C run-time's argv is in the ANSI code page, which cannot hold every
// name; the command line itself is UTF-16.
std::vector<std::string> ProgramArguments(int, char*[]) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return {};
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i) utf8.push_back(rtl::win32::Utf8FromWide(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

bool IsTerminal(StandardStream stream) {
    DWORD mode;
    return ::GetConsoleMode(StandardHandle(stream), &mode) != 0;
}

LineRedraw RedrawOn(StandardStream stream) {
    switch (stream) {
    case StandardStream::Output: return OutputBuffer().Redraw();
    case StandardStream::Error: return ErrorBuffer().Redraw();
    case StandardStream::Input: break;
    }
    return LineRedraw::CarriageReturns;
}

std::ostream& StandardOutput() {
    static std::ostream stream(&OutputBuffer());
    return stream;
}

std::ostream& StandardError() {
    static std::ostream stream(&ErrorBuffer());
    return stream;
}

}  // namespace console
