// The layers that a front end puts around the file system for a command:
// how far the source has been read, and Cancel: the command stops at its
// next file operation, nothing more reaches the system but what takes its
// output back, and the output taken back is the file the command wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/CancellingFileSystem.h"
#include "commands/CommandFrame.h"
#include "commands/OrderedWriter.h"
#include "commands/ProgressFileSystem.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

// Enough for many blocks of either command, and for several decrypt threads.
constexpr std::size_t kSourceBytes = 600'000;

struct CommandCase {
    const char* name;
    bool encrypt;
};

const CommandCase kCommands[] = {{"encrypt", true}, {"decrypt", false}};

// The file the command reads: plain bytes, or the coded form of them.
std::string PrepareSource(const TempDir& dir, bool encrypt, const Bytes& bytes) {
    const std::string plain = dir.File("data.bin");
    if (encrypt) {
        WriteBytes(plain, bytes);
        return plain;
    }
    return WriteCodedFile(plain, bytes);
}

const commands::Command& CommandOf(bool encrypt) {
    return encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
}

// The layers that the file manager puts around `inner` for one command.
struct CommandLayers {
    explicit CommandLayers(rtl::FileSystem& inner) : progress(inner), cancellable(progress, cancellation) {}

    commands::Cancellation cancellation;
    commands::ProgressFileSystem progress;
    commands::CancellingFileSystem cancellable;
};

// Runs `command` on `source` through `layers`, which may cancel it.
std::vector<ShownText> RunCancellable(const commands::Command& command, const std::string& source,
                                      CommandLayers& layers) {
    ScriptedWindow window;
    window.WillChoose(source);
    commands::RunCommand(command, layers.cancellable, window, {}, &layers.cancellation);
    return window.shown;
}

// The calls that reached the system after the one that `cancelAt` names,
// but for those that take the output back or only let go of a file.
std::vector<CallRecord> CallsAfterCancel(const std::vector<CallRecord>& calls, FileCall cancelAt, int occurrence) {
    std::vector<CallRecord> after;
    bool cancelled = false;
    for (const CallRecord& call : calls) {
        if (cancelled && call.call != FileCall::Truncate && call.call != FileCall::Close &&
            call.call != FileCall::Remove && call.call != FileCall::Seek)
            after.push_back(call);
        if (call.call == cancelAt && call.occurrence == occurrence) cancelled = true;
    }
    return after;
}

class ProgressOfCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ProgressOfCommand, ReachesTheWholeSource) {
    TempDir dir;
    const Bytes bytes = RandomBytes(kSourceBytes, 5);
    const std::string source = PrepareSource(dir, GetParam().encrypt, bytes);
    CommandLayers layers(rtl::SystemFileSystem());
    EXPECT_EQ(layers.progress.DoneFraction(), 0);
    const std::vector<ShownText> shown = RunCancellable(CommandOf(GetParam().encrypt), source, layers);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, commands::MessageKind::Information) << shown[0].text;
    // All but the count cell, which the decrypt never reads.
    EXPECT_NEAR(layers.progress.DoneFraction(), 1, 1e-5);
}

TEST_P(ProgressOfCommand, CancelStopsItAtOnceAndRemovesTheOutputItMade) {
    TempDir dir;
    const std::string source = PrepareSource(dir, GetParam().encrypt, RandomBytes(kSourceBytes, 6));
    const Bytes before = ReadBytes(source);
    FaultyFileSystem inner;
    CommandLayers layers(inner);
    // Cancel comes while the command is reading its third block.
    inner.BeforeCall(FileCall::Read, 3, [&] { layers.cancellation.Request(); });

    EXPECT_TRUE(RunCancellable(CommandOf(GetParam().encrypt), source, layers).empty());

    EXPECT_LT(layers.progress.DoneFraction(), 1);
    EXPECT_FALSE(Exists(source + CommandOf(GetParam().encrypt).outputSuffix));
    EXPECT_EQ(inner.OpenHandles(), 0u);
    EXPECT_EQ(ReadBytes(source), before);
    // Only calls that had passed before it may still arrive: none of the
    // encrypt, which works on one thread; one of each of the decrypt's.
    const std::vector<CallRecord> after = CallsAfterCancel(inner.Calls(), FileCall::Read, 3);
    const std::size_t inFlight = GetParam().encrypt ? 0 : commands::DecodeThreadCount();
    EXPECT_LE(after.size(), inFlight);
    for (const CallRecord& call : after) EXPECT_NE(call.call, FileCall::OpenForWriting) << call.path;
}

TEST_P(ProgressOfCommand, CancelBeforeTheOutputIsOpenedLeavesAnEarlierOutputAsItWas) {
    TempDir dir;
    const std::string source = PrepareSource(dir, GetParam().encrypt, RandomBytes(1000, 7));
    const std::string output = source + CommandOf(GetParam().encrypt).outputSuffix;
    WriteBytes(output, {1, 2, 3});
    FaultyFileSystem inner;
    CommandLayers layers(inner);
    // While the source is being looked at.
    inner.BeforeCall(FileCall::Status, 1, [&] { layers.cancellation.Request(); });

    EXPECT_TRUE(RunCancellable(CommandOf(GetParam().encrypt), source, layers).empty());

    EXPECT_EQ(ReadBytes(output), Bytes({1, 2, 3}));
    EXPECT_EQ(inner.OpenHandles(), 0u);
    EXPECT_TRUE(CallsAfterCancel(inner.Calls(), FileCall::Status, 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, ProgressOfCommand, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults of the reads that the progress follows: only the bytes a read
// delivered count, so a failed read leaves the share short of the whole.
struct ReadFaultCase {
    const char* name;
    Fault fault;
    bool succeeds;
};

const ReadFaultCase kReadFaults[] = {
    {"shortRead", {FileCall::Read, 1, FaultKind::Short}, true},
    {"failedRead", {FileCall::Read, 3, FaultKind::Fail, rtl::io::kDeviceError}, false},
};

class ProgressWithReadFault : public ::testing::TestWithParam<ReadFaultCase> {};

TEST_P(ProgressWithReadFault, CountsOnlyWhatTheReadsDelivered) {
    TempDir dir;
    const std::string source = PrepareSource(dir, true, RandomBytes(kSourceBytes, 9));
    FaultyFileSystem inner({GetParam().fault});
    CommandLayers layers(inner);

    const std::vector<ShownText> shown = RunCancellable(commands::EncryptCommand(), source, layers);

    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(inner.Struck().size(), 1u);
    if (GetParam().succeeds) {
        EXPECT_EQ(shown[0].kind, commands::MessageKind::Information) << shown[0].text;
        EXPECT_EQ(layers.progress.DoneFraction(), 1);
    } else {
        EXPECT_EQ(shown[0].text, "Fatal error: I/O error 1117");
        EXPECT_GT(layers.progress.DoneFraction(), 0);
        EXPECT_LT(layers.progress.DoneFraction(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgressWithReadFault, ::testing::ValuesIn(kReadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<CancelledOutputCase> CancelledOutputs() {
    std::vector<CancelledOutputCase> cases = {
        {"newFile", [](const TempDir&, const std::string&) {},
         [](const TempDir&, const std::string& output) { EXPECT_FALSE(Exists(output)); }},
        {"existingFile", [](const TempDir&, const std::string& output) { WriteBytes(output, {1, 2, 3}); },
         [](const TempDir&, const std::string& output) { EXPECT_EQ(ReadBytes(output), Bytes()); }},
    };
    for (CancelledOutputCase& systemCase : SystemCancelledOutputs()) cases.push_back(std::move(systemCase));
    return cases;
}

class CancelledOutput : public ::testing::TestWithParam<CancelledOutputCase> {};

TEST_P(CancelledOutput, IsTakenBackWhereTheCommandWroteIt) {
    TempDir dir;
    const std::string source = dir.File("data.bin");
    const std::string output = source + "_coded";
    const Bytes bytes = RandomBytes(kSourceBytes, 8);
    WriteBytes(source, bytes);
    GetParam().prepare(dir, output);
    FaultyFileSystem inner;
    CommandLayers layers(inner);
    inner.BeforeCall(FileCall::Read, 3, [&] { layers.cancellation.Request(); });

    EXPECT_TRUE(RunCancellable(commands::EncryptCommand(), source, layers).empty());

    GetParam().check(dir, output);
    EXPECT_EQ(ReadBytes(source), bytes);
    EXPECT_EQ(inner.OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, CancelledOutput, ::testing::ValuesIn(CancelledOutputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The new output's removal goes through the file system the command was
// given: when it fails, the output stays where it is, nothing is shown, and
// every file is let go.
TEST(CancelledOutputRemoval, ThatFailsLeavesTheOutputAndShowsNothing) {
    TempDir dir;
    const std::string source = dir.File("data.bin");
    const std::string output = source + "_coded";
    WriteBytes(source, RandomBytes(kSourceBytes, 10));
    FaultyFileSystem inner({{FileCall::Remove, 1, FaultKind::Fail, rtl::io::kAccessDenied}});
    CommandLayers layers(inner);
    inner.BeforeCall(FileCall::Read, 3, [&] { layers.cancellation.Request(); });

    EXPECT_TRUE(RunCancellable(commands::EncryptCommand(), source, layers).empty());

    ASSERT_EQ(inner.Struck().size(), 1u);
    EXPECT_EQ(inner.Struck()[0].path, output);
    EXPECT_TRUE(Exists(output));
    EXPECT_EQ(inner.OpenHandles(), 0u);
}

}  // namespace
