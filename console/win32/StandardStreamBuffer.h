// A stream buffer over one of the process's standard handles on Windows.
// Text reaches a console as UTF-16 through WriteConsoleW, whatever the
// console's code page, and the console is asked to process terminal
// sequences while the buffer lives; redirected, text goes on as the UTF-8
// bytes it is. The console's calls go through ConsoleCalls, which tests
// replace.
#pragma once

#include <windows.h>

#include <streambuf>
#include <string>
#include <string_view>

#include "console/ProgressLine.h"

namespace console {

class ConsoleCalls {
public:
    virtual ~ConsoleCalls() = default;
    // False when `handle` is no console.
    virtual bool GetMode(HANDLE handle, DWORD& mode) = 0;
    // False when the console refuses `mode`, as Windows 7 and 8 refuse
    // virtual-terminal processing.
    virtual bool SetMode(HANDLE handle, DWORD mode) = 0;
    // WriteConsoleW: false when nothing could be written.
    virtual bool Write(HANDLE handle, std::wstring_view text, DWORD& written) = 0;
};

// The system's own console calls.
ConsoleCalls& SystemConsoleCalls();

class StandardStreamBuffer final : public std::streambuf {
public:
    explicit StandardStreamBuffer(HANDLE handle, ConsoleCalls& calls = SystemConsoleCalls());
    // Writes what is pending and gives the console its mode back.
    ~StandardStreamBuffer() override;

    // Terminal sequences on a console that processes them; carriage returns
    // on one that refused to, and on anything that is no console.
    LineRedraw Redraw() const {
        return terminalSequences_ ? LineRedraw::TerminalSequences : LineRedraw::CarriageReturns;
    }

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    static constexpr std::size_t kFlushBytes = 4096;

    bool Drain(std::size_t bytes);
    bool WriteToConsole(std::size_t bytes);
    bool WriteBytes(std::size_t bytes);

    ConsoleCalls& calls_;
    const HANDLE handle_;
    DWORD originalMode_ = 0;
    const bool console_;
    bool terminalSequences_ = false;
    std::string pending_;
};

}  // namespace console
