// The process's console on Windows: the standard streams are written
// through StandardStreamBuffer.
#include "console/SystemConsole.h"

#include <windows.h>

#include "console/win32/StandardStreamBuffer.h"

namespace console {
namespace {

// The mapping from each stream to its standard handle, as GetStdHandle reports it now.
HANDLE StandardHandle(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error: return ::GetStdHandle(STD_ERROR_HANDLE);
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

StandardStreamBuffer& OutputBuffer() {
    // A function-local static: built once, on first use, so the handle is read then and not at
    // program start.
    static StandardStreamBuffer buffer(StandardHandle(StandardStream::Output));
    return buffer;
}

StandardStreamBuffer& ErrorBuffer() {
    static StandardStreamBuffer buffer(StandardHandle(StandardStream::Error));
    return buffer;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
    DWORD mode;
    // GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or pipe
    // reports false.
    return ::GetConsoleMode(StandardHandle(stream), &mode) != 0;
}

LineRedraw RedrawOn(StandardStream stream) {
    switch (stream) {
    case StandardStream::Output: return OutputBuffer().Redraw();
    case StandardStream::Error: return ErrorBuffer().Redraw();
    case StandardStream::Input: break;
    }
    // Input has no buffer and falls back to carriage returns.
    return LineRedraw::CarriageReturns;
}

std::ostream& StandardOutput() {
    // The buffer is built before this stream, so it is destroyed after it.
    static std::ostream stream(&OutputBuffer());
    return stream;
}

std::ostream& StandardError() {
    static std::ostream stream(&ErrorBuffer());
    return stream;
}

}  // namespace console
