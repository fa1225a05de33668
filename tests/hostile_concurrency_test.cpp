// Two commands at once: two console processes on the same source, and a
// command started from the window while a decrypt is under way. Neither
// crashes, each reports its own result, and the source is untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands/CommandFrame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

struct ProcessResult {
    int exitStatus;
    std::string out;
    std::string err;
};

class ConsoleProcess {
public:
    // Starts the console front end with `command` on `file`; its output
    // goes to files in `dir` named after `name`.
    ConsoleProcess(const TempDir& dir, const std::string& name, const std::string& command, const std::string& file)
        : outPath_(dir.File(name + ".out")),
          errPath_(dir.File(name + ".err")),
          program_(MORVEK_CLI, {command, file}, "", outPath_, errPath_) {}

    ProcessResult Wait() {
        if (!program_.Started()) return {-1, "", "not started"};
        const int exitStatus = program_.Wait();
        const Bytes out = ReadBytes(outPath_);
        const Bytes err = ReadBytes(errPath_);
        return {exitStatus, std::string(out.begin(), out.end()), std::string(err.begin(), err.end())};
    }

private:
    std::string outPath_;
    std::string errPath_;
    ChildProcess program_;
};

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

    ConsoleProcess first(dir, "first", name, source);
    ConsoleProcess second(dir, "second", name, source);
    for (ProcessResult result : {first.Wait(), second.Wait()}) {
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, commands::SuccessText(command, source) + "\n");
        EXPECT_EQ(result.err, "");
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

// A window on which the user, during the outer decrypt, starts the same
// decrypt again, once the outer one has stored part of its output.
class WindowThatDecryptsAgain : public ScriptedWindow {
public:
    WindowThatDecryptsAgain(std::string source, std::string output)
        : source_(std::move(source)), output_(std::move(output)) {}

    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        if (nestedRun_ || !Exists(output_) || ReadBytes(output_).empty()) return;
        nestedRun_ = true;
        outputAtNesting = ReadBytes(output_).size();
        inner.WillChoose(source_);
        commands::RunCommand(commands::DecryptCommand(), inner);
    }

    ScriptedWindow inner;
    std::size_t outputAtNesting = 0;

private:
    const std::string source_;
    const std::string output_;
    bool nestedRun_ = false;
};

TEST(NestedCommand, DecryptingAgainIntoTheOuterOutputLeavesBothCorrect) {
    TempDir dir;
    const std::string source = dir.File("data_coded");
    const std::string output = source + "_decoded";
    const Bytes plain = RandomBytes(100'000, 15);
    const Bytes coded = CodedFileOf(plain);
    WriteBytes(source, coded);

    // A slow first read lets the outer decrypt reach a second dispatch of
    // window events with its first block already stored.
    FaultyFileSystem files;
    files.BeforeCall(FileCall::Read, 1, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    WindowThatDecryptsAgain window(source, output);
    window.WillChoose(source);
    {
        rtl::ScopedFileSystem scoped(files);
        commands::RunCommand(commands::DecryptCommand(), window);
    }

    ASSERT_GT(window.outputAtNesting, 0u) << "the nested command never ran";
    EXPECT_LT(window.outputAtNesting, plain.size());
    ASSERT_EQ(window.inner.shown.size(), 1u);
    EXPECT_EQ(window.inner.shown[0].text, commands::SuccessText(commands::DecryptCommand(), source));
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::DecryptCommand(), source));
    EXPECT_EQ(ReadBytes(output), plain);
    EXPECT_EQ(ReadBytes(source), coded);
}

}  // namespace
