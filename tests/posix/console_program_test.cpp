// The console program as a process: its standard streams as files, pipes,
// a full device and a terminal, and the temporary copy of a piped source.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "commands/CodedFormat.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/ConsoleRuns.h"
#include "tests/support/TestFiles.h"

// EnvironmentWithTemporaryFolder reads it to copy the test's environment into each child's.
extern char** environ;

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

// This is the line the program prints after a refusal line; the terminal cases expect it right
// after theirs.
const std::string kTryHelp = "Try 'morvekcodec-cli --help'\n";

enum class Stream {
    Null,  // /dev/null
    File,  // a regular file
    Pipe,
};

// CliProcess reads these fields; a descriptor or a path, where given, takes the place of the
// Stream choice for that side.
struct CliSetup {
    // Each field has a default, so a test names only the fields it changes, in declaration order
    // as designated initializers require.
    Stream input = Stream::Null;
    Bytes inputBytes{};  // what a File or Pipe input holds
    int inputDescriptor = -1;  // in place of the input above, e.g. the source opened by the test
    bool fedByTest = false;  // the test feeds a Pipe input itself, through Feed
    Stream output = Stream::File;
    std::string outputPath{};  // in place of a capture file, e.g. /dev/full
    int outputDescriptor = -1;  // in place of a capture file, e.g. a terminal
    std::string temporaryFolder{};  // in place of a fresh, empty one
};

// A run whose status is 128 + the signal when one ended it, and what it
// left in its temporary folder.
struct SpawnedRun : CliRun {
    // Finish fills this after the program has exited, so a copy left in the folder by a finished
    // or killed run shows up here.
    std::vector<std::string> leftInTemporaryFolder;
};

// The process's environment with TMPDIR naming `folder`.
std::vector<std::string> EnvironmentWithTemporaryFolder(const std::string& folder) {
    // TMPDIR comes first, and any TMPDIR the test itself has is dropped, so the child sees exactly
    // one value.
    std::vector<std::string> environment{"TMPDIR=" + folder};
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("TMPDIR=", 0) != 0) environment.emplace_back(*entry);
    return environment;
}

// The pointers point into the strings' own buffers and end with a null pointer, as posix_spawn
// expects. The strings must outlive the pointers; at the spawn call the temporary vectors last
// until the call returns.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& string : strings) pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The console program started with `args` in the folder `workDir`, its
// streams as `setup` says, standard error captured.
class CliProcess {
public:
    // captures_ is declared before temporaryFolder_, so it already exists when the default folder
    // path is taken from it.
    CliProcess(const TempDir& workDir, const std::vector<std::string>& args, const CliSetup& setup)
        : temporaryFolder_(setup.temporaryFolder.empty() ? captures_.File("tmp") : setup.temporaryFolder),
          outputCaptured_(setup.output == Stream::File && setup.outputPath.empty() && setup.outputDescriptor < 0) {
        // A reader that is gone must come back as an error here, not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        // A folder given by the caller is used as it stands, even when missing; the mid-stream
        // case relies on that to give the program no temporary folder.
        if (setup.temporaryFolder.empty()) fs::create_directory(temporaryFolder_);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child starts in workDir, so relative arguments such as "plain" resolve there.
        posix_spawn_file_actions_addchdir_np(&actions, workDir.Path().c_str());
        int inputPipe[2] = {-1, -1}, outputPipe[2] = {-1, -1};
        if (setup.inputDescriptor >= 0)
            posix_spawn_file_actions_adddup2(&actions, setup.inputDescriptor, STDIN_FILENO);
        else switch (setup.input) {
        case Stream::Null: posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0); break;
        case Stream::File:
            WriteBytes(captures_.File("in"), setup.inputBytes);
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, captures_.File("in").c_str(), O_RDONLY, 0);
            break;
        // The pipes are O_CLOEXEC, so the child keeps only the copies moved onto its standard
        // streams. Otherwise the child would hold its own input's write end, and its input would
        // never reach end of file.
        case Stream::Pipe:
            ::pipe2(inputPipe, O_CLOEXEC);
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
            break;
        }
        // A piped output wins over both outputDescriptor and outputPath.
        if (setup.output == Stream::Pipe) {
            ::pipe2(outputPipe, O_CLOEXEC);
            posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
        } else if (setup.outputDescriptor >= 0) {
            posix_spawn_file_actions_adddup2(&actions, setup.outputDescriptor, STDOUT_FILENO);
        } else {
            const std::string out = setup.outputPath.empty() ? captures_.File("out") : setup.outputPath;
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        // Standard error always goes to a fresh capture file, read back by Finish.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, captures_.File("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The program meets a vanished reader as programs usually do.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The test process ignores SIGPIPE, and ignored signals stay ignored across exec, so
        // without this the child would inherit that setting. POSIX_SPAWN_SETSIGDEF resets SIGPIPE
        // to its default in the child.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

        // The program's path also serves as argv[0].
        std::vector<std::string> argv{MORVEK_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> environment = EnvironmentWithTemporaryFolder(temporaryFolder_);
        if (posix_spawn(&pid_, MORVEK_CLI, &actions, &attributes, PointersTo(argv).data(),
                        PointersTo(environment).data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copies of the child's ends; the output drain sees end of file only
        // when every write end of that pipe is closed.
        for (int childEnd : {inputPipe[0], outputPipe[1]})
            if (childEnd >= 0) ::close(childEnd);
        inputFeed_ = inputPipe[1];
        outputDrain_ = outputPipe[0];
        // Unless the test feeds the input itself, a thread writes all of it and closes the pipe.
        // The thread is needed because the program may fill its output pipe before it has read all
        // its input, and a single thread doing both would block. The bytes are copied into the
        // lambda.
        if (inputFeed_ >= 0 && !setup.fedByTest)
            feeder_ = std::thread([this, bytes = setup.inputBytes] { Feed(bytes, true); });
    }

    // The feeder is joined before the descriptors close, so it never writes to a closed or reused
    // descriptor.
    ~CliProcess() {
        if (feeder_.joinable()) feeder_.join();
        for (int descriptor : {inputFeed_, outputDrain_})
            if (descriptor >= 0) ::close(descriptor);
    }

    pid_t Pid() const { return pid_; }
    const std::string& TemporaryFolder() const { return temporaryFolder_; }

    // Writes `bytes` to the program's piped standard input, then closes it
    // when `last`.
    void Feed(const Bytes& bytes, bool last) {
        // A partial write resumes at the offset reached. A failure ends the loop, for example when
        // the program has exited and the pipe has no reader, since SIGPIPE is ignored here.
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t done = ::write(inputFeed_, bytes.data() + written, bytes.size() - written);
            if (done <= 0) break;
            written += static_cast<std::size_t>(done);
        }
        if (last) {
            ::close(inputFeed_);
            inputFeed_ = -1;
        }
    }

    // The order matters: close an input no one else will close, drain the output to end of file,
    // join the feeder, then wait. Draining before waitpid keeps the program from blocking on a
    // full output pipe forever.
    SpawnedRun Finish() {
        SpawnedRun run;
        if (pid_ < 0) {
            ADD_FAILURE() << "cannot start " << MORVEK_CLI;
            return run;
        }
        // A test that fed the input itself but never sent the last part gets the input closed
        // here, so the program sees end of input.
        if (!feeder_.joinable() && inputFeed_ >= 0) Feed({}, true);
        char buffer[1 << 16];
        if (outputDrain_ >= 0)
            for (ssize_t got; (got = ::read(outputDrain_, buffer, sizeof buffer)) > 0;)
                run.out.insert(run.out.end(), buffer, buffer + got);
        if (feeder_.joinable()) feeder_.join();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A run ended by a signal reports 128 plus its number: SIGKILL, which is 9, gives 137.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // The captured output file is read only after exit, so it holds everything the program
        // wrote.
        if (outputCaptured_) run.out = ReadBytes(captures_.File("out"));
        const Bytes err = ReadBytes(captures_.File("err"));
        run.err.assign(err.begin(), err.end());
        run.leftInTemporaryFolder = Names(temporaryFolder_);
        return run;
    }

private:
    TempDir captures_;
    const std::string temporaryFolder_;
    const bool outputCaptured_;
    pid_t pid_ = -1;
    int inputFeed_ = -1;
    int outputDrain_ = -1;
    std::thread feeder_;
};

SpawnedRun RunCli(const TempDir& workDir, const std::vector<std::string>& args, const CliSetup& setup) {
    return CliProcess(workDir, args, setup).Finish();
}

// ---- standard input and standard output ----

// Several pipe buffers and more than one read block of a copy.
const Bytes kPlain = RandomBytes(150'000, 7);
// kCoded is kPlain's coded file, the input of the decrypt cases.
const Bytes kCoded = CodedFileOf(kPlain);

enum class Expected { CodingOfPlain, Plain };

struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    Stream input;
    const Bytes* inputBytes;
    Stream output;
    Expected expected;
    const char* successLine;  // on standard error, as the data has standard output
};

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, CarryTheDataAloneAndLeaveNoFileBehind) {
    const StreamCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir.File("plain"), kPlain);
    WriteBytes(dir.File("coded"), kCoded);
    // The fields are named in declaration order, as C++20 designated initializers require.
    const SpawnedRun run = RunCli(dir, c.args,
                                  {.input = c.input, .inputBytes = c.inputBytes ? *c.inputBytes : Bytes{},
                                   .output = c.output});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.successLine);
    if (c.expected == Expected::CodingOfPlain)
        EXPECT_TRUE(IsCodingOf(run.out, kPlain));
    else
        EXPECT_TRUE(run.out == kPlain) << run.out.size() << " bytes";
    // Only the two prepared files remain: because the data went to standard output, no _coded or
    // _decoded file appears beside them.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"coded", "plain"}));
    EXPECT_TRUE(run.leftInTemporaryFolder.empty());
}

// "-c" and "--stdout" both send the data to standard output, and "-" names standard input as the
// source. The success line then names the source "-".
INSTANTIATE_TEST_SUITE_P(
    Directions, StandardStreams,
    ::testing::Values(
        StreamCase{"encryptAFileToAFile", {"encrypt", "-c", "plain"}, Stream::Null, nullptr, Stream::File,
                   Expected::CodingOfPlain, "Файл plain успешно зашифрован :)!\n"},
        StreamCase{"encryptAFileToAPipe", {"encrypt", "--stdout", "plain"}, Stream::Null, nullptr, Stream::Pipe,
                   Expected::CodingOfPlain, "Файл plain успешно зашифрован :)!\n"},
        StreamCase{"decryptAFileToAPipe", {"decrypt", "-c", "coded"}, Stream::Null, nullptr, Stream::Pipe,
                   Expected::Plain, "Файл coded успешно расшифрован :)!\n"},
        StreamCase{"encryptARegularStandardInput", {"encrypt", "-"}, Stream::File, &kPlain, Stream::File,
                   Expected::CodingOfPlain, "Файл - успешно зашифрован :)!\n"},
        StreamCase{"encryptAPipeToAPipe", {"encrypt", "-"}, Stream::Pipe, &kPlain, Stream::Pipe,
                   Expected::CodingOfPlain, "Файл - успешно зашифрован :)!\n"},
        StreamCase{"decryptARegularStandardInput", {"decrypt", "-"}, Stream::File, &kCoded, Stream::File,
                   Expected::Plain, "Файл - успешно расшифрован :)!\n"},
        StreamCase{"decryptAPipeToAPipe", {"decrypt", "-c", "-"}, Stream::Pipe, &kCoded, Stream::Pipe,
                   Expected::Plain, "Файл - успешно расшифрован :)!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleProgram, AnEmptyPipeEncryptsToACountCellOfZero) {
    TempDir dir;
    // With -q there is no success line, and the empty input codes to just four zero bytes, a count
    // cell of zero.
    const CliRun run = RunCli(dir, {"-q", "encrypt", "-"}, {.input = Stream::Pipe, .output = Stream::Pipe});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, (Bytes{0, 0, 0, 0}));
}

TEST(ConsoleProgram, TestChecksAPipedCodedFileAndSaysSoOnStandardOutput) {
    TempDir dir;
    const SpawnedRun run = RunCli(dir, {"test", "-"}, {.input = Stream::Pipe, .inputBytes = kCoded});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Text(run.out), "-: OK\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.leftInTemporaryFolder.empty());
}

TEST(ConsoleProgram, SeveralFilesToStandardOutputFollowOneAnotherInOrder) {
    TempDir dir;
    const Bytes first = RandomBytes(3000, 1), second = RandomBytes(2000, 2);
    WriteBytes(dir.File("first"), first);
    WriteBytes(dir.File("second"), second);
    const CliRun encrypt = RunCli(dir, {"encrypt", "-c", "first", "second"});
    EXPECT_EQ(encrypt.status, 0);
    // first's part ends where its coded length ends, a length found by coding it again with
    // CodedFileOf.
    const auto split = encrypt.out.begin() + static_cast<std::ptrdiff_t>(CodedFileOf(first).size());
    ASSERT_GE(encrypt.out.size(), static_cast<std::size_t>(split - encrypt.out.begin()));
    EXPECT_TRUE(IsCodingOf(Bytes(encrypt.out.begin(), split), first));
    EXPECT_TRUE(IsCodingOf(Bytes(split, encrypt.out.end()), second));

    WriteBytes(dir.File("first_coded"), CodedFileOf(first));
    WriteBytes(dir.File("second_coded"), CodedFileOf(second));
    const CliRun decrypt = RunCli(dir, {"decrypt", "-c", "first_coded", "second_coded"}, {.output = Stream::Pipe});
    EXPECT_EQ(decrypt.status, 0);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(decrypt.out == both);
}

// ---- failures in mid-stream ----

const Bytes kCutCoded(kCoded.begin(), kCoded.begin() + commands::coded::CodedLength(1000) + 20);
// kCutCoded stops 20 bytes past the coding of the first 1000 bytes, so the decrypt must give
// exactly those 1000 bytes before it fails reading the cut unit.
const Bytes kPlainBeforeTheCut(kPlain.begin(), kPlain.begin() + 1000);

struct MidStreamCase {
    const char* name;
    std::vector<std::string> args;
    Stream input;
    const Bytes* inputBytes;
    const char* outputPath;  // nothing: a pipe
    bool withoutTemporaryFolder;
    const Bytes* expectedOut;  // nothing: not looked at
    const char* failureLine;
};

class FailureInMidStream : public ::testing::TestWithParam<MidStreamCase> {};

TEST_P(FailureInMidStream, EndsWithTheFramesMessageAndStatusOne) {
    const MidStreamCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir.File("plain"), kPlain);
    // This path in dir is never created; it is passed as TMPDIR when a case asks for no temporary
    // folder.
    const std::string missingFolder = dir.File("no-such-folder");
    const SpawnedRun run = RunCli(dir, c.args,
                                  {.input = c.input,
                                   .inputBytes = c.inputBytes ? *c.inputBytes : Bytes{},
                                   .output = c.outputPath ? Stream::File : Stream::Pipe,
                                   .outputPath = c.outputPath ? c.outputPath : "",
                                   .temporaryFolder = c.withoutTemporaryFolder ? missingFolder : ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.failureLine);
    if (c.expectedOut) {
        EXPECT_TRUE(run.out == *c.expectedOut) << run.out.size() << " bytes";
    }
    EXPECT_TRUE(run.leftInTemporaryFolder.empty());
    // After a failure, nothing but the prepared plain file may be left in dir.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"plain"});
}

// The expected output for the case without a temporary folder: that run must write nothing at all.
const Bytes kNothing;

// /dev/full refuses every write for lack of space, which the program reports as "Disk full".
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureInMidStream,
    ::testing::Values(
        MidStreamCase{"decryptACodedPipeCutInAUnit", {"decrypt", "-"}, Stream::Pipe, &kCutCoded, nullptr, false,
                      &kPlainBeforeTheCut, "morvekcodec-cli: -: Fatal error: Read beyond end of file\n"},
        MidStreamCase{"encryptAFileToAFullDevice", {"encrypt", "-c", "plain"}, Stream::Null, nullptr, "/dev/full",
                      false, nullptr, "morvekcodec-cli: plain: Fatal error: Disk full\n"},
        MidStreamCase{"decryptAPipeToAFullDevice", {"decrypt", "-"}, Stream::Pipe, &kCoded, "/dev/full", false,
                      nullptr, "morvekcodec-cli: -: Fatal error: Disk full\n"},
        MidStreamCase{"encryptAPipeWithNoTemporaryFolder", {"encrypt", "-"}, Stream::Pipe, &kPlain, nullptr, true,
                      &kNothing, "morvekcodec-cli: -: Fatal error: Invalid filename\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- standard output that is the source ----

// Standard output opened on the source as a shell's `1<>FILE` (O_RDWR) or
// `>>FILE` (O_APPEND) would, with standard input on it too where the source
// is `-`.
struct SourceAsOutputCase {
    const char* name;
    std::vector<std::string> args;
    const char* sourceName;
    int outputFlags;
    bool sourceOnStandardInput;
    const char* failureLine;
};

class SourceAsStandardOutput : public ::testing::TestWithParam<SourceAsOutputCase> {};

TEST_P(SourceAsStandardOutput, IsRefusedBeforeAnythingIsWritten) {
    const SourceAsOutputCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir.File("plain"), kPlain);
    WriteBytes(dir.File("coded"), kCoded);
    const std::string source = dir.File(c.sourceName);
    const Bytes before = ReadBytes(source);
    // The output is opened on the source itself, as the shell redirection would, and the input too
    // where the source is "-".
    const int output = ::open(source.c_str(), c.outputFlags | O_CLOEXEC);
    const int input = c.sourceOnStandardInput ? ::open(source.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    ASSERT_GE(output, 0);
    // The child works on dup2'd copies, so the test closes its own descriptors only after the run.
    const CliRun run = RunCli(dir, c.args, {.inputDescriptor = input, .outputDescriptor = output});
    ::close(output);
    if (input >= 0) ::close(input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.failureLine);
    EXPECT_TRUE(ReadBytes(source) == before) << "the source was written";
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"coded", "plain"}));
}

constexpr const char* kPlainIsTheOutput = "morvekcodec-cli: plain: Fatal error: Source and output are the same file\n";
constexpr const char* kCodedIsTheOutput = "morvekcodec-cli: coded: Fatal error: Source and output are the same file\n";
constexpr const char* kInputIsTheOutput = "morvekcodec-cli: -: Fatal error: Source and output are the same file\n";

INSTANTIATE_TEST_SUITE_P(
    Redirections, SourceAsStandardOutput,
    ::testing::Values(
        SourceAsOutputCase{"encryptOpenForReadingAndWriting", {"encrypt", "-c", "plain"}, "plain", O_RDWR, false,
                           kPlainIsTheOutput},
        SourceAsOutputCase{"encryptAppended", {"encrypt", "-c", "plain"}, "plain", O_WRONLY | O_APPEND, false,
                           kPlainIsTheOutput},
        SourceAsOutputCase{"decryptOpenForReadingAndWriting", {"decrypt", "-c", "coded"}, "coded", O_RDWR, false,
                           kCodedIsTheOutput},
        SourceAsOutputCase{"decryptAppended", {"decrypt", "-c", "coded"}, "coded", O_WRONLY | O_APPEND, false,
                           kCodedIsTheOutput},
        SourceAsOutputCase{"encryptStandardInput", {"encrypt", "-"}, "plain", O_RDWR, true, kInputIsTheOutput},
        SourceAsOutputCase{"decryptStandardInput", {"decrypt", "-"}, "coded", O_WRONLY | O_APPEND, true,
                           kInputIsTheOutput}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a regular file as standard input ----

// As in `{ morvekcodec-cli -c decrypt -; cat; } < file`: what reads on from
// the descriptor finds it where reading the source through leaves it.
TEST(ConsoleProgram, ARegularStandardInputIsLeftAtTheEndOfWhatWasRead) {
    // Both commands read the coded bytes; encrypt takes them as plain data, which is enough for
    // checking where the descriptor is left.
    for (const char* command : {"decrypt", "encrypt"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        WriteBytes(dir.File("coded"), kCoded);
        const int input = ::open(dir.File("coded").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        const CliRun run = RunCli(dir, {"-q", command, "-"}, {.inputDescriptor = input});
        EXPECT_EQ(run.status, 0) << run.err;
        // The test's descriptor shares its file offset with the child's duplicate, so after the
        // run that offset must be at the end, kCoded.size().
        EXPECT_EQ(::lseek(input, 0, SEEK_CUR), static_cast<off_t>(kCoded.size()));
        ::close(input);
    }
}

// ---- an output made through a dangling link ----

TEST(ConsoleProgram, ADanglingLinkInTheOutputsPlaceLeadsToTheNewOutput) {
    TempDir dir;
    fs::create_directory(dir.File("elsewhere"));
    WriteBytes(dir.File("plain"), kPlain);
    // The relative target resolves from the link's folder, dir.
    fs::create_symlink("elsewhere/target", dir.File("plain_coded"));
    const CliRun encrypt = RunCli(dir, {"-q", "encrypt", "plain"});
    EXPECT_EQ(encrypt.status, 0) << encrypt.err;
    // The link is still a link, so the program wrote through it instead of replacing it.
    EXPECT_TRUE(fs::is_symlink(dir.File("plain_coded")));
    EXPECT_TRUE(IsCodingOf(ReadBytes(dir.File("elsewhere/target")), kPlain));
}

// ---- the temporary copy of a piped source ----

// The descriptor of `pid` open on a file in `folder`, as /proc shows it;
// empty when there is none.
std::string DescriptorInFolder(pid_t pid, const std::string& folder, std::string& target) {
    // Each entry under /proc/PID/fd is a symbolic link to what that descriptor is open on; a
    // failed listing or read leaves error set, and that entry is skipped.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        const std::string link = fs::read_symlink(entry.path(), error).string();
        // The folder + "/" prefix keeps a sibling folder whose name merely starts the same from
        // matching.
        if (!error && link.rfind(folder + "/", 0) == 0) {
            target = link;
            return entry.path().string();
        }
    }
    return "";
}

TEST(ConsoleProgram, ThePipedSourceIsCopiedToANamelessFileOnlyItsOwnerMayOpen) {
    TempDir dir;
    CliProcess process(dir, {"encrypt", "-"}, {.input = Stream::Pipe, .fedByTest = true, .output = Stream::Pipe});
    // Only 1000 bytes are sent and the input stays open, so the program is still copying while the
    // test looks.
    process.Feed(Bytes(kPlain.begin(), kPlain.begin() + 1000), false);

    std::string descriptor, target;
    // The loop polls up to 1000 times, 10 ms apart, so it gives the copy about 10 seconds to
    // appear.
    for (int wait = 0; wait < 1000 && descriptor.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        descriptor = DescriptorInFolder(process.Pid(), process.TemporaryFolder(), target);
    }
    ASSERT_FALSE(descriptor.empty()) << "no copy seen in " << process.TemporaryFolder();
    // On Linux, /proc adds " (deleted)" to the target of a file that was unlinked while open, so
    // the copy has no name left.
    EXPECT_TRUE(target.ends_with(" (deleted)")) << target;
    EXPECT_TRUE(Names(process.TemporaryFolder()).empty());
    struct stat copy;
    // stat through the /proc link follows it to the open file itself, even though the file has no
    // name.
    ASSERT_EQ(::stat(descriptor.c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISREG(copy.st_mode));

    ::kill(process.Pid(), SIGKILL);
    const SpawnedRun run = process.Finish();
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_TRUE(run.leftInTemporaryFolder.empty());
}

// ---- a terminal on standard output ----

// A pseudo-terminal: the program writes to its terminal side, the test reads
// the other side.
class PseudoTerminal {
public:
    PseudoTerminal() {
        // The controller is granted and unlocked before the terminal side is opened by its name.
        // O_NOCTTY keeps it from becoming the test's controlling terminal.
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) return;
        // The controller is made non-blocking so that Shown returns once nothing more is waiting,
        // instead of blocking on the read.
        terminal_ = ::open(::ptsname(controller_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        for (int descriptor : {terminal_, controller_})
            if (descriptor >= 0) ::close(descriptor);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Terminal() const { return terminal_; }

    // What reached the terminal so far.
    std::string Shown() const {
        std::string shown;
        char buffer[4096];
        // The loop stops when read finds nothing more buffered and returns -1, so only what has
        // arrived so far is collected.
        for (ssize_t got; (got = ::read(controller_, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
        return shown;
    }

private:
    int controller_ = -1;
    int terminal_ = -1;
};

struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    Stream input;
    const Bytes* inputBytes;
    const char* refusal;
};

class TerminalOnStandardOutput : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalOnStandardOutput, GetsNoCodedOrDecodedData) {
    const TerminalCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir.File("plain"), kPlain);
    PseudoTerminal terminal;
    ASSERT_GE(terminal.Terminal(), 0) << "no pseudo-terminal";
    const CliRun run = RunCli(dir, c.args,
                              {.input = c.input,
                               .inputBytes = c.inputBytes ? *c.inputBytes : Bytes{},
                               .outputDescriptor = terminal.Terminal()});
    EXPECT_EQ(run.status, 1);
    // A refusal is followed by the hint line, and both go to standard error.
    EXPECT_EQ(run.err, std::string("morvekcodec-cli: ") + c.refusal + "\n" + kTryHelp);
    // Nothing may reach the terminal: the program refuses before writing any data.
    EXPECT_EQ(terminal.Shown(), "");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"plain"});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TerminalOnStandardOutput,
    ::testing::Values(TerminalCase{"encryptAFile", {"encrypt", "-c", "plain"}, Stream::Null, nullptr,
                                   "coded data not written to a terminal"},
                      TerminalCase{"decryptARegularStandardInput", {"decrypt", "-"}, Stream::File, &kCoded,
                                   "decoded data not written to a terminal"},
                      TerminalCase{"encryptAPipe", {"encrypt", "-"}, Stream::Pipe, &kPlain,
                                   "coded data not written to a terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleProgram, ATerminalOnStandardOutputStillShowsTheSuccessLinesOfFileOutput) {
    TempDir dir;
    WriteBytes(dir.File("plain"), {1, 2});
    PseudoTerminal terminal;
    ASSERT_GE(terminal.Terminal(), 0) << "no pseudo-terminal";
    const CliRun run = RunCli(dir, {"encrypt", "plain"}, {.outputDescriptor = terminal.Terminal()});
    EXPECT_EQ(run.status, 0);
    // The data went to plain_coded, so the success line comes on standard output; the terminal's
    // default output processing turns "\n" into "\r\n".
    EXPECT_EQ(terminal.Shown(), "Файл plain успешно зашифрован :)!\r\n");
    EXPECT_TRUE(IsCodingOf(ReadBytes(dir.File("plain_coded")), {1, 2}));
}

}  // namespace
