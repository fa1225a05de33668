/*
 * Gathers written bytes and hands them to the handle once 4096 are pending, on a flush, and at
 * destruction. A console gets only whole UTF-8 sequences, widened to UTF-16, so a character split
 * over two writes is never shown broken; any other handle gets the bytes through WriteFile.
 */
#include "console/win32/StandardStreamBuffer.h"

#include "platform/rtl/win32/Utf16.h"

namespace console {
namespace {

class SystemCalls final : public ConsoleCalls {
public:
    bool GetMode(HANDLE handle, DWORD& mode) override { return ::GetConsoleMode(handle, &mode) != 0; }
    bool SetMode(HANDLE handle, DWORD mode) override { return ::SetConsoleMode(handle, mode) != 0; }
    bool Write(HANDLE handle, std::wstring_view text, DWORD& written) override {
        return ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    }
};

// How much of `bytes` ends with a whole UTF-8 sequence: a sequence cut by
// the end of the buffer waits for the rest of it.
std::size_t WholeSequences(const std::string& bytes) {
    const std::size_t size = bytes.size();
    // A UTF-8 sequence is at most four bytes long, so only the last three bytes can belong to one
    // still missing its end.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // The lead byte gives the length: a buffer ending in a three-byte lead and one
        // continuation has back 2 and length 3, so those 2 bytes wait.
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

ConsoleCalls& SystemConsoleCalls() {
    static SystemCalls calls;
    return calls;
}

StandardStreamBuffer::StandardStreamBuffer(HANDLE handle, ConsoleCalls& calls)
    : calls_(calls), handle_(handle), console_(calls.GetMode(handle, originalMode_)) {
    // Only when the console accepts the added flag are sequences used; the mode's other bits are
    // kept.
    if (console_) terminalSequences_ = calls_.SetMode(handle_, originalMode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

StandardStreamBuffer::~StandardStreamBuffer() {
    Drain(pending_.size());
    if (terminalSequences_) calls_.SetMode(handle_, originalMode_);
}

StandardStreamBuffer::int_type StandardStreamBuffer::overflow(int_type character) {
    // A call without a character stores nothing and reports success.
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    pending_.push_back(traits_type::to_char_type(character));
    // Returning end of file makes the stream mark the put as failed.
    if (pending_.size() >= kFlushBytes && sync() != 0) return traits_type::eof();
    return character;
}

std::streamsize StandardStreamBuffer::xsputn(const char* text, std::streamsize count) {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= kFlushBytes && sync() != 0) return 0;
    return count;
}

// On a console, an unfinished sequence's tail stays pending for the next write; the destructor
// drains everything.
int StandardStreamBuffer::sync() { return Drain(console_ ? WholeSequences(pending_) : pending_.size()) ? 0 : -1; }

// Writes the first `bytes` of what is pending.
bool StandardStreamBuffer::Drain(std::size_t bytes) {
    const bool written = console_ ? WriteToConsole(bytes) : WriteBytes(bytes);
    pending_.erase(0, bytes);
    return written;
}

bool StandardStreamBuffer::WriteToConsole(std::size_t bytes) {
    const std::wstring wide = rtl::win32::WideForDisplay(std::string_view(pending_).substr(0, bytes));
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        // WriteConsoleW may write only part of the text, so the loop goes on from there; a call
        // that writes nothing counts as failure, so the loop cannot spin.
        if (!calls_.Write(handle_, std::wstring_view(wide).substr(done), written) || written == 0) return false;
        done += written;
    }
    return true;
}

bool StandardStreamBuffer::WriteBytes(std::size_t bytes) {
    for (std::size_t done = 0; done < bytes;) {
        DWORD written = 0;
        if (!::WriteFile(handle_, pending_.data() + done, static_cast<DWORD>(bytes - done), &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

}  // namespace console
