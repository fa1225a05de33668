// "Too many open files" from a real descriptor limit, in a child process
// whose limit leaves the source or the output no descriptor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/CommandFrame.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

struct LimitedRun {
    std::string shown;         // the first text the command showed
    bool descriptorsReturned;  // the command gave back every descriptor it took
};

// Runs `command` on `source` in a child whose descriptor limit leaves
// `spare` descriptors free.

LimitedRun RunWithSpareDescriptors(const commands::Command& command, const std::string& source, int spare) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        // The undefined-behaviour checker needs spare descriptors to check a
        // type the first time it meets it; let it meet them all beforehand.
        ScriptedWindow warmUp;
        warmUp.WillChoose(source + ".missing");
        commands::RunCommand(command, warmUp);
        rlimit original{};
        ::getrlimit(RLIMIT_NOFILE, &original);
        const rlimit limit{static_cast<rlim_t>(lowestFree + spare), original.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ScriptedWindow window;
        window.WillChoose(source);
        commands::RunCommand(command, window);
        ::setrlimit(RLIMIT_NOFILE, &original);
        const int probe = ::open("/dev/null", O_RDONLY);
        // Built by appending: g++ 12 at -O3 falsely warns of overlap in a
        // literal put before a temporary string (-Wrestrict).
        std::string report(1, probe == lowestFree ? '1' : '0');
        if (!window.shown.empty()) report += window.shown[0].text;
        if (::write(channel[1], report.data(), report.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (report.empty()) return {"", false};
    return {report.substr(1), report[0] == '1'};
}

struct DescriptorLimitCase {
    const char* name;
    bool encrypt;
    int spare;  // 0: the source cannot be opened; 1: the output cannot
};

class RealDescriptorLimit : public ::testing::TestWithParam<DescriptorLimitCase> {};

TEST_P(RealDescriptorLimit, ReportsTooManyOpenFilesAndCreatesNoOutput) {
    TempDir dir;
    const commands::Command& command = GetParam().encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
    const std::string source = dir.File("source");
    const Bytes sourceBytes = CodedFileOf(RandomBytes(50, 3));
    WriteBytes(source, sourceBytes);
    const LimitedRun run = RunWithSpareDescriptors(command, source, GetParam().spare);
    EXPECT_EQ(run.shown, "Fatal error: Too many open files");
    EXPECT_TRUE(run.descriptorsReturned) << "the command kept a descriptor";
    EXPECT_FALSE(Exists(source + command.outputSuffix));
    EXPECT_EQ(ReadBytes(source), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Commands, RealDescriptorLimit,
                         ::testing::Values(DescriptorLimitCase{"encryptSource", true, 0},
                                           DescriptorLimitCase{"encryptOutput", true, 1},
                                           DescriptorLimitCase{"decryptSource", false, 0},
                                           DescriptorLimitCase{"decryptOutput", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
