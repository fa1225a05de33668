// The progress line of the console program: nothing for a file done within
// a second, then the share of the expected output that exists, cleared at
// the end.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "console/ProgressLine.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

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

TEST(ProgressLine, ShowsNothingForAFileDoneWithinASecond) {
    TempDir dir;
    SharedText text;
    std::ostream terminal(&text);
    { console::ProgressLine line(terminal, "encrypt big", dir.File("big_coded"), 1000); }
    EXPECT_EQ(text.Seen(), "");
}

TEST(ProgressLine, ShowsTheShareOfTheOutputWrittenThenClearsTheLine) {
    TempDir dir;
    WriteBytes(dir.File("big_coded"), Bytes(500));
    SharedText text;
    std::ostream terminal(&text);
    const std::string half = "\rencrypt big 50%";
    {
        console::ProgressLine line(terminal, "encrypt big", dir.File("big_coded"), 1000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (text.Seen().find(half) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string seen = text.Seen();
    EXPECT_EQ(seen.rfind(half, 0), 0u) << seen;
    EXPECT_TRUE(seen.ends_with("\r\033[K")) << seen;
}

}  // namespace
