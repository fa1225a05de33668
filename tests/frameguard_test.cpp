// Whatever a command's body throws ends in the error box, with both files
// closed, and the program goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

using testing_support::PrintTo;

// `raise` runs inside the command's body. `shown` is the exact text that the error box must show.
struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    const char* shown;
};


// Covers a standard exception with a message, bad_alloc (shown as "Out of memory"), and a program
// exception whose message is empty.
const ThrowCase kThrows[] = {
    {"standardException", [] { throw std::length_error("vector too long"); }, "Fatal error: vector too long"},
    {"outOfMemory", [] { throw std::bad_alloc(); }, "Fatal error: Out of memory"},
    // An empty message is still a failure, never taken for a success.
    {"emptyMessage", [] { throw rtl::Exception(""); }, "Fatal error: "},
};

class FrameGuard : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(FrameGuard, ShowsTheFailureClosesBothFilesAndTheNextCommandRuns) {
    TempDir dir;
    const std::string source = dir.File("source");
    WriteBytes(source, {1, 2, 3});
    commands::Command throwing = commands::EncryptCommand();
    // GetParam() is called when the body runs, so each instance throws its own case.
    throwing.body = [](rtl::RecordFile&, rtl::RecordFile&, commands::WindowOperations&) { GetParam().raise(); };

    FaultyFileSystem files;
    ScriptedWindow window;
    window.WillChoose(source);
    // One choice is queued for each command run below, and both pick the same source.
    window.WillChoose(source);
    {
        commands::RunCommand(throwing, files, window);
        // Checked between the two runs: both files of the failed command are closed before the
        // next command starts.
        EXPECT_EQ(files.OpenHandles(), 0u);
        commands::RunCommand(commands::EncryptCommand(), files, window);
    }
    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[0].text, GetParam().shown);
    EXPECT_EQ(window.shown[0].kind, commands::MessageKind::Error);
    EXPECT_EQ(window.shown[1].kind, commands::MessageKind::Information);
    // The normal encrypt that ran after the failure still wrote a whole coded file for the 3
    // source bytes.
    EXPECT_EQ(ReadBytes(source + "_coded").size(), commands::coded::CodedLength(3));
}

INSTANTIATE_TEST_SUITE_P(Throws, FrameGuard, ::testing::ValuesIn(kThrows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
