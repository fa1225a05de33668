// The layers that a front end puts around the file system for a command:
// how far the source has been read, and Cancel: the command stops at its
// next file operation, nothing more reaches the system but what takes its
// output back, and the output taken back is the file the command wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "commands/CancellingFileSystem.h"
#include "commands/CommandFrame.h"
#include "commands/OrderedWriter.h"
#include "commands/ProgressFileSystem.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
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

// Whether `call` is one that passes once Cancel is requested: a status, a
// close, the folder's sync, and the take-back's emptying and removal.
bool PassesAfterCancel(FileCall call) {
    return call == FileCall::Status || call == FileCall::Close || call == FileCall::SyncFolderEntry ||
           call == FileCall::Truncate || call == FileCall::CloseAndRemove;
}

// The calls that reached the system after the one that `cancelAt` names,
// but for those that pass after Cancel.
std::vector<CallRecord> CallsAfterCancel(const std::vector<CallRecord>& calls, FileCall cancelAt, int occurrence) {
    std::vector<CallRecord> after;
    bool cancelled = false;
    for (const CallRecord& call : calls) {
        if (cancelled && !PassesAfterCancel(call.call)) after.push_back(call);
        if (call.call == cancelAt && call.occurrence == occurrence) cancelled = true;
    }
    return after;
}

// The calls that the decrypt's threads may have under way, past the gate,
// as Cancel comes: one of each reader's and one of the writer's.
std::size_t CallsInFlight(bool encrypt) { return encrypt ? 0 : commands::DecodeThreadCount() + 1; }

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
    EXPECT_LE(after.size(), CallsInFlight(GetParam().encrypt));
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
    FaultyFileSystem inner({{FileCall::CloseAndRemove, 1, FaultKind::Fail, rtl::io::kAccessDenied}});
    CommandLayers layers(inner);
    inner.BeforeCall(FileCall::Read, 3, [&] { layers.cancellation.Request(); });

    EXPECT_TRUE(RunCancellable(commands::EncryptCommand(), source, layers).empty());

    ASSERT_EQ(inner.Struck().size(), 1u);
    EXPECT_EQ(inner.Struck()[0].path, output);
    EXPECT_TRUE(Exists(output));
    EXPECT_EQ(inner.OpenHandles(), 0u);
}

// ---- Cancel just as each call of the command starts ----

// Large enough for several blocks read and several buffers written.
constexpr std::size_t kEveryCallSourceBytes = 70'000;

std::vector<OutputPlaceCase> OutputPlaces() {
    std::vector<OutputPlaceCase> places = {
        {"newOutput", [](const TempDir&, const std::string& output) { return output; }, std::nullopt, false},
        {"earlierOutput",
         [](const TempDir&, const std::string& output) {
             WriteBytes(output, {1, 2, 3});
             return output;
         },
         Bytes{1, 2, 3}, false},
    };
    for (OutputPlaceCase& systemCase : SystemOutputPlaces()) places.push_back(std::move(systemCase));
    return places;
}

// Every call a command makes, in the order of a run that nobody cancels.
std::vector<std::pair<FileCall, int>> CallsOfARun(bool encrypt, const OutputPlaceCase& place, const Bytes& plain) {
    TempDir dir;
    const std::string source = PrepareSource(dir, encrypt, plain);
    place.prepare(dir, source + CommandOf(encrypt).outputSuffix);
    FaultyFileSystem inner;
    CommandLayers layers(inner);
    RunCancellable(CommandOf(encrypt), source, layers);
    std::vector<std::pair<FileCall, int>> calls;
    for (const CallRecord& call : inner.Calls()) calls.emplace_back(call.call, call.occurrence);
    return calls;
}

class CancelAtEveryCall : public ::testing::TestWithParam<std::tuple<CommandCase, OutputPlaceCase>> {};

// Whatever call Cancel comes at, the source is as it was; the command's
// output is taken back (a file it made is gone, an earlier output it had
// emptied is empty, one it had not yet emptied is byte for byte as it was),
// unless its final sync had begun, when it is whole and reported; and
// nothing is opened, created, read, written or emptied after Cancel but
// what the take-back does and what was already under way.
TEST_P(CancelAtEveryCall, TakesBackOnlyItsOwnOutput) {
    const bool encrypt = std::get<0>(GetParam()).encrypt;
    const OutputPlaceCase& place = std::get<1>(GetParam());
    const commands::Command& command = CommandOf(encrypt);
    const Bytes plain = RandomBytes(kEveryCallSourceBytes, 11);
    for (const auto& [cancelAt, occurrence] : CallsOfARun(encrypt, place, plain)) {
        SCOPED_TRACE(CallName(cancelAt) + " " + std::to_string(occurrence));
        TempDir dir;
        const std::string source = PrepareSource(dir, encrypt, plain);
        const Bytes sourceBefore = ReadBytes(source);
        const std::string output = source + command.outputSuffix;
        const std::string landing = place.prepare(dir, output);
        FaultyFileSystem inner;
        CommandLayers layers(inner);
        inner.BeforeCall(cancelAt, occurrence, [&] { layers.cancellation.Request(); });

        const std::vector<ShownText> shown = RunCancellable(command, source, layers);

        EXPECT_EQ(ReadBytes(source), sourceBefore);
        EXPECT_EQ(inner.OpenHandles(), 0u);
        if (place.throughALink) {
            EXPECT_TRUE(std::filesystem::is_symlink(output));
        }
        const std::vector<CallRecord>& calls = inner.Calls();
        const auto cancelled =
            std::find_if(calls.begin(), calls.end(), [at = cancelAt, nth = occurrence](const CallRecord& call) {
                return call.call == at && call.occurrence == nth;
            });
        ASSERT_NE(cancelled, calls.end());
        const bool emptiedBeforeCancel = std::any_of(calls.begin(), cancelled + 1, [&](const CallRecord& call) {
            return call.call == FileCall::Truncate && call.path == output;
        });
        if (!shown.empty()) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, commands::SuccessText(command, source));
            if (encrypt)
                EXPECT_TRUE(IsCodingOf(ReadBytes(landing), plain));
            else
                EXPECT_EQ(ReadBytes(landing), plain);
        } else if (!place.earlier) {
            EXPECT_FALSE(Exists(landing));
        } else {
            EXPECT_EQ(ReadBytes(landing), emptiedBeforeCancel ? Bytes() : *place.earlier);
        }
        std::size_t inFlight = 0;
        for (auto call = cancelled + 1; call != calls.end(); ++call) {
            switch (call->call) {
            case FileCall::OpenForReading:
            case FileCall::OpenForWriting:
            case FileCall::OpenStandardStream:
            case FileCall::CreateTemporaryFile: ADD_FAILURE() << CallName(call->call) << " " << call->path; break;
            case FileCall::Truncate:
                // Only the take-back's, of a file that the command had emptied.
                EXPECT_TRUE(emptiedBeforeCancel && call->path == output) << call->path;
                break;
            default: inFlight += !PassesAfterCancel(call->call);
            }
        }
        EXPECT_LE(inFlight, CallsInFlight(encrypt));
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, CancelAtEveryCall,
                         ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::ValuesIn(OutputPlaces())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class MovedOutput : public ::testing::TestWithParam<MovedOutputCase> {};

// The take-back finds the command's own file by what it is, not by its
// name: another program's file that now stands at the output's name, or in
// a folder now reached by the output's path, stays.
TEST_P(MovedOutput, IsNeverTakenForTheCommandsOwn) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("work"));
    const std::string source = dir.File("work/data.bin");
    const std::string output = source + "_coded";
    WriteBytes(source, RandomBytes(kSourceBytes, 12));
    FaultyFileSystem inner;
    CommandLayers layers(inner);
    inner.BeforeCall(FileCall::Read, 3, [&] {
        GetParam().move(dir, output);
        layers.cancellation.Request();
    });

    EXPECT_TRUE(RunCancellable(commands::EncryptCommand(), source, layers).empty());

    GetParam().check(dir, output);
    EXPECT_EQ(inner.OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Moves, MovedOutput, ::testing::ValuesIn(SystemMovedOutputs()),
                         [](const auto& info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MovedOutput);

}  // namespace
