// The process's console on Windows. The arguments come from the UTF-16
// command line, converted to UTF-8 once. Text reaches a console as UTF-16
// through WriteConsoleW, whatever the console's code page; redirected, it
// goes on as the UTF-8 bytes it is.
#include "console/SystemConsole.h"

#include <windows.h>
#include <shellapi.h>

#include <streambuf>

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

bool IsConsole(HANDLE handle) {
    DWORD mode;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// How much of `bytes` ends with a whole UTF-8 sequence: a sequence cut by
// the end of the buffer waits for the rest of it.
std::size_t WholeSequences(const std::string& bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// Collects UTF-8 text and hands it to a standard handle on each flush.
class StandardStreamBuffer final : public std::streambuf {
public:
    explicit StandardStreamBuffer(HANDLE handle) : handle_(handle), console_(IsConsole(handle)) {
        // The progress line clears itself with "\r\033[K", which a console
        // understands once it processes terminal sequences (Windows 10 on).
        if (console_ && ::GetConsoleMode(handle_, &originalMode_))
            ::SetConsoleMode(handle_, originalMode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }

    ~StandardStreamBuffer() override {
        Drain(pending_.size());
        if (console_) ::SetConsoleMode(handle_, originalMode_);
    }

protected:
    int_type overflow(int_type character) override {
        if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
        pending_.push_back(traits_type::to_char_type(character));
        if (pending_.size() >= kFlushBytes && sync() != 0) return traits_type::eof();
        return character;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= kFlushBytes && sync() != 0) return 0;
        return count;
    }

    int sync() override { return Drain(console_ ? WholeSequences(pending_) : pending_.size()) ? 0 : -1; }

private:
    static constexpr std::size_t kFlushBytes = 4096;

    // Writes the first `bytes` of what is pending.
    bool Drain(std::size_t bytes) {
        const bool written = console_ ? WriteToConsole(bytes) : WriteBytes(bytes);
        pending_.erase(0, bytes);
        return written;
    }

    bool WriteToConsole(std::size_t bytes) {
        const std::wstring wide = rtl::win32::WideForDisplay(std::string_view(pending_).substr(0, bytes));
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        return true;
    }

    bool WriteBytes(std::size_t bytes) {
        for (std::size_t done = 0; done < bytes;) {
            DWORD written = 0;
            if (!::WriteFile(handle_, pending_.data() + done, static_cast<DWORD>(bytes - done), &written, nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        return true;
    }

    const HANDLE handle_;
    const bool console_;
    DWORD originalMode_ = 0;
    std::string pending_;
};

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

bool IsTerminal(StandardStream stream) { return IsConsole(StandardHandle(stream)); }

std::ostream& StandardOutput() {
    static StandardStreamBuffer buffer(StandardHandle(StandardStream::Output));
    static std::ostream stream(&buffer);
    return stream;
}

std::ostream& StandardError() {
    static StandardStreamBuffer buffer(StandardHandle(StandardStream::Error));
    static std::ostream stream(&buffer);
    return stream;
}

}  // namespace console
