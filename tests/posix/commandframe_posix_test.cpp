// The command frame where only POSIX can take it: other users, permission
// bits, descriptor and file-size limits, a running program, symbolic links.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FrameScene.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kUnprivileged = 65534;
constexpr int kPreparationFailed = 125;
constexpr int kChildFailed = 126;

// Gives `path` the `mode` and the `owner`; returns it.
std::string Own(const std::string& path, unsigned mode, uid_t owner = ::geteuid()) {
    // chown runs only when another owner is asked for, so tests that keep the current owner need
    // no right to change it, and the same id serves as both owner and group. Any failure throws,
    // so a scene whose files lack the intended owner or mode stops before the command runs.
    if ((owner != ::geteuid() && ::chown(path.c_str(), owner, owner) != 0) || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot set the owner and mode of " + path);
    return path;
}

// Keeps only the permission, set-id and sticky bits (07777) and drops the file type, so the result
// compares directly with octal modes such as 0600.
unsigned Permissions(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// ---- running the frame in a child process ----

using Preparation = std::function<bool()>;

std::string Serialize(const FrameOutcome& outcome) {
    std::string report = std::to_string(outcome.filesOpenWhenShown) + "\n";
    for (const ShownText& shown : outcome.shown)
        report += (shown.kind == commands::MessageKind::Error ? "E" : "I") + shown.text + "\n";
    return report;
}

// The first line is parsed with stoul as the open-file count, and each following line's first
// character picks the kind while the rest is the text. An empty report gives a default outcome
// with no messages, so the tests' size assertions fail rather than this parse.
FrameOutcome Deserialize(const std::string& report) {
    FrameOutcome outcome;
    std::istringstream lines(report);
    std::string line;
    if (std::getline(lines, line)) outcome.filesOpenWhenShown = std::stoul(line);
    while (std::getline(lines, line))
        outcome.shown.push_back(
            {line.substr(1), line[0] == 'E' ? commands::MessageKind::Error : commands::MessageKind::Information});
    return outcome;
}

// Runs the command on `path` in a forked child that first applies
// `prepare` (dropping privileges, limiting descriptors, ...), so that
// nothing of that reaches this process; the outcome comes back by a pipe.
FrameOutcome RunFrameInChild(const commands::Command& command, const std::string& path, Preparation prepare) {
    // channel[0] is the read end kept by the parent, and channel[1] is the write end the child
    // reports through.
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The child must never return into the test runner, whatever it meets.
        try {
            ::close(channel[0]);
            // prepare runs only in the forked child, so the rlimits, user switch, umask or signal
            // disposition it sets never reach the test runner. A false return ends the child with
            // kPreparationFailed before any command runs.
            if (prepare && !prepare()) ::_exit(kPreparationFailed);
            // The frame runs after prepare, so the command meets the limits that prepare set.
            const std::string report = Serialize(RunFrame(command, path));
            // write may take fewer bytes than asked, so the loop resumes at the offset reached; a
            // zero or failed write ends the child rather than leaving a silently shortened report.
            // _exit skips atexit handlers and stdio flushing inherited from the test runner.
            for (std::size_t written = 0; written < report.size();) {
                const ssize_t done = ::write(channel[1], report.data() + written, report.size() - written);
                if (done <= 0) ::_exit(kChildFailed);
                written += static_cast<std::size_t>(done);
            }
        } catch (...) {
            ::_exit(kChildFailed);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    // End of file comes only once every write end is closed. The parent closed its copy just
    // above, so the loop ends when the child exits.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The two exit codes are named in the message so a failed preparation can be told apart from a
    // command that threw or could not report.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child failed (status " << status << "); an exit of " << kPreparationFailed
        << " means it could not prepare, " << kChildFailed << " that the command raised or could not report";
    // The report is parsed even after a failed child, so the test also sees whatever arrived.
    return Deserialize(report);
}

// prepare is captured by copy, so the returned FrameRunner stays valid after the caller's
// Preparation is gone; SystemFrameFailures uses it to move a case into a child.
FrameRunner InChild(Preparation prepare) {
    return [prepare](const commands::Command& command, const std::string& path) {
        return RunFrameInChild(command, path, prepare);
    };
}

// Supplementary groups are dropped and setgid comes before setuid, because once the user id
// changes the process may no longer change its groups. Each call needs privilege, so under an
// ordinary user this returns false and the child exits with kPreparationFailed.
bool AsUnprivilegedUser() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0 &&
           ::geteuid() == kUnprivileged;
}

// Leaves `spare` descriptors free: with none the source cannot open, with
// one the source opens and the output cannot. A rehearsal of both commands
// on a missing file comes first: a checking build makes its first check of
// each virtual call through a pipe, which it could not open once the
// descriptors run out.
Preparation WithSpareDescriptors(int spare) {
    return [spare] {
        RunFrame(commands::EncryptCommand(), "");
        RunFrame(commands::DecryptCommand(), "");
        // open returns the lowest free descriptor number, and the new limit admits numbers below
        // lowestFree + spare. For example, with descriptors 0–4 in use, lowestFree is 5; with
        // spare 1 the limit is 6, so only descriptor 5 can still be opened: the source opens and
        // the output does not.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0) return false;
        ::close(lowestFree);
        // The soft and hard limits are both set, so the command cannot raise the soft limit back.
        const rlimit limit{static_cast<rlim_t>(lowestFree + spare), static_cast<rlim_t>(lowestFree + spare)};
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    };
}

// With umask 0, nothing is masked when a file is created, so a new output's mode comes only from
// what the command asks for. This always returns true, since umask cannot fail.
bool WithOpenUmask() {
    ::umask(0);
    return true;
}

// Makes `path` a running program, which no one may write to meanwhile.
void RunProgramAt(Scene& scene, const std::string& path) {
    // The copy is made executable and runs for 60 seconds. While it runs, the system refuses to
    // open its file for writing. The process is handed to the scene with Keep.
    fs::copy_file("/bin/sleep", path);
    Own(path, 0755);
    auto program = std::make_unique<ChildProcess>(path, std::vector<std::string>{"60"}, "", "/dev/null", "/dev/null");
    if (!program->Started()) throw std::runtime_error("cannot run " + path);
    scene.Keep(std::move(program));
}

// A coded file of `source` that belongs to the unprivileged user.
std::string UnprivilegedCodedFile(Scene& scene, const std::string& name, const Bytes& source) {
    return Own(CodedFile(scene, name, source), 0644, kUnprivileged);
}

}  // namespace

namespace testing_support {

// Each entry names the case and gives the command, a setup that builds the scene and returns the
// source path, the expected message and what is left at the output place. Some entries add a
// runner that moves the run into a prepared child.
std::vector<FailureCase> SystemFrameFailures() {
    // NAME_MAX - 5 characters plus the six of "_coded" make the output name NAME_MAX + 1
    // characters long, one past the longest allowed name, while the source name itself fits.
    return {
        {"outputNameTooLong", commands::EncryptCommand,
         [](Scene& s) { return s.File(std::string(NAME_MAX - 5, 'n'), kSomeBytes); }, "Invalid filename",
         OutputLeft::Nothing},
        {"outputBusyElsewhere", commands::EncryptCommand,
         [](Scene& s) {
             // The output name is the source name plus "_coded", so the running program sits
             // exactly where the encrypt would write.
             RunProgramAt(s, s.Path("source_coded"));
             return s.File("source", kSomeBytes);
         },
         "I/O error 32", OutputLeft::Untouched},
        {"tooManyOpenFilesForTheSource", commands::EncryptCommand,
         [](Scene& s) { return s.File("source", kSomeBytes); }, "Too many open files", OutputLeft::Nothing,
         InChild(WithSpareDescriptors(0))},
        {"tooManyOpenFilesForTheOutput", commands::EncryptCommand,
         [](Scene& s) { return s.File("source", kSomeBytes); }, "Too many open files", OutputLeft::Nothing,
         InChild(WithSpareDescriptors(1))},
        {"tooManyOpenFilesForTheCodedSource", commands::DecryptCommand,
         [](Scene& s) { return CodedFile(s, "source", kSomeBytes); }, "Too many open files", OutputLeft::Nothing,
         InChild(WithSpareDescriptors(0))},
        {"tooManyOpenFilesForTheDecodedOutput", commands::DecryptCommand,
         [](Scene& s) { return CodedFile(s, "source", kSomeBytes); }, "Too many open files", OutputLeft::Nothing,
         InChild(WithSpareDescriptors(1))},
        {"outputFolderNotWritable", commands::EncryptCommand,
         [](Scene& s) {
             // The folder is owned by the test's own user with mode 0755, so the unprivileged
             // child can read the source but cannot create an output beside it.
             Own(s.Folder("locked"), 0755);
             return s.File("locked/source", kSomeBytes);
         },
         "File access denied", OutputLeft::Nothing, InChild(AsUnprivilegedUser)},
        {"readOnlyExistingOutput", commands::DecryptCommand,
         [](Scene& s) {
             // The folder belongs to the unprivileged user, so only the existing output's mode
             // 0444 refuses the write. Untouched means the bytes {1, 2, 3} must survive.
             Own(s.Folder("own"), 0755, kUnprivileged);
             Own(s.File("own/source_decoded", {1, 2, 3}), 0444, kUnprivileged);
             return UnprivilegedCodedFile(s, "own/source", kSomeBytes);
         },
         "File access denied", OutputLeft::Untouched, InChild(AsUnprivilegedUser)},
        {"unreadableSource", commands::EncryptCommand,
         [](Scene& s) {
             Own(s.Folder("own"), 0755, kUnprivileged);
             // Mode 0200 lets the owner write but not read, so even the owning child cannot open
             // the source for reading.
             return Own(s.File("own/source", kSomeBytes), 0200, kUnprivileged);
         },
         "File access denied", OutputLeft::Nothing, InChild(AsUnprivilegedUser)},
        {"outputIsASymbolicLinkToTheSource", commands::EncryptCommand,
         [](Scene& s) {
             // The relative target "source" resolves in the link's own folder, so the output name
             // leads back to the source itself.
             fs::create_symlink("source", s.Path("source_coded"));
             return s.File("source", kSomeBytes);
         },
         "Source and output are the same file", OutputLeft::Untouched},
    };
}

}  // namespace testing_support

namespace {

TEST(CommandFrame, AReadOnlySourceIsEncryptedAndDecryptedByAnUnprivilegedUser) {
    Scene scene;
    Own(scene.Folder("own"), 0755, kUnprivileged);
    // The folder and source both belong to the unprivileged user, and the source's mode 0444 lets
    // the child read but not write it.
    const std::string source = Own(scene.File("own/source", kSomeBytes), 0444, kUnprivileged);

    const FrameOutcome encrypted = RunFrameInChild(commands::EncryptCommand(), source, AsUnprivilegedUser);
    ASSERT_EQ(encrypted.shown.size(), 1u);
    EXPECT_EQ(encrypted.shown[0].text, "Файл " + source + " успешно зашифрован :)!");
    // The still-privileged test makes the coded output read-only too, so the decrypt is also
    // checked on a source it may not write.
    ASSERT_EQ(::chmod((source + "_coded").c_str(), 0444), 0);
    const FrameOutcome decrypted = RunFrameInChild(commands::DecryptCommand(), source + "_coded", AsUnprivilegedUser);
    ASSERT_EQ(decrypted.shown.size(), 1u);
    EXPECT_EQ(decrypted.shown[0].text, "Файл " + source + "_coded успешно расшифрован :)!");
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
}

// No new process or thread for the unprivileged user, who has this one.
bool AsUnprivilegedUserWithoutThreads() {
    // RLIMIT_NPROC counts the processes of the user the child has just become, and that user
    // already has this one, so the limit of 1 leaves no room for a new thread. This is why the
    // switch comes first.
    const rlimit oneProcess{1, 1};
    return AsUnprivilegedUser() && ::setrlimit(RLIMIT_NPROC, &oneProcess) == 0;
}

TEST(CommandFrame, ADecryptThatCanStartNoThreadDecodesOnItsOwn) {
    Scene scene;
    Own(scene.Folder("own"), 0755, kUnprivileged);
    // Several of the decrypt's blocks.
    const Bytes plain = RandomBytes(3 << 20, 17);
    const std::string coded = UnprivilegedCodedFile(scene, "own/source", plain);

    const FrameOutcome outcome = RunFrameInChild(commands::DecryptCommand(), coded, AsUnprivilegedUserWithoutThreads);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, commands::SuccessText(commands::DecryptCommand(), coded));
    EXPECT_EQ(ReadBytes(coded + "_decoded"), plain);
}

// source is the mode given to the source, and newOutput is the mode the newly created output is
// expected to get.
struct ModeCase {
    unsigned source;
    unsigned newOutput;
};

// Printing in octal names a failing case by, for example, 755 instead of its decimal value 493.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << std::oct << c.source; }

class NewOutputMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(NewOutputMode, HasNoMorePermissionBitsThanTheSourceEvenWithAnOpenUmask) {
    Scene scene;
    const std::string source = Own(scene.File("source", kSomeBytes), GetParam().source);
    // With umask 0 in the child, any bit missing from the output's mode was left out by the
    // command itself.
    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithOpenUmask);
    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Information);
    EXPECT_EQ(Permissions(source + "_coded"), GetParam().newOutput);
}

// In these cases the output gets the source's mode without the execute bits: 0755 becomes 0644,
// and the other modes have no execute bits to drop.
INSTANTIATE_TEST_SUITE_P(Modes, NewOutputMode,
                         ::testing::Values(ModeCase{0600, 0600}, ModeCase{0400, 0400}, ModeCase{0640, 0640},
                                           ModeCase{0755, 0644}, ModeCase{0666, 0666}));

TEST(CommandFrame, AnExistingOutputKeepsItsOwnMode) {
    Scene scene;
    const std::string source = Own(scene.File("source", kSomeBytes), 0600);
    // The existing output's 0664 differs from the source's 0600, so the check tells a kept mode
    // from a copied one.
    const std::string output = Own(scene.File("source_coded", {1, 2, 3}), 0664);
    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithOpenUmask);
    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Information);
    EXPECT_EQ(Permissions(output), 0664u);
    // The size check proves the output was rewritten, not merely left in place.
    EXPECT_EQ(fs::file_size(output), commands::coded::CodedLength(kSomeBytes.size()));
}

TEST(CommandFrame, AnOutputCreatedThroughADanglingLinkGetsNoMorePermissionBitsEither) {
    Scene scene;
    const std::string source = Own(scene.File("source", kSomeBytes), 0600);
    // The link's target "target" does not exist yet, so the encrypt creates it through the link;
    // the new file is what the checks below examine.
    fs::create_symlink("target", scene.Path("source_coded"));
    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithOpenUmask);
    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Information);
    EXPECT_EQ(Permissions(scene.Path("target")), 0600u);
    EXPECT_EQ(fs::file_size(scene.Path("target")), commands::coded::CodedLength(kSomeBytes.size()));
}

// ---- a write that the system refuses ----

// Files may not grow past this size, which is not a whole number of cells;
// a write beyond it is refused (EFBIG) instead of raising a signal.
constexpr rlim_t kFileSizeLimit = 4098;

bool WithFileSizeLimit() {
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    // SIGXFSZ is ignored first; otherwise a write past the limit would end the child with that
    // signal instead of failing with EFBIG.
    return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(RefusedWrite, EncryptShowsTheSystemCodeAndKeepsTheWholeCellsBeforeIt) {
    Scene scene;
    const Bytes sourceBytes = RandomBytes(1000, 15);
    const std::string source = scene.File("source", sourceBytes);

    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithFileSizeLimit);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: I/O error 223");
    // Zero means the frame had closed both files before it showed the error.
    EXPECT_EQ(outcome.filesOpenWhenShown, 0u);
    const Bytes coded = ReadBytes(source + "_coded");
    // 4098 / 4 * 4 = 4096: the coded output keeps only whole four-byte cells, so the two bytes of
    // the last partial cell are dropped.
    EXPECT_EQ(coded.size(), kFileSizeLimit / 4 * 4);
    EXPECT_TRUE(IsCutShortCoding(coded, sourceBytes));
}

TEST(RefusedWrite, DecryptShowsTheSystemCodeAndKeepsEveryByteBeforeIt) {
    Scene scene;
    const Bytes sourceBytes = RandomBytes(5000, 16);
    const std::string coded = CodedFile(scene, "coded", sourceBytes);

    const FrameOutcome outcome = RunFrameInChild(commands::DecryptCommand(), coded, WithFileSizeLimit);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: I/O error 223");
    EXPECT_EQ(outcome.filesOpenWhenShown, 0u);
    const Bytes decoded = ReadBytes(coded + "_decoded");
    // Decoded bytes form no cells, so every byte up to the limit is kept; 5000 source bytes ensure
    // the output would have grown past 4098.
    EXPECT_EQ(decoded.size(), kFileSizeLimit);
    EXPECT_TRUE(IsCutShortCopy(decoded, sourceBytes));
}

}  // namespace
