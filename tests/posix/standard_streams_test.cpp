// The frame on this process's own standard streams, with failures made to
// order: an output file behind standard output keeps what it held before,
// and the temporary copy of a piped source leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

// Puts `descriptor` in place of the standard stream `target` until destroyed.
class Redirected {
public:
    // The saved duplicate keeps the original stream open so the destructor can put it back; stdout
    // is flushed first so buffered text goes to the old output, not to `descriptor`.
    Redirected(int target, int descriptor) : target_(target), saved_(::dup(target)) {
        std::fflush(stdout);
        ::dup2(descriptor, target);
    }
    // Closing the saved copy after restoring keeps the process's descriptor count as it was.
    ~Redirected() {
        ::dup2(saved_, target_);
        ::close(saved_);
    }
    // A copy would restore the stream and close the saved descriptor twice.
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

private:
    int target_;
    int saved_;
};

// Sets TMPDIR to `folder` until destroyed.
class TemporaryFolderSetTo {
public:
    explicit TemporaryFolderSetTo(const std::string& folder) {
        // previous_ stays empty when TMPDIR is not set.
        if (const char* value = std::getenv("TMPDIR")) previous_ = value;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetTo() {
        // An empty previous_ is taken to mean TMPDIR was unset, so it is removed again.
        if (previous_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previous_.c_str(), 1);
    }
    TemporaryFolderSetTo(const TemporaryFolderSetTo&) = delete;
    TemporaryFolderSetTo& operator=(const TemporaryFolderSetTo&) = delete;

private:
    std::string previous_;
};

// The source is chosen in the window and the output goes to standard output.
const commands::Endpoints kFileToStandardOutput{commands::SourceEndpoint::ChosenFile,
                                                commands::OutputEndpoint::StandardOutput};
// Both ends are the process's own streams.
const commands::Endpoints kStandardStreams{commands::SourceEndpoint::StandardInput,
                                           commands::OutputEndpoint::StandardOutput};

// `faults` is what the faulty file system injects; `message` is what must follow "Fatal error: ".
struct EarlierBytesCase {
    const char* name;
    std::vector<Fault> faults;
    const char* message;
};

class OutputFileBehindStandardOutput : public ::testing::TestWithParam<EarlierBytesCase> {};

// The file may hold other output before ours (several files, or >>): a
// failure must not cut it, as emptying a file of our own would.
TEST_P(OutputFileBehindStandardOutput, KeepsWhatItHeldBeforeWhateverFails) {
    TempDir dir;
    const std::string source = dir.File("source"), output = dir.File("output");
    WriteBytes(source, RandomBytes(100, 5));
    const Bytes earlier = RandomBytes(10, 6);
    WriteBytes(output, earlier);
    // Opened without O_TRUNC and moved to the end, so anything the command writes follows the
    // earlier bytes, as with >>.
    const int descriptor = ::open(output.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ::lseek(descriptor, 0, SEEK_END);

    FaultyFileSystem files(GetParam().faults);
    ScriptedWindow window;
    window.WillChoose(source);
    {
        // The redirection is scoped so standard output is restored before the descriptor is closed
        // and the file read back.
        Redirected standardOutput(STDOUT_FILENO, descriptor);
        commands::RunCommand(commands::EncryptCommand(), files, window, kFileToStandardOutput);
    }
    ::close(descriptor);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, std::string("Fatal error: ") + GetParam().message);
    const Bytes after = ReadBytes(output);
    // Bytes written before the failure may remain after the earlier ones; only the earlier prefix
    // must be intact.
    ASSERT_GE(after.size(), earlier.size());
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), after.begin()));
    // Every handle the command opened through `files` was closed, failure or not.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

// The first case fails the first source read with a device error, reported as "I/O error 1117";
// the second lets the first write come up short, then fails the second with disk full.
INSTANTIATE_TEST_SUITE_P(
    Failures, OutputFileBehindStandardOutput,
    ::testing::Values(
        EarlierBytesCase{"sourceRead", {{FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}}, "I/O error 1117"},
        EarlierBytesCase{"shortWriteThenFailure",
                         {{FileCall::Write, 1, FaultKind::Short}, {FileCall::Write, 2, FaultKind::Fail, rtl::io::kDiskFull}},
                         "Disk full"}),
    [](const auto& info) { return std::string(info.param.name); });

const Bytes kPlain = RandomBytes(1000, 8);
const Bytes kCoded = CodedFileOf(kPlain);

// Three extra bytes after a complete coded file, which a decrypt must ignore.
Bytes WithTrailingBytes(Bytes bytes) {
    bytes.insert(bytes.end(), {1, 2, 3});
    return bytes;
}

struct PipeCase {
    const char* name;
    bool encrypt;
    Bytes input;
    std::vector<Fault> faults;
    const char* failure;  // nothing when the command succeeds
    Bytes expected;       // the output of a decrypt that succeeds
    // Counts CreateTemporaryFile calls, including one that fails.
    long copies;          // temporary files made
};

class PipedSource : public ::testing::TestWithParam<PipeCase> {};

// Encrypt needs the size first and copies the pipe; decrypt reads it as it
// comes.
TEST_P(PipedSource, IsCopiedOnlyWhenItsSizeIsNeededAndLeavesNothingBehindWhateverFails) {
    const PipeCase& c = GetParam();
    TempDir dir, temporaryFolder;
    const std::string output = dir.File("output");
    // Taken before the pipe is made, so the closing checks show every descriptor opened afterwards
    // was closed.
    const std::size_t descriptorsBefore = OpenHandleCount();
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // The whole input is written before anything reads, so it must fit in the pipe's buffer;
    // closing the write end then gives the reader end of file.
    ASSERT_EQ(::write(pipe[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ::close(pipe[1]);
    const int outputDescriptor = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(outputDescriptor, 0);

    const commands::Command& command = c.encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
    FaultyFileSystem files(c.faults);
    ScriptedWindow window;
    window.WillChoose("-");
    {
        // TMPDIR points at a fresh folder of the test's own, so the closing check can show a
        // temporary copy left nothing behind.
        TemporaryFolderSetTo temporary(temporaryFolder.Path().string());
        Redirected standardInput(STDIN_FILENO, pipe[0]);
        Redirected standardOutput(STDOUT_FILENO, outputDescriptor);
        // The three guards are destroyed in reverse order: standard output, then standard input,
        // then TMPDIR.
        commands::RunCommand(command, files, window, kStandardStreams);
    }
    ::close(pipe[0]);
    ::close(outputDescriptor);

    ASSERT_EQ(window.shown.size(), 1u);
    if (c.failure) {
        EXPECT_EQ(window.shown[0].text, std::string("Fatal error: ") + c.failure);
    } else {
        EXPECT_EQ(window.shown[0].text, commands::SuccessText(command, "-"));
        if (c.encrypt) {
            // A coded output is checked with IsCodingOf rather than against fixed bytes; a decrypt
            // must give exactly the expected plain bytes.
            EXPECT_TRUE(IsCodingOf(ReadBytes(output), c.input));
        } else {
            EXPECT_TRUE(ReadBytes(output) == c.expected);
        }
    }
    EXPECT_EQ(std::count_if(files.Calls().begin(), files.Calls().end(),
                            [](const CallRecord& call) { return call.call == FileCall::CreateTemporaryFile; }),
              c.copies);
    EXPECT_EQ(files.OpenHandles(), 0u);
    // OpenHandleCount sees the whole process, so it also catches descriptors opened outside
    // `files`.
    EXPECT_EQ(OpenHandleCount(), descriptorsBefore);
    EXPECT_TRUE(fs::is_empty(temporaryFolder.Path()));
}

// Encrypt makes one copy even when creating, writing or rewinding it fails; decrypt never copies,
// succeeds with empty output on two bytes, and fails on its second read.
INSTANTIATE_TEST_SUITE_P(
    Pipes, PipedSource,
    ::testing::Values(
        PipeCase{"encryptCopies", true, kPlain, {}, nullptr, {}, 1},
        PipeCase{"encryptCopyCannotBeCreated", true, kPlain,
                 {{FileCall::CreateTemporaryFile, 1, FaultKind::Fail, rtl::io::kAccessDenied}}, "File access denied", {},
                 1},
        PipeCase{"encryptCopyCannotBeWritten", true, kPlain, {{FileCall::Write, 1, FaultKind::Fail, rtl::io::kDiskFull}},
                 "Disk full", {}, 1},
        PipeCase{"encryptCopyCannotBeWoundBack", true, kPlain,
                 {{FileCall::Seek, 1, FaultKind::Fail, rtl::io::kDeviceError}}, "I/O error 1117", {}, 1},
        PipeCase{"decryptReadsAsItComesIgnoringTrailingBytes", false, WithTrailingBytes(kCoded), {}, nullptr, kPlain, 0},
        PipeCase{"decryptOfLessThanACountCell", false, {1, 2}, {}, nullptr, {}, 0},
        PipeCase{"decryptReadFailure", false, kCoded, {{FileCall::Read, 2, FaultKind::Fail, rtl::io::kDeviceError}},
                 "I/O error 1117", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The piped source of encrypt is copied only as far as a count cell can
// describe: an endless stream ends in "File too large", not in a full
// temporary folder, and the copy is gone.
TEST(EndlessPipedSource, IsCopiedNoFurtherThanTheLargestSourceAndFailsFileTooLarge) {
    TempDir dir, temporaryFolder;
    // /dev/zero never reaches end of file, so it stands for a pipe that never ends.
    const int zeros = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zeros, 0);
    const int outputDescriptor = ::open(dir.File("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(outputDescriptor, 0);
    // No faults: the file system only records the calls, for the offset check below.
    FaultyFileSystem files;
    ScriptedWindow window;
    window.WillChoose("-");
    {
        TemporaryFolderSetTo temporary(temporaryFolder.Path().string());
        Redirected standardInput(STDIN_FILENO, zeros);
        Redirected standardOutput(STDOUT_FILENO, outputDescriptor);
        commands::RunCommand(commands::EncryptCommand(), files, window, kStandardStreams);
    }
    ::close(zeros);
    ::close(outputDescriptor);

    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, "Fatal error: File too large");
    std::uint64_t furthestCopied = 0;
    // Keeps the furthest offset written to the copy, which the recorder names "<temporary file>".
    for (const CallRecord& call : files.Calls())
        if (call.call == FileCall::Write && call.path == "<temporary file>")
            furthestCopied = std::max(furthestCopied, call.offset);
    EXPECT_GT(furthestCopied, 0u);
    // Greater than zero shows copying began; at most kLargestSource shows it stopped at the limit.
    EXPECT_LE(furthestCopied, commands::coded::kLargestSource);
    EXPECT_EQ(ReadBytes(dir.File("output")), Bytes{});
    EXPECT_EQ(files.OpenHandles(), 0u);
    EXPECT_TRUE(fs::is_empty(temporaryFolder.Path()));
}

struct LimitCase {
    const char* name;
    std::size_t bytes;
    bool accepted;
};

class PipedSourceLimit : public ::testing::TestWithParam<LimitCase> {};

// A source as long as the largest the command takes is copied whole; one
// byte more is refused.
TEST_P(PipedSourceLimit, TakesTheLargestSourceAndNotOneByteMore) {
    constexpr std::uint64_t kLargest = 1000;
    // A copy of the command with its limit lowered to 1000, so the limit can be reached through a
    // small pipe.
    commands::Command command = commands::EncryptCommand();
    command.largestSource = kLargest;
    const Bytes input = RandomBytes(GetParam().bytes, 9);
    TempDir dir, temporaryFolder;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::write(pipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(pipe[1]);
    const int outputDescriptor = ::open(dir.File("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(outputDescriptor, 0);
    ScriptedWindow window;
    window.WillChoose("-");
    {
        TemporaryFolderSetTo temporary(temporaryFolder.Path().string());
        Redirected standardInput(STDIN_FILENO, pipe[0]);
        Redirected standardOutput(STDOUT_FILENO, outputDescriptor);
        // The real file system, since no faults or call records are needed here.
        commands::RunCommand(command, rtl::SystemFileSystem(), window, kStandardStreams);
    }
    ::close(pipe[0]);
    ::close(outputDescriptor);

    ASSERT_EQ(window.shown.size(), 1u);
    if (GetParam().accepted) {
        EXPECT_EQ(window.shown[0].text, commands::SuccessText(command, "-"));
        EXPECT_TRUE(IsCodingOf(ReadBytes(dir.File("output")), input));
    } else {
        EXPECT_EQ(window.shown[0].text, "Fatal error: File too large");
        EXPECT_EQ(ReadBytes(dir.File("output")), Bytes{});
    }
    EXPECT_TRUE(fs::is_empty(temporaryFolder.Path()));
}

// Exactly 1000 bytes is taken and 1001 is refused, so the limit itself is allowed.
INSTANTIATE_TEST_SUITE_P(Lengths, PipedSourceLimit,
                         ::testing::Values(LimitCase{"largest", 1000, true}, LimitCase{"oneByteMore", 1001, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
