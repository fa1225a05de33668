// Every file operation of both commands, made to fail in turn: the failure
// is reported, both files are closed, the source is intact and the output
// holds exactly what was stored before the failure.
#include <gtest/gtest.h>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

using testing_support::PrintTo;

const Bytes kStaleOutput = {'s', 't', 'a', 'l', 'e'};

// One command on one source.
struct Scenario {
    const char* name;
    bool encrypt;
    std::size_t plainBytes;  // what is coded, or what decoding gives
    bool staleOutput;        // the output exists beforehand
};

const Scenario kScenarios[] = {
    {"encryptSeveralBlocks", true, 100'000, false},
    {"encryptOverStaleOutput", true, 3, true},
    {"decryptOneRead", false, 1'000, false},
    {"decryptSeveralReads", false, 33'000, false},
    {"decryptOverStaleOutput", false, 3, true},
};

struct ErrorClass {
    const char* name;
    int code;
    const char* message;
};

const ErrorClass kErrorClasses[] = {
    {"deviceError", rtl::io::kDeviceError, "I/O error 1117"},
    {"diskFull", rtl::io::kDiskFull, "Disk full"},
    {"accessDenied", rtl::io::kAccessDenied, "File access denied"},
    {"tooManyOpenFiles", rtl::io::kTooManyOpenFiles, "Too many open files"},
    {"sharingViolation", rtl::io::kSharingViolation, "I/O error 32"},
    {"fileTooLarge", rtl::io::kFileTooLarge, "I/O error 223"},
    {"invalidFilename", rtl::io::kInvalidFilename, "Invalid filename"},
};

struct CommandRun {
    std::vector<ShownText> shown;
    std::vector<CallRecord> calls;
    std::vector<CallRecord> struck;
    bool handlesLeft;
};

// The files of one scenario, and the command run over them.
class Workbench {
public:
    explicit Workbench(const Scenario& scenario)
        : scenario_(scenario),
          plain_(RandomBytes(scenario.plainBytes, 11)),
          sourceBytes_(scenario.encrypt ? plain_ : CodedFileOf(plain_)),
          source_(dir_.File("source file.bin")) {
        WriteBytes(source_, sourceBytes_);
        if (scenario.staleOutput) WriteBytes(Output(), kStaleOutput);
    }

    const commands::Command& Command() const {
        return scenario_.encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
    }
    const std::string& Source() const { return source_; }
    std::string Output() const { return source_ + Command().outputSuffix; }

    CommandRun Execute(std::vector<Fault> faults) {
        const std::size_t handlesBefore = OpenHandleCount();
        FaultyFileSystem files(std::move(faults));
        ScriptedWindow window;
        window.WillChoose(source_);
        {
            commands::RunCommand(Command(), files, window);
        }
        return {window.shown, files.Calls(), files.Struck(),
                files.OpenHandles() != 0 || OpenHandleCount() != handlesBefore};
    }

    void ExpectSourceIntact() const { EXPECT_EQ(ReadBytes(source_), sourceBytes_) << "the source changed"; }

    void ExpectSuccess(const CommandRun& run) const {
        ASSERT_EQ(run.shown.size(), 1u);
        EXPECT_EQ(run.shown[0].text, commands::SuccessText(Command(), source_));
        EXPECT_FALSE(run.handlesLeft);
        ExpectSourceIntact();
        ExpectOutputHolds(plain_.size());
    }

    // `message` is shown, nothing is left open, the source is intact, and
    // the output is as the last struck call leaves it.
    void ExpectFailure(const CommandRun& run, const std::string& message) const {
        ASSERT_EQ(run.shown.size(), 1u);
        EXPECT_EQ(run.shown[0].text, "Fatal error: " + message);
        EXPECT_EQ(run.shown[0].kind, commands::MessageKind::Error);
        EXPECT_FALSE(run.handlesLeft) << "a handle was left open";
        ExpectSourceIntact();
        ASSERT_FALSE(run.struck.empty());
        ExpectOutputAfter(run, run.struck.back());
    }

    // What the output must hold when a failure struck `struck`.
    void ExpectOutputAfter(const CommandRun& run, const CallRecord& struck) const {
        if (!OutputTouchedBefore(run, struck)) {
            if (scenario_.staleOutput)
                EXPECT_EQ(ReadBytes(Output()), kStaleOutput) << "the old output was touched";
            else
                EXPECT_FALSE(Exists(Output())) << "an output was created";
            return;
        }
        // A sync ahead's failure is raised by the final sync.
        if (struck.call == FileCall::Close || struck.call == FileCall::Sync || struck.call == FileCall::SyncAhead ||
            struck.call == FileCall::SyncFolderEntry)
            ExpectOutputHolds(plain_.size());
        else if (struck.call == FileCall::Write)
            ExpectOutputStored(struck.offset - struck.offset % Command().outputRecordSize);
        else if (scenario_.encrypt)
            ExpectOutputStored(0);
        else
            // The bytes of the units whose cells all lie before the failed read.
            ExpectOutputHolds(
                struck.path == source_ ? static_cast<std::size_t>(commands::coded::WholeUnits(struck.offset)) : 0);
    }

private:
    // Whether the output was created or truncated before `struck`.
    bool OutputTouchedBefore(const CommandRun& run, const CallRecord& struck) const {
        const FileCall touching = scenario_.staleOutput ? FileCall::Truncate : FileCall::OpenForWriting;
        for (const CallRecord& call : run.calls) {
            if (call.call == struck.call && call.occurrence == struck.occurrence) return false;
            if (call.call == touching && call.path == Output()) return true;
        }
        return false;
    }

    // The output holds the complete result for the first `plainBytes` bytes.
    void ExpectOutputHolds(std::size_t plainBytes) const {
        const Bytes output = ReadBytes(Output());
        if (scenario_.encrypt)
            EXPECT_TRUE(IsCodingOf(output, plain_));
        else
            EXPECT_EQ(output, Bytes(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(plainBytes)));
    }

    // The output holds the first `bytes` bytes of its complete result.
    void ExpectOutputStored(std::uint64_t bytes) const {
        const Bytes output = ReadBytes(Output());
        EXPECT_EQ(output.size(), bytes);
        if (scenario_.encrypt)
            EXPECT_TRUE(IsCodingPrefix(output, plain_));
        else
            EXPECT_EQ(output, Bytes(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(output.size())));
    }

    const Scenario& scenario_;
    TempDir dir_;
    const Bytes plain_;
    const Bytes sourceBytes_;
    const std::string source_;
};

std::string Describe(const CallRecord& call) {
    return CallName(call.call) + " #" + std::to_string(call.occurrence) + " on " + call.path + " at " +
           std::to_string(call.offset);
}

// The calls a command makes when nothing fails.
std::vector<CallRecord> CleanCalls(const Scenario& scenario) {
    Workbench bench(scenario);
    return bench.Execute({}).calls;
}

class EveryCallFails : public ::testing::TestWithParam<std::tuple<Scenario, ErrorClass>> {};

TEST_P(EveryCallFails, ReportsTheFailureClosesBothFilesAndKeepsWhatWasStored) {
    const auto& [scenario, errorClass] = GetParam();
    for (const CallRecord& call : CleanCalls(scenario)) {
        SCOPED_TRACE(Describe(call));
        Workbench bench(scenario);
        const CommandRun run = bench.Execute({{call.call, call.occurrence, FaultKind::Fail, errorClass.code}});
        if (run.struck.empty()) {
            // The decrypt stores its output at intervals of time, so a later
            // write may not come about in this run.
            ASSERT_EQ(call.call, FileCall::Write);
            bench.ExpectSuccess(run);
            continue;
        }
        bench.ExpectFailure(run, errorClass.message);
    }
}

// Reads and writes that move fewer bytes than asked are carried on; one
// that moves nothing is the end of the file or a full disk.
class EveryTransferComesUpShort : public ::testing::TestWithParam<Scenario> {};

TEST_P(EveryTransferComesUpShort, FinishesTheCommandAsIfNothingHappened) {
    for (const CallRecord& call : CleanCalls(GetParam())) {
        if (call.call != FileCall::Read && call.call != FileCall::Write) continue;
        SCOPED_TRACE(Describe(call));
        Workbench bench(GetParam());
        bench.ExpectSuccess(bench.Execute({{call.call, call.occurrence, FaultKind::Short}}));
    }
}

TEST_P(EveryTransferComesUpShort, MovingNothingIsTheEndOfTheSourceOrAFullDisk) {
    const std::uint64_t sourceSize = ReadBytes(Workbench(GetParam()).Source()).size();
    for (const CallRecord& call : CleanCalls(GetParam())) {
        if (call.call != FileCall::Read && call.call != FileCall::Write) continue;
        SCOPED_TRACE(Describe(call));
        Workbench bench(GetParam());
        const CommandRun run = bench.Execute({{call.call, call.occurrence, FaultKind::Nothing}});
        if (run.struck.empty()) {
            ASSERT_EQ(call.call, FileCall::Write);
            bench.ExpectSuccess(run);
        } else if (call.call == FileCall::Write) {
            bench.ExpectFailure(run, "Disk full");
        } else if (run.struck.front().offset == sourceSize) {
            bench.ExpectSuccess(run);  // the real read would have found the end here too
        } else {
            bench.ExpectFailure(run, "Read beyond end of file");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCallFails,
                         ::testing::Combine(::testing::ValuesIn(kScenarios), ::testing::ValuesIn(kErrorClasses)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Commands, EveryTransferComesUpShort, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// A transfer that comes up short, and then a failure of the next one: the
// failure is reported, and what the short one moved is not lost.
struct ShortThenFailCase {
    const char* name;
    Scenario scenario;
    FileCall call;
    int shortOccurrence;
};

class ShortTransferThenFailure : public ::testing::TestWithParam<ShortThenFailCase> {};

TEST_P(ShortTransferThenFailure, ReportsTheFailureAndKeepsTheWholeRecordsBeforeIt) {
    const ShortThenFailCase& shortCase = GetParam();
    Workbench bench(shortCase.scenario);
    const CommandRun run = bench.Execute({{shortCase.call, shortCase.shortOccurrence, FaultKind::Short},
                                          {shortCase.call, shortCase.shortOccurrence + 1, FaultKind::Fail, rtl::io::kDeviceError}});
    ASSERT_EQ(run.struck.size(), 2u);
    bench.ExpectFailure(run, "I/O error 1117");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShortTransferThenFailure,
    ::testing::Values(ShortThenFailCase{"encryptRead", kScenarios[0], FileCall::Read, 1},
                      ShortThenFailCase{"encryptWrite", kScenarios[0], FileCall::Write, 2},
                      ShortThenFailCase{"decryptRead", kScenarios[3], FileCall::Read, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure, and then a failing close while the frame cleans up after it.
struct CloseInGuardCase {
    const char* name;
    Scenario scenario;
    Fault first;
    int failingClose;  // 1: the source, 2: the output
    const char* message;
};

class CloseFailsInTheGuard : public ::testing::TestWithParam<CloseInGuardCase> {};

TEST_P(CloseFailsInTheGuard, ReportsTheFirstFailureAndStillClosesTheOtherFile) {
    const CloseInGuardCase& guardCase = GetParam();
    Workbench bench(guardCase.scenario);
    const CommandRun run =
        bench.Execute({guardCase.first, {FileCall::Close, guardCase.failingClose, FaultKind::Fail, rtl::io::kDiskFull}});
    ASSERT_EQ(run.struck.size(), 2u) << "the close was not reached";
    EXPECT_EQ(run.struck[1].call, FileCall::Close);
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(run.shown[0].text, std::string("Fatal error: ") + guardCase.message);
    EXPECT_FALSE(run.handlesLeft) << "a handle was left open";
    bench.ExpectSourceIntact();
    bench.ExpectOutputAfter(run, run.struck[0]);
}

const Scenario kSmallEncrypt{"encrypt", true, 100, false};
const Scenario kSmallDecrypt{"decrypt", false, 100, false};

INSTANTIATE_TEST_SUITE_P(
    Commands, CloseFailsInTheGuard,
    ::testing::Values(
        CloseInGuardCase{"encryptReadThenSourceClose", kSmallEncrypt, {FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}, 1,
                         "I/O error 1117"},
        CloseInGuardCase{"encryptReadThenOutputClose", kSmallEncrypt, {FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}, 2,
                         "I/O error 1117"},
        CloseInGuardCase{"decryptReadThenSourceClose", kSmallDecrypt, {FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}, 1,
                         "I/O error 1117"},
        CloseInGuardCase{"decryptSeekThenOutputClose", kSmallDecrypt, {FileCall::Seek, 1, FaultKind::Fail, rtl::io::kDeviceError}, 2,
                         "I/O error 1117"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
