// The progress line of the console program: nothing for a file done within
// a second, then the share done that it is told, cleared at the end with a
// terminal sequence, or with spaces where a terminal takes none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "console/ProgressLine.h"
#include "tests/support/TestFiles.h"

namespace {

// What the line wrote so far, readable while its watcher writes.
class SharedText : public std::streambuf {
public:
    std::string Seen() {
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return c;
        const char character = traits_type::to_char_type(c);
        xsputn(&character, 1);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::lock_guard lock(mutex_);
        text_.append(text, static_cast<std::size_t>(count));
        return count;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

// The text seen once `shown` holds, for thirty seconds at most.
std::string SeenOnce(SharedText& text, const std::string& shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.Seen().find(shown) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return text.Seen();
}

TEST(ProgressLine, ShowsNothingForAFileDoneWithinASecond) {
    SharedText text;
    std::ostream terminal(&text);
    {
        console::ProgressLine line(terminal, "encrypt big", [] { return 0.5; }, console::LineRedraw::TerminalSequences);
    }
    EXPECT_EQ(text.Seen(), "");
}

struct RedrawCase {
    const char* name;
    console::LineRedraw redraw;
    std::string label;
    std::string clearing;  // what the line ends with
};
using testing_support::PrintTo;

class ProgressLineRedrawTest : public ::testing::TestWithParam<RedrawCase> {};

// A terminal that takes no sequences gets the line overwritten with as many
// spaces as it has characters.
TEST_P(ProgressLineRedrawTest, ShowsTheShareDoneThenClearsTheLine) {
    SharedText text;
    std::ostream terminal(&text);
    const std::string half = "\r" + GetParam().label + " 50%";
    {
        console::ProgressLine line(terminal, GetParam().label, [] { return 0.5; }, GetParam().redraw);
        SeenOnce(text, half);
    }
    const std::string seen = text.Seen();
    EXPECT_EQ(seen.rfind(half, 0), 0u) << seen;
    EXPECT_TRUE(seen.ends_with(GetParam().clearing)) << seen;
    if (GetParam().redraw == console::LineRedraw::CarriageReturns) {
        EXPECT_EQ(seen.find('\033'), std::string::npos) << seen;
    }
}

using console::LineRedraw;
INSTANTIATE_TEST_SUITE_P(
    Redraws, ProgressLineRedrawTest,
    ::testing::Values(RedrawCase{"terminal_sequences", LineRedraw::TerminalSequences, "encrypt big", "\r\033[K"},
                      RedrawCase{"carriage_returns", LineRedraw::CarriageReturns, "encrypt big",
                                 "\r" + std::string(15, ' ') + "\r"},
                      RedrawCase{"carriage_returns_cyrillic", LineRedraw::CarriageReturns, "encrypt Отчёт",
                                 "\r" + std::string(17, ' ') + "\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a sequence to clear it, a shorter text is padded over the longer.
TEST(ProgressLine, PadsAShorterTextOverALongerWithoutTerminalSequences) {
    std::atomic<double> done = 1;
    SharedText text;
    std::ostream terminal(&text);
    {
        console::ProgressLine line(terminal, "decrypt big", [&done] { return done.load(); },
                                   console::LineRedraw::CarriageReturns);
        SeenOnce(text, "\rdecrypt big 100%");
        done = 0.5;
        SeenOnce(text, "\rdecrypt big 50% ");
    }
    const std::string seen = text.Seen();
    EXPECT_NE(seen.find("\rdecrypt big 50% \r"), std::string::npos) << seen;
}

}  // namespace
