// The console program's standard error on a Windows console, through a
// console whose calls the test plays: the progress line redrawn with a
// terminal sequence where the console takes virtual-terminal processing,
// and with carriage returns and spaces alone where it refuses (Windows 7
// and 8), never an escape; the console's mode given back at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/ProgressLine.h"
#include "console/win32/StandardStreamBuffer.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

constexpr DWORD kOriginalMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// A console that records every mode it is given and what is written to it,
// and takes virtual-terminal processing or refuses it.
class PlayedConsole final : public console::ConsoleCalls {
public:
    explicit PlayedConsole(bool takesTerminalSequences) : takesTerminalSequences_(takesTerminalSequences) {}

    bool GetMode(HANDLE, DWORD& mode) override {
        mode = mode_;
        return true;
    }
    bool SetMode(HANDLE, DWORD mode) override {
        std::lock_guard lock(mutex_);
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) && !takesTerminalSequences_) return false;
        mode_ = mode;
        return true;
    }
    bool Write(HANDLE, std::wstring_view text, DWORD& written) override {
        std::lock_guard lock(mutex_);
        shown_ += text;
        written = static_cast<DWORD>(text.size());
        return true;
    }

    std::wstring Shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    DWORD Mode() {
        std::lock_guard lock(mutex_);
        return mode_;
    }

private:
    const bool takesTerminalSequences_;
    std::mutex mutex_;
    DWORD mode_ = kOriginalMode;
    std::wstring shown_;
};

struct ConsoleCase {
    const char* name;
    bool takesTerminalSequences;
    std::wstring clearing;  // what the console shows last
};
using testing_support::PrintTo;

class ConsoleProgressTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleProgressTest, ProgressLineRedrawsAsTheConsoleAllows) {
    PlayedConsole played(GetParam().takesTerminalSequences);
    DWORD modeWhileWriting = 0;
    {
        console::StandardStreamBuffer buffer(reinterpret_cast<HANDLE>(1), played);
        modeWhileWriting = played.Mode();
        std::ostream error(&buffer);
        console::ProgressLine line(error, "encrypt Отчёт", [] { return 0.5; }, buffer.Redraw());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (played.Shown().find(L"encrypt Отчёт 50%") == std::wstring::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::wstring shown = played.Shown();
    EXPECT_EQ(shown.rfind(L"\rencrypt Отчёт 50%", 0), 0u);
    EXPECT_TRUE(shown.ends_with(GetParam().clearing));
    EXPECT_EQ(shown.find(L'\033') != std::wstring::npos, GetParam().takesTerminalSequences);
    EXPECT_EQ(modeWhileWriting, GetParam().takesTerminalSequences ? kOriginalMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING
                                                                  : kOriginalMode);
    EXPECT_EQ(played.Mode(), kOriginalMode);
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleProgressTest,
                         ::testing::Values(ConsoleCase{"terminal_sequences", true, L"\r\033[K"},
                                           ConsoleCase{"no_terminal_sequences", false,
                                                       L"\r" + std::wstring(17, L' ') + L"\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
