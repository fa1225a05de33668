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

#include "commands/CommandFrame.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Puts `descriptor` in place of the standard stream `target` until destroyed.
class Redirected {
public:
    Redirected(int target, int descriptor) : target_(target), saved_(::dup(target)) {
        std::fflush(stdout);
        ::dup2(descriptor, target);
    }
    ~Redirected() {
        ::dup2(saved_, target_);
        ::close(saved_);
    }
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
        if (const char* value = std::getenv("TMPDIR")) previous_ = value;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetTo() {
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

const commands::Endpoints kFileToStandardOutput{commands::SourceEndpoint::ChosenFile,
                                                commands::OutputEndpoint::StandardOutput};
const commands::Endpoints kStandardStreams{commands::SourceEndpoint::StandardInput,
                                           commands::OutputEndpoint::StandardOutput};

struct EarlierBytesCase {
    const char* name;
    std::vector<Fault> faults;
    const char* message;
};

void PrintTo(const EarlierBytesCase& c, std::ostream* out) { *out << c.name; }

class OutputFileBehindStandardOutput : public ::testing::TestWithParam<EarlierBytesCase> {};

// The file may hold other output before ours (several files, or >>): a
// failure must not cut it, as emptying a file of our own would.
TEST_P(OutputFileBehindStandardOutput, KeepsWhatItHeldBeforeWhateverFails) {
    TempDir dir;
    const std::string source = dir.File("source"), output = dir.File("output");
    WriteBytes(source, RandomBytes(100, 5));
    const Bytes earlier = RandomBytes(10, 6);
    WriteBytes(output, earlier);
    const int descriptor = ::open(output.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ::lseek(descriptor, 0, SEEK_END);

    FaultyFileSystem files(GetParam().faults);
    ScriptedWindow window;
    window.WillChoose(source);
    {
        Redirected standardOutput(STDOUT_FILENO, descriptor);
        rtl::ScopedFileSystem scoped(files);
        commands::RunCommand(commands::EncryptCommand(), window, kFileToStandardOutput);
    }
    ::close(descriptor);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, std::string("Fatal error: ") + GetParam().message);
    const Bytes after = ReadBytes(output);
    ASSERT_GE(after.size(), earlier.size());
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), after.begin()));
    EXPECT_EQ(files.OpenHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OutputFileBehindStandardOutput,
    ::testing::Values(
        EarlierBytesCase{"sourceRead", {{FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}}, "I/O error 1117"},
        EarlierBytesCase{"shortWriteThenFailure",
                         {{FileCall::Write, 1, FaultKind::Short}, {FileCall::Write, 2, FaultKind::Fail, rtl::io::kDiskFull}},
                         "Disk full"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CopyCase {
    const char* name;
    std::vector<Fault> faults;
    const char* failure;  // nothing when the command succeeds
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class PipedSource : public ::testing::TestWithParam<CopyCase> {};

TEST_P(PipedSource, IsCopiedToATemporaryFileThatLeavesNothingBehindWhateverFails) {
    TempDir dir, temporaryFolder;
    const std::string output = dir.File("output");
    const Bytes plain = RandomBytes(1000, 8);
    const std::size_t descriptorsBefore = OpenDescriptorCount();
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::write(pipe[1], plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
    ::close(pipe[1]);
    const int outputDescriptor = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(outputDescriptor, 0);

    FaultyFileSystem files(GetParam().faults);
    ScriptedWindow window;
    window.WillChoose("-");
    {
        TemporaryFolderSetTo temporary(temporaryFolder.Path().string());
        Redirected standardInput(STDIN_FILENO, pipe[0]);
        Redirected standardOutput(STDOUT_FILENO, outputDescriptor);
        rtl::ScopedFileSystem scoped(files);
        commands::RunCommand(commands::EncryptCommand(), window, kStandardStreams);
    }
    ::close(pipe[0]);
    ::close(outputDescriptor);

    ASSERT_EQ(window.shown.size(), 1u);
    if (GetParam().failure) {
        EXPECT_EQ(window.shown[0].text, std::string("Fatal error: ") + GetParam().failure);
    } else {
        EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::EncryptCommand(), "-"));
        EXPECT_TRUE(IsCodingOf(ReadBytes(output), plain));
    }
    EXPECT_EQ(std::count_if(files.Calls().begin(), files.Calls().end(),
                            [](const CallRecord& call) { return call.call == FileCall::CreateTemporaryFile; }),
              1);
    EXPECT_EQ(files.OpenHandles(), 0u);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_TRUE(fs::is_empty(temporaryFolder.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Copies, PipedSource,
    ::testing::Values(
        CopyCase{"succeeds", {}, nullptr},
        CopyCase{"cannotBeCreated",
                 {{FileCall::CreateTemporaryFile, 1, FaultKind::Fail, rtl::io::kAccessDenied}},
                 "File access denied"},
        CopyCase{"cannotBeWritten", {{FileCall::Write, 1, FaultKind::Fail, rtl::io::kDiskFull}}, "Disk full"},
        CopyCase{"cannotBeWoundBack", {{FileCall::Seek, 1, FaultKind::Fail, rtl::io::kDeviceError}}, "I/O error 1117"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
