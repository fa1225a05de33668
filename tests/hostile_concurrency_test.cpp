// Two commands at once: two console processes on the same source, and a
// command started from the window while a decrypt is under way. Neither
// crashes, each reports its own result, and the source is untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "commands/DecoderPool.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/ConsoleRuns.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

class TwoConsoleProcesses : public ::testing::TestWithParam<bool> {};

TEST_P(TwoConsoleProcesses, OnTheSameSourceBothFinishAndLeaveAValidResult) {
    const bool encrypt = GetParam();
    TempDir dir;
    const std::string source = dir.File("shared source");
    const Bytes plain = RandomBytes(1 << 20, 14);
    const Bytes sourceBytes = encrypt ? plain : CodedFileOf(plain);
    WriteBytes(source, sourceBytes);
    const commands::Command& command = encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
    const std::string name = encrypt ? "encrypt" : "decrypt";

    RunningCli first("", {name, source});
    RunningCli second("", {name, source});
    for (const CliRun& run : {first.Finish(), second.Finish()}) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Text(run.out), commands::SuccessText(command, source) + "\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    const Bytes output = ReadBytes(source + command.outputSuffix);
    if (encrypt)
        EXPECT_TRUE(IsCodingOf(output, plain));
    else
        EXPECT_EQ(output, plain);
}

INSTANTIATE_TEST_SUITE_P(Hostile, TwoConsoleProcesses, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "encrypt" : "decrypt"); });

// A window on which the user, during the outer decrypt, starts another
// command once the outer one has stored part of its output.
class WindowThatStartsAnother : public ScriptedWindow {
public:
    WindowThatStartsAnother(const commands::Command& command, rtl::FileSystem& files, std::string chosen,
                            std::string outerOutput)
        : command_(command), files_(files), chosen_(std::move(chosen)), outerOutput_(std::move(outerOutput)) {}

    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        if (nestedRun_ || !Exists(outerOutput_) || ReadBytes(outerOutput_).empty()) return;
        nestedRun_ = true;
        outputAtNesting = ReadBytes(outerOutput_).size();
        inner.WillChoose(chosen_);
        commands::RunCommand(command_, files_, inner);
    }

    ScriptedWindow inner;
    std::size_t outputAtNesting = 0;

private:
    const commands::Command& command_;
    rtl::FileSystem& files_;
    const std::string chosen_;
    const std::string outerOutput_;
    bool nestedRun_ = false;
};

struct NestedCase {
    const char* name;
    const char* outerSource;  // the coded file the outer decrypt reads
    const commands::Command& (*inner)();
    const char* innerChoice;  // whose output is one of the outer command's files
};

class NestedCommand : public ::testing::TestWithParam<NestedCase> {};

// The inner command's output would be a file that the outer one has open:
// the inner one refuses and leaves it alone, the outer one finishes.
TEST_P(NestedCommand, RefusesAnOutputThatTheOuterCommandHasOpen) {
    const NestedCase& c = GetParam();
    TempDir dir;
    const std::string source = dir.File(c.outerSource);
    const std::string output = source + "_decoded";
    // Two blocks of the decoder and more: the first one is stored while the rest is still read.
    const Bytes plain = RandomBytes(2 * commands::kBlockShape.UnitsPerBlock() + 1000, 15);
    const Bytes coded = CodedFileOf(plain);
    WriteBytes(source, coded);
    const std::string innerChoice = dir.File(c.innerChoice);
    if (!Exists(innerChoice)) WriteBytes(innerChoice, coded);

    // A slow read of the second block: the outer decrypt, waiting for it,
    // lets the window in with its first block stored.
    FaultyFileSystem files;
    files.BeforeReadAt(commands::coded::CodedLength(commands::kBlockShape.UnitsPerBlock()),
                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    WindowThatStartsAnother window(c.inner(), files, innerChoice, output);
    window.WillChoose(source);
    {
        commands::RunCommand(commands::DecryptCommand(), files, window);
    }

    ASSERT_GT(window.outputAtNesting, 0u) << "the nested command never ran";
    EXPECT_LT(window.outputAtNesting, plain.size());
    ASSERT_EQ(window.inner.shown.size(), 1u);
    EXPECT_EQ(window.inner.shown[0].text, "Fatal error: Output file is already open");
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::DecryptCommand(), source));
    EXPECT_EQ(ReadBytes(output), plain);
    EXPECT_EQ(ReadBytes(source), coded);
    EXPECT_EQ(files.OpenHandles(), 0u);
}

using testing_support::PrintTo;

INSTANTIATE_TEST_SUITE_P(
    Hostile, NestedCommand,
    ::testing::Values(NestedCase{"decryptIntoTheOuterOutput", "data_coded", commands::DecryptCommand, "data_coded"},
                      NestedCase{"decryptIntoTheOuterSource", "data_decoded", commands::DecryptCommand, "data"},
                      NestedCase{"encryptIntoTheOuterSource", "data_coded", commands::EncryptCommand, "data"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
