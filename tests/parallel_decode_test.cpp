// The decrypt of a regular file on several threads: whatever the number of
// threads, the output and the failure are those of the unit-by-unit decoder,
// also when reads fail in several blocks at once, when the source changes
// while its blocks are read, and when a read is slow to come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "commands/CommandFrame.h"
#include "commands/DecoderPool.h"
#include "commands/OrderedWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReferenceDecoder.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

// Small blocks of three reads each, so that a few kilobytes hold many blocks.
constexpr commands::BlockShape kShape{50, 3};
constexpr std::uint64_t kUnits = kShape.UnitsPerBlock();
constexpr std::uint64_t kCells = kShape.CellsPerBlock();
constexpr const char* kReadBeyond = "Read beyond end of file";
constexpr const char* kDeviceErrorText = "I/O error 1117";
// What a test waits at most for what the code under test must bring about.
constexpr auto kFarBeyondAnyInterval = std::chrono::seconds(5);

// The byte offset at which unit `unit` of a coded file begins.
constexpr std::uint64_t UnitOffset(std::uint64_t unit) { return 4 + 48 * unit; }

const unsigned kThreadCounts[] = {1, 2, 3};

struct Outcome {
    std::string failure;  // empty on success
    Bytes output;
};

// Decodes the coded file `path` into path + "_decoded" on `threads` threads
// (as many as `start` starts), through `files`, with both files opened and
// closed as the command frame does.
Outcome DecodeOnThreads(const std::string& path, unsigned threads, FaultyFileSystem& files,
                        commands::WindowOperations& window,
                        const commands::ThreadStart& start = commands::StartSystemThread) {
    const std::string outputPath = path + "_decoded";
    Outcome outcome;
    {
        rtl::RecordFile source = rtl::RecordFile::OpenForReading(files, path, 4);
        rtl::RecordFile output = rtl::RecordFile::Create(files, outputPath, 1, source);
        try {
            commands::DispatchPacer pacer(output, window);
            commands::WriteDecodedInOrder(source, output, pacer, threads, kShape, start);
        } catch (const rtl::Exception& failure) {
            outcome.failure = failure.Message();
        }
        output.Close();
    }
    outcome.output = ReadBytes(outputPath);
    EXPECT_EQ(files.OpenHandles(), 0u);
    return outcome;
}

Outcome DecodeOnThreads(const std::string& path, unsigned threads, FaultyFileSystem& files) {
    ScriptedWindow window;
    return DecodeOnThreads(path, threads, files, window);
}

std::string WithThreads(const std::string& name, unsigned threads) {
    return name + "_threads" + std::to_string(threads);
}

// Lengths around the ends of blocks, in whole cells after the count cell,
// and bytes after the last whole cell.
struct LengthCase {
    const char* name;
    std::uint64_t cells;
    std::size_t trailing;
};

const LengthCase kLengths[] = {
    {"oneUnit", 12, 0},
    {"unitShortOfABlock", kCells - 12, 0},
    {"oneBlock", kCells, 0},
    {"oneBlockAndPartOfACell", kCells, 3},
    {"oneBlockAndACell", kCells + 1, 0},
    {"oneBlockAndAUnit", kCells + 12, 2},
    {"unfinishedUnitEndingBlockThree", 3 * kCells - 5, 0},
    {"threeBlocks", 3 * kCells, 1},
    {"fiveBlocksAndSomeUnits", 5 * kCells + 12 * 7, 0},
};

class BlockLengths : public ::testing::TestWithParam<std::tuple<LengthCase, unsigned>> {};

TEST_P(BlockLengths, DecodeAsTheUnitByUnitDecoderDoes) {
    const auto& [length, threads] = GetParam();
    TempDir dir;
    const std::string path = dir.File("cells");
    const Bytes input = RandomBytes(4 * (1 + length.cells) + length.trailing, 21);
    WriteBytes(path, input);
    FaultyFileSystem files;
    const Outcome outcome = DecodeOnThreads(path, threads, files);
    const DecodeOutcome expected = ReferenceDecode(input);
    EXPECT_EQ(outcome.failure, expected.failure);
    EXPECT_TRUE(outcome.output == expected.output) << outcome.output.size() << " bytes instead of "
                                                   << expected.output.size();
}

INSTANTIATE_TEST_SUITE_P(Parallel, BlockLengths,
                         ::testing::Combine(::testing::ValuesIn(kLengths), ::testing::ValuesIn(kThreadCounts)),
                         [](const auto& info) {
                             return WithThreads(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

// A coded file of five blocks and some units, which are written to `path`.
Bytes FiveBlocksCodedAt(const std::string& path) {
    const Bytes plain = RandomBytes(5 * kUnits + 100, 22);
    WriteBytes(path, CodedFileOf(plain));
    return plain;
}

Bytes Prefix(const Bytes& bytes, std::uint64_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// Where reads stop delivering and start to fail; every block after it fails
// too, as the threads read them.
struct ReadFailureCase {
    const char* name;
    std::uint64_t failsFrom;  // byte offset
};

const ReadFailureCase kReadFailures[] = {
    {"firstCell", UnitOffset(0)},
    {"insideTheFirstUnit", UnitOffset(0) + 20},
    {"lastByteOfTheFirstBlock", UnitOffset(kUnits) - 1},
    {"startOfTheSecondRead", UnitOffset(kShape.unitsPerRead)},
    {"startOfTheSecondBlock", UnitOffset(kUnits)},
    {"aCellIntoTheSecondBlock", UnitOffset(kUnits) + 4},
    {"middleOfTheFourthBlock", UnitOffset(3 * kUnits + 17) + 5},
    {"lastUnit", UnitOffset(5 * kUnits + 99)},
};

class ReadFailureInABlock : public ::testing::TestWithParam<std::tuple<ReadFailureCase, unsigned>> {};

TEST_P(ReadFailureInABlock, WritesEveryUnitBeforeItThenReportsIt) {
    const auto& [failureCase, threads] = GetParam();
    TempDir dir;
    const std::string path = dir.File("coded");
    const Bytes plain = FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    files.FailReadsFrom(failureCase.failsFrom, rtl::io::kDeviceError);
    const Outcome outcome = DecodeOnThreads(path, threads, files);
    EXPECT_EQ(outcome.failure, kDeviceErrorText);
    EXPECT_EQ(outcome.output, Prefix(plain, (failureCase.failsFrom - 4) / 48));
}

INSTANTIATE_TEST_SUITE_P(Parallel, ReadFailureInABlock,
                         ::testing::Combine(::testing::ValuesIn(kReadFailures), ::testing::ValuesIn(kThreadCounts)),
                         [](const auto& info) {
                             return WithThreads(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

class ReadFailuresInTwoBlocks : public ::testing::TestWithParam<unsigned> {};

TEST_P(ReadFailuresInTwoBlocks, TheFirstInTheFileIsReportedThoughTheLaterOneCameFirst) {
    TempDir dir;
    const std::string path = dir.File("coded");
    const Bytes plain = FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    files.FailReadsFrom(UnitOffset(kUnits), rtl::io::kDeviceError);
    files.FailReadsFrom(UnitOffset(3 * kUnits), rtl::io::kAccessDenied);
    // The second block's failure comes back late, after the fourth block's.
    files.BeforeReadAt(UnitOffset(kUnits), [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    const Outcome outcome = DecodeOnThreads(path, GetParam(), files);
    EXPECT_EQ(outcome.failure, kDeviceErrorText);
    EXPECT_EQ(outcome.output, Prefix(plain, kUnits));
}

INSTANTIATE_TEST_SUITE_P(Parallel, ReadFailuresInTwoBlocks, ::testing::Values(2u, 4u),
                         [](const auto& info) { return "threads" + std::to_string(info.param); });

// A write that fails and a read that fails later in the file, or the other
// way round: the one met first in the order of the file is reported.
struct WriteAndReadCase {
    const char* name;
    std::uint64_t storesUpTo;  // output bytes
    std::uint64_t readsFailFrom;  // source offset
    const char* failure;
    std::uint64_t outputBytes;
};

const WriteAndReadCase kWriteAndRead[] = {
    {"writeInTheFirstBlock", 100, UnitOffset(2 * kUnits), "Disk full", 100},
    {"writeJustBeforeTheFailedRead", 2 * kUnits - 1, UnitOffset(2 * kUnits), "Disk full", 2 * kUnits - 1},
    {"readBeforeTheWrite", 4 * kUnits, UnitOffset(2 * kUnits + 5), kDeviceErrorText, 2 * kUnits + 5},
};

class WriteAndReadFailures : public ::testing::TestWithParam<WriteAndReadCase> {};

TEST_P(WriteAndReadFailures, TheFirstInTheFileIsReportedAndTheOutputHoldsWhatCameBefore) {
    const WriteAndReadCase& failureCase = GetParam();
    TempDir dir;
    const std::string path = dir.File("coded");
    const Bytes plain = FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    files.StoreNothingFrom(failureCase.storesUpTo, rtl::io::kDiskFull);
    files.FailReadsFrom(failureCase.readsFailFrom, rtl::io::kDeviceError);
    ScriptedWindow window;
    window.WillChoose(path);
    {
        commands::RunCommand(commands::DecryptCommand(), files, window);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, std::string("Fatal error: ") + failureCase.failure);
    EXPECT_EQ(ReadBytes(path + "_decoded"), Prefix(plain, failureCase.outputBytes));
    EXPECT_EQ(files.OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Parallel, WriteAndReadFailures, ::testing::ValuesIn(kWriteAndRead),
                         [](const auto& info) { return std::string(info.param.name); });

// A source whose length changes just before the first read of a block.
struct ChangeCase {
    const char* name;
    std::uint64_t units;       // of the coded file at the start
    std::uint64_t beforeBlock;
    std::uint64_t shrinkTo;     // bytes, unless bytes are appended
    std::uint64_t appendBytes;
    const char* failure;        // nullptr: success
};

const ChangeCase kChanges[] = {
    {"shrinksInsideAUnit", 4 * kUnits + 50, 2, UnitOffset(2 * kUnits + 10) + 20, 0, kReadBeyond},
    {"shrinksToAUnitEnd", 4 * kUnits + 50, 2, UnitOffset(2 * kUnits + 10), 0, nullptr},
    // The size taken at the start promised cells where the block begins.
    {"shrinksToTheBlocksStart", 4 * kUnits + 50, 2, UnitOffset(2 * kUnits), 0, kReadBeyond},
    {"growsInsideTheLastBlock", 4 * kUnits + 50, 4, 0, 48 * 30, nullptr},
    {"growsByBlocksPastAFullLastBlock", 4 * kUnits, 3, 0, 48 * (2 * kUnits + 7), nullptr},
    {"growsByAnUnfinishedUnit", 4 * kUnits, 3, 0, 48 * 3 + 8, kReadBeyond},
};

class SourceChangesWhileBlocksAreRead : public ::testing::TestWithParam<std::tuple<ChangeCase, unsigned>> {};

TEST_P(SourceChangesWhileBlocksAreRead, DecodesItAsFoundOrReportsItsEnd) {
    const ChangeCase& change = std::get<0>(GetParam());
    const unsigned threads = std::get<1>(GetParam());
    TempDir dir;
    const std::string path = dir.File("changing");
    WriteBytes(path, CodedFileOf(RandomBytes(change.units, 23)));
    const Bytes extra = RandomBytes(change.appendBytes, 24);
    FaultyFileSystem files;
    files.BeforeReadAt(UnitOffset(change.beforeBlock * kUnits), [&] {
        if (change.appendBytes)
            Append(path, extra);
        else
            fs::resize_file(PathFromUtf8(path), change.shrinkTo);
    });
    const Outcome outcome = DecodeOnThreads(path, threads, files);
    EXPECT_EQ(outcome.failure, change.failure ? change.failure : "");
    EXPECT_TRUE(outcome.output == ReferenceDecode(ReadBytes(path)).output) << "not decoded as it was when read";
}

INSTANTIATE_TEST_SUITE_P(Parallel, SourceChangesWhileBlocksAreRead,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::ValuesIn(kThreadCounts)),
                         [](const auto& info) {
                             return WithThreads(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

// Counts its dispatches, notes whether any came from another thread than
// the one that created it, and lets other threads wait for its dispatches.
class ThreadNotingWindow : public ScriptedWindow {
public:
    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        if (std::this_thread::get_id() != owner_) fromAnotherThread = true;
        {
            const std::lock_guard lock(mutex_);
            ++count_;
        }
        dispatched_.notify_all();
    }

    // Waits on another thread until the window has dispatched `more` times
    // from now on: whether it did before a time far beyond any interval.
    bool AwaitDispatches(int more) {
        std::unique_lock lock(mutex_);
        const int target = count_ + more;
        return dispatched_.wait_for(lock, kFarBeyondAnyInterval, [&] { return count_ >= target; });
    }

    std::atomic<bool> fromAnotherThread = false;

private:
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable dispatched_;
    int count_ = 0;
};

// Raised on one thread, awaited on others.
class Signal {
public:
    void Raise() {
        {
            const std::lock_guard lock(mutex_);
            raised_ = true;
        }
        raisedChanged_.notify_all();
    }
    // Whether it was raised before a time far beyond any interval.
    bool Await() {
        std::unique_lock lock(mutex_);
        return raisedChanged_.wait_for(lock, kFarBeyondAnyInterval, [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable raisedChanged_;
    bool raised_ = false;
};

TEST(ParallelDecode, LetsTheWindowInOnItsOwnThreadWhileABlockIsSlowToRead) {
    TempDir dir;
    const std::string path = dir.File("coded");
    const Bytes plain = FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    ThreadNotingWindow window;
    // The read comes back only once the window has been let in meanwhile.
    std::atomic<bool> releasedByTheWindow = false;
    files.BeforeReadAt(UnitOffset(2 * kUnits), [&] { releasedByTheWindow = window.AwaitDispatches(3); });
    const Outcome outcome = DecodeOnThreads(path, 2, files, window);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.output, plain);
    EXPECT_TRUE(releasedByTheWindow.load());
    EXPECT_FALSE(window.fromAnotherThread.load());
}

TEST(ParallelDecode, AReadFailureStopsTheOtherBlocksBeforeTheirNextReadWhileTheWindowIsLetIn) {
    TempDir dir;
    const std::string path = dir.File("coded");
    FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    // The first block fails at once, once the second and the third are in
    // hand; their first reads come back only once the window has been let
    // in after the failure.
    files.FailReadsFrom(UnitOffset(0), rtl::io::kDeviceError);
    files.FailReadsFrom(UnitOffset(kUnits), rtl::io::kSuccess);
    ThreadNotingWindow window;
    Signal slowReadsStarted[2], failed;
    std::atomic<int> releasedByTheWindow = 0;
    files.BeforeReadAt(UnitOffset(0), [&] {
        for (Signal& started : slowReadsStarted) started.Await();
        failed.Raise();
    });
    for (std::uint64_t block : {1, 2})
        files.BeforeReadAt(UnitOffset(block * kUnits), [&, block] {
            slowReadsStarted[block - 1].Raise();
            failed.Await();
            if (window.AwaitDispatches(3)) ++releasedByTheWindow;
        });
    const Outcome outcome = DecodeOnThreads(path, 3, files, window);
    EXPECT_EQ(outcome.failure, kDeviceErrorText);
    EXPECT_TRUE(outcome.output.empty());
    EXPECT_EQ(releasedByTheWindow.load(), 2);
    EXPECT_FALSE(window.fromAnotherThread.load());
    // Of the second and third blocks, only the reads in hand.
    const auto readsInThem = std::count_if(files.Calls().begin(), files.Calls().end(), [](const CallRecord& call) {
        return call.call == FileCall::Read && call.offset >= UnitOffset(kUnits) && call.offset < UnitOffset(3 * kUnits);
    });
    EXPECT_EQ(readsInThem, 2);
}

TEST(ParallelDecode, LetsTheWindowInWhileTheFinalSyncIsSlow) {
    TempDir dir;
    const std::string path = dir.File("coded");
    const Bytes plain = FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    ThreadNotingWindow window;
    window.WillChoose(path);
    std::atomic<bool> releasedByTheWindow = false;
    files.BeforeCall(FileCall::Sync, 1, [&] { releasedByTheWindow = window.AwaitDispatches(3); });
    {
        commands::RunCommand(commands::DecryptCommand(), files, window);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::DecryptCommand(), path));
    EXPECT_EQ(ReadBytes(path + "_decoded"), plain);
    EXPECT_TRUE(releasedByTheWindow.load());
    EXPECT_FALSE(window.fromAnotherThread.load());
}

// Starts threads until `limit` have started, then fails as a system
// without threads to spare.
commands::ThreadStart StartingAtMost(unsigned limit) {
    return [limit, started = 0u](std::function<void()> work) mutable {
        if (started == limit) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(work));
    };
}

TEST(ParallelDecode, DecodesOnTheThreadsThatStartedWhenTheOthersCannot) {
    for (const unsigned started : {1u, 2u}) {
        SCOPED_TRACE(started);
        TempDir dir;
        const std::string path = dir.File("coded");
        const Bytes plain = FiveBlocksCodedAt(path);
        FaultyFileSystem files;
        ScriptedWindow window;
        const Outcome outcome = DecodeOnThreads(path, 3, files, window, StartingAtMost(started));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.output, plain);
    }
}

TEST(ParallelDecode, SaysSoHavingReadNothingWhenNoThreadStarts) {
    TempDir dir;
    const std::string path = dir.File("coded");
    FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    ScriptedWindow window;
    bool noDecoderStarted = false;
    {
        rtl::RecordFile source = rtl::RecordFile::OpenForReading(files, path, 4);
        rtl::RecordFile output = rtl::RecordFile::Create(files, path + "_decoded", 1, source);
        commands::DispatchPacer pacer(output, window);
        try {
            commands::WriteDecodedInOrder(source, output, pacer, 3, kShape, StartingAtMost(0));
        } catch (const commands::NoDecoderStarted&) {
            noDecoderStarted = true;
        }
        output.Close();
    }
    EXPECT_TRUE(noDecoderStarted);
    EXPECT_EQ(ReadBytes(path + "_decoded"), Bytes());
    for (const CallRecord& call : files.Calls()) EXPECT_NE(call.call, FileCall::Read) << call.path;
}

TEST(ParallelDecode, StartsTheOutputsWriteBackOverWhatIsStoredAsItGoes) {
    TempDir dir;
    const std::string path = dir.File("coded");
    FiveBlocksCodedAt(path);
    FaultyFileSystem files;
    // A read held until the window has been let in and what is decoded so
    // far is stored (given up after a minute, which the checks then show).
    const std::string outputPath = path + "_decoded";
    files.BeforeReadAt(UnitOffset(3 * kUnits), [&outputPath] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (std::error_code error; std::chrono::steady_clock::now() < giveUp;) {
            const std::uintmax_t stored = std::filesystem::file_size(outputPath, error);
            if (!error && stored >= 3 * kUnits) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Outcome outcome = DecodeOnThreads(path, 2, files);
    ASSERT_EQ(outcome.failure, "");
    // In order, and each over bytes already stored.
    ASSERT_FALSE(files.WriteBacks().empty());
    std::uint64_t started = 0;
    for (const WriteBackRecord& writeBack : files.WriteBacks()) {
        EXPECT_EQ(writeBack.path, path + "_decoded");
        EXPECT_EQ(writeBack.offset, started);
        EXPECT_LE(writeBack.offset + writeBack.length, writeBack.stored);
        started = writeBack.offset + writeBack.length;
    }
    EXPECT_GE(started, 3 * kUnits);
}

}  // namespace
