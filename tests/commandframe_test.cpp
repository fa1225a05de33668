#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/CommandFrame.h"
#include "platform/rtl/Random.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

constexpr uid_t kUnprivileged = 65534;
constexpr int kPreparationFailed = 125;
constexpr int kChildFailed = 126;

// ---- files and their state ----

struct FileSnapshot {
    bool exists = false;
    fs::file_type type = fs::file_type::none;
    std::uintmax_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    Bytes content;  // small regular files only

    bool operator==(const FileSnapshot&) const = default;
};

FileSnapshot Snapshot(const std::string& path) {
    FileSnapshot snapshot;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return snapshot;
    snapshot.exists = true;
    snapshot.type = fs::symlink_status(path).type();
    snapshot.size = static_cast<std::uintmax_t>(info.st_size);
    snapshot.modifiedNanoseconds = info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec;
    std::error_code error;
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) <= (1u << 20)) snapshot.content = ReadBytes(path);
    return snapshot;
}

void PrintTo(const FileSnapshot& s, std::ostream* out) {
    *out << (s.exists ? "exists" : "absent") << ", " << s.size << " bytes, modified " << s.modifiedNanoseconds;
}

unsigned Permissions(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// How many of this process's descriptors are open on any of `paths`.
std::size_t DescriptorsOpenOn(const std::vector<std::string>& paths) {
    std::vector<fs::path> targets;
    std::error_code error;
    for (const std::string& path : paths) {
        const fs::path target = fs::weakly_canonical(path, error);
        targets.push_back(error ? fs::path(path) : target);
    }
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error) count += std::count(targets.begin(), targets.end(), target);
    }
    return count;
}

// ---- running the frame in a child process ----

struct FrameOutcome {
    std::vector<ShownText> shown;
    std::size_t descriptorsOpenWhenShown = 0;
};

using Preparation = bool (*)();

std::string Serialize(const FrameOutcome& outcome) {
    std::string report = std::to_string(outcome.descriptorsOpenWhenShown) + "\n";
    for (const ShownText& shown : outcome.shown)
        report += (shown.kind == commands::MessageKind::Error ? "E" : "I") + shown.text + "\n";
    return report;
}

FrameOutcome Deserialize(const std::string& report) {
    FrameOutcome outcome;
    std::istringstream lines(report);
    std::string line;
    if (std::getline(lines, line)) outcome.descriptorsOpenWhenShown = std::stoul(line);
    while (std::getline(lines, line))
        outcome.shown.push_back(
            {line.substr(1), line[0] == 'E' ? commands::MessageKind::Error : commands::MessageKind::Information});
    return outcome;
}

// Notes, whenever a text is shown, how many descriptors are still open on
// the command's files: both must be closed before the user is told.
class WatchingWindow : public ScriptedWindow {
public:
    explicit WatchingWindow(std::vector<std::string> files) : files_(std::move(files)) {}

    void ShowText(const std::string& text, commands::MessageKind kind) override {
        ScriptedWindow::ShowText(text, kind);
        openWhenShown += DescriptorsOpenOn(files_);
    }

    std::size_t openWhenShown = 0;

private:
    std::vector<std::string> files_;
};

FrameOutcome RunFrame(const commands::Command& command, const std::string& path) {
    WatchingWindow window({path, path + command.outputSuffix});
    window.WillChoose(path);
    commands::RunCommand(command, window);
    return {window.shown, window.openWhenShown};
}

// Runs the command on `path` in a forked child that first applies
// `prepare` (dropping privileges, limiting descriptors, ...), so that
// nothing of that reaches this process; the outcome comes back by a pipe.
FrameOutcome RunFrameInChild(const commands::Command& command, const std::string& path, Preparation prepare) {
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
            if (prepare && !prepare()) ::_exit(kPreparationFailed);
            const std::string report = Serialize(RunFrame(command, path));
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
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child failed (status " << status << "); an exit of " << kPreparationFailed
        << " means it could not prepare, " << kChildFailed << " that the command raised or could not report";
    return Deserialize(report);
}

bool AsUnprivilegedUser() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0 &&
           ::geteuid() == kUnprivileged;
}

// Leaves room for exactly one more descriptor: the source opens, the output
// cannot. A rehearsal on a missing file comes first: a checking build makes
// its first check of each virtual call through a pipe, which it could not
// open once the descriptors run out.
bool WithOneFreeDescriptor() {
    RunFrame(commands::EncryptCommand(), "");
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0) return false;
    ::close(lowestFree);
    const rlimit limit{static_cast<rlim_t>(lowestFree + 1), static_cast<rlim_t>(lowestFree + 1)};
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool WithOpenUmask() {
    ::umask(0);
    return true;
}

// ---- a scratch folder that an unprivileged user can enter ----

class Scene {
public:
    Scene() { fs::permissions(dir_.Path(), fs::perms(0755)); }
    ~Scene() {
        for (const pid_t process : busy_) {
            ::kill(process, SIGKILL);
            ::waitpid(process, nullptr, 0);
        }
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::string Path(const std::string& name) const { return dir_.File(name); }

    std::string Folder(const std::string& name, unsigned mode, uid_t owner = ::geteuid()) {
        const std::string path = Path(name);
        fs::create_directory(path);
        Own(path, mode, owner);
        return path;
    }

    std::string File(const std::string& name, const Bytes& content, unsigned mode = 0644,
                     uid_t owner = ::geteuid()) {
        const std::string path = Path(name);
        WriteBytes(path, content);
        Own(path, mode, owner);
        return path;
    }

    // A file of `bytes` bytes that takes no room on disk.
    std::string SparseFile(const std::string& name, std::uintmax_t bytes) {
        const std::string path = File(name, {});
        fs::resize_file(path, bytes);
        return path;
    }

    // Makes `path` a running program, which no one may write to meanwhile.
    void RunProgramAt(const std::string& path) {
        fs::copy_file("/bin/sleep", path);
        Own(path, 0755, ::geteuid());
        const char* argv[] = {path.c_str(), "60", nullptr};
        pid_t process = 0;
        if (::posix_spawn(&process, path.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            throw std::runtime_error("cannot run " + path);
        busy_.push_back(process);
    }

private:
    static void Own(const std::string& path, unsigned mode, uid_t owner) {
        if ((owner != ::geteuid() && ::chown(path.c_str(), owner, owner) != 0) || ::chmod(path.c_str(), mode) != 0)
            throw std::runtime_error("cannot set the owner and mode of " + path);
    }

    TempDir dir_;
    std::vector<pid_t> busy_;
};

const Bytes kSomeBytes = {'M', 'o', 'r', 'v', 'e', 'k', 0, 255};

// A coded file of `source`, written by the encrypt command.
std::string CodedFile(Scene& scene, const std::string& name, const Bytes& source, unsigned mode = 0644,
                      uid_t owner = ::geteuid()) {
    const std::string plain = scene.File(name + ".plain", source);
    const FrameOutcome outcome = RunFrame(commands::EncryptCommand(), plain);
    EXPECT_EQ(outcome.shown.size(), 1u);
    return scene.File(name, ReadBytes(plain + "_coded"), mode, owner);
}

// ---- every failure the frame can meet here ----

enum class OutputLeft { Nothing, Untouched, Empty };

struct FailureCase {
    const char* name;
    const commands::Command& (*command)();
    std::string (*setUp)(Scene&);  // returns the source path
    Preparation prepare;
    const char* message;
    OutputLeft output;
};


class FrameFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FrameFailure, ShowsTheMessageClosesBothFilesAndLeavesTheDiskAsStated) {
    Scene scene;
    const commands::Command& command = GetParam().command();
    const std::string source = GetParam().setUp(scene);
    const std::string output = source + command.outputSuffix;
    const FileSnapshot sourceBefore = Snapshot(source);
    const FileSnapshot outputBefore = Snapshot(output);

    const FrameOutcome outcome = RunFrameInChild(command, source, GetParam().prepare);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, std::string("Fatal error: ") + GetParam().message);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Error);
    EXPECT_EQ(outcome.descriptorsOpenWhenShown, 0u);
    EXPECT_EQ(Snapshot(source), sourceBefore);
    switch (GetParam().output) {
    case OutputLeft::Nothing:
        EXPECT_FALSE(Snapshot(output).exists);
        break;
    case OutputLeft::Untouched:
        EXPECT_TRUE(outputBefore.exists);
        EXPECT_EQ(Snapshot(output), outputBefore);
        break;
    case OutputLeft::Empty:
        EXPECT_TRUE(fs::is_regular_file(output));
        EXPECT_EQ(fs::file_size(output), 0u);
        break;
    }
}

const FailureCase kFailures[] = {
    {"missingSource", commands::EncryptCommand, [](Scene& s) { return s.Path("absent"); }, nullptr,
     "File not found", OutputLeft::Nothing},
    {"missingCodedSource", commands::DecryptCommand, [](Scene& s) { return s.Path("absent"); }, nullptr,
     "File not found", OutputLeft::Nothing},
    {"sourceInMissingFolder", commands::EncryptCommand, [](Scene& s) { return s.Path("absent/source"); }, nullptr,
     "Invalid filename", OutputLeft::Nothing},
    {"outputNameTooLong", commands::EncryptCommand,
     [](Scene& s) { return s.File(std::string(NAME_MAX - 5, 'n'), kSomeBytes); }, nullptr, "Invalid filename",
     OutputLeft::Nothing},
    {"sourceIsAFolder", commands::DecryptCommand, [](Scene& s) { return s.Folder("folder", 0755); }, nullptr,
     "File access denied", OutputLeft::Nothing},
    {"outputIsAFolder", commands::EncryptCommand,
     [](Scene& s) {
         s.Folder("source_coded", 0755);
         return s.File("source", kSomeBytes);
     },
     nullptr, "File access denied", OutputLeft::Untouched},
    {"outputBusyElsewhere", commands::EncryptCommand,
     [](Scene& s) {
         s.RunProgramAt(s.Path("source_coded"));
         return s.File("source", kSomeBytes);
     },
     nullptr, "I/O error 32", OutputLeft::Untouched},
    {"tooManyOpenFiles", commands::EncryptCommand, [](Scene& s) { return s.File("source", kSomeBytes); },
     WithOneFreeDescriptor, "Too many open files", OutputLeft::Nothing},
    {"outputFolderNotWritable", commands::EncryptCommand,
     [](Scene& s) {
         s.Folder("locked", 0755);
         return s.File("locked/source", kSomeBytes);
     },
     AsUnprivilegedUser, "File access denied", OutputLeft::Nothing},
    {"readOnlyExistingOutput", commands::DecryptCommand,
     [](Scene& s) {
         s.Folder("own", 0755, kUnprivileged);
         s.File("own/source_decoded", {1, 2, 3}, 0444, kUnprivileged);
         return CodedFile(s, "own/source", kSomeBytes, 0644, kUnprivileged);
     },
     AsUnprivilegedUser, "File access denied", OutputLeft::Untouched},
    {"unreadableSource", commands::EncryptCommand,
     [](Scene& s) {
         s.Folder("own", 0755, kUnprivileged);
         return s.File("own/source", kSomeBytes, 0200, kUnprivileged);
     },
     AsUnprivilegedUser, "File access denied", OutputLeft::Nothing},
    {"outputIsASymbolicLinkToTheSource", commands::EncryptCommand,
     [](Scene& s) {
         fs::create_symlink("source", s.Path("source_coded"));
         return s.File("source", kSomeBytes);
     },
     nullptr, "Source and output are the same file", OutputLeft::Untouched},
    {"outputIsAHardLinkToTheSource", commands::EncryptCommand,
     [](Scene& s) {
         const std::string source = s.File("source", kSomeBytes);
         fs::create_hard_link(source, s.Path("source_coded"));
         return source;
     },
     nullptr, "Source and output are the same file", OutputLeft::Untouched},
    {"decodedIsAHardLinkToTheSource", commands::DecryptCommand,
     [](Scene& s) {
         const std::string source = CodedFile(s, "source", kSomeBytes);
         fs::create_hard_link(source, s.Path("source_decoded"));
         return source;
     },
     nullptr, "Source and output are the same file", OutputLeft::Untouched},
    {"countCellOverflows", commands::EncryptCommand,
     [](Scene& s) { return s.SparseFile("huge", 357'913'942); }, nullptr, "File too large", OutputLeft::Empty},
    {"sizeBeyondThirtyTwoBits", commands::EncryptCommand,
     [](Scene& s) { return s.SparseFile("huge", (std::uintmax_t{1} << 32) + 5); }, nullptr, "File too large",
     OutputLeft::Empty},
};

INSTANTIATE_TEST_SUITE_P(Rows, FrameFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the frame on its good paths ----

struct CancelCase {
    const char* name;
    const commands::Command& (*command)();
    bool reseeds;
};


class Cancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(Cancel, ShowsNothingTouchesNothingAndOnlyEncryptReseeds) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes);
    // The time of day in milliseconds never reaches this.
    constexpr std::uint64_t kPlanted = UINT64_MAX;
    rtl::GlobalRandom().Seed(kPlanted);
    ScriptedWindow window;
    window.WillChoose(std::nullopt);

    commands::RunCommand(GetParam().command(), window);

    EXPECT_EQ(window.titles, std::vector<std::string>{"Выберите файл"});
    EXPECT_TRUE(window.shown.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(scene.Path("")), fs::directory_iterator()), 1);
    EXPECT_EQ(rtl::GlobalRandom().SeedValue() != kPlanted, GetParam().reseeds);
}

INSTANTIATE_TEST_SUITE_P(Commands, Cancel,
                         ::testing::Values(CancelCase{"encrypt", commands::EncryptCommand, true},
                                           CancelCase{"decrypt", commands::DecryptCommand, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandFrame, OutputPathsAppendTheSuffixToTheWholeName) {
    Scene scene;
    const Bytes text = RandomBytes(777, 4);
    const std::string report = scene.File("report.txt", text);
    ScriptedWindow window;
    window.WillChoose(report);
    window.WillChoose(report + "_coded");
    commands::RunCommand(commands::EncryptCommand(), window);
    commands::RunCommand(commands::DecryptCommand(), window);

    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[0].text, "Файл " + report + " успешно зашифрован :)!");
    EXPECT_EQ(window.shown[1].text, "Файл " + report + "_coded успешно расшифрован :)!");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scene.Path(""))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"report.txt", "report.txt_coded", "report.txt_coded_decoded"}));
    EXPECT_EQ(ReadBytes(report + "_coded_decoded"), text);
}

TEST(CommandFrame, AnExistingOutputIsOverwritten) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes);
    scene.File("source_coded", RandomBytes(100'000, 8));
    scene.File("source_coded_decoded", RandomBytes(100'000, 9));
    ScriptedWindow window;
    window.WillChoose(source);
    window.WillChoose(source + "_coded");
    commands::RunCommand(commands::EncryptCommand(), window);
    commands::RunCommand(commands::DecryptCommand(), window);

    EXPECT_EQ(fs::file_size(source + "_coded"), 4 + 48 * kSomeBytes.size());
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
}

TEST(CommandFrame, AFailureDoesNotAffectTheNextCommand) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes);
    Bytes unfinished = ReadBytes(CodedFile(scene, "coded", kSomeBytes));
    unfinished.resize(unfinished.size() - 4);
    const std::string broken = scene.File("broken", unfinished);
    ScriptedWindow window;
    for (const std::string& path : {scene.Path("absent"), source, broken, source + "_coded"}) window.WillChoose(path);
    for (const auto* command : {&commands::EncryptCommand(), &commands::EncryptCommand(),
                                &commands::DecryptCommand(), &commands::DecryptCommand()})
        commands::RunCommand(*command, window);

    ASSERT_EQ(window.shown.size(), 4u);
    EXPECT_EQ(window.shown[0].text, "Fatal error: File not found");
    EXPECT_EQ(window.shown[1].text, "Файл " + source + " успешно зашифрован :)!");
    EXPECT_EQ(window.shown[2].text, "Fatal error: Read beyond end of file");
    EXPECT_EQ(window.shown[3].text, "Файл " + source + "_coded успешно расшифрован :)!");
    EXPECT_EQ(ReadBytes(broken + "_decoded"), Bytes(kSomeBytes.begin(), kSomeBytes.end() - 1));
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
    EXPECT_EQ(DescriptorsOpenOn({source, broken, source + "_coded", broken + "_decoded"}), 0u);
}

TEST(CommandFrame, AReadOnlySourceIsEncryptedAndDecryptedByAnUnprivilegedUser) {
    Scene scene;
    scene.Folder("own", 0755, kUnprivileged);
    const std::string source = scene.File("own/source", kSomeBytes, 0444, kUnprivileged);

    const FrameOutcome encrypted = RunFrameInChild(commands::EncryptCommand(), source, AsUnprivilegedUser);
    ASSERT_EQ(encrypted.shown.size(), 1u);
    EXPECT_EQ(encrypted.shown[0].text, "Файл " + source + " успешно зашифрован :)!");
    ASSERT_EQ(::chmod((source + "_coded").c_str(), 0444), 0);
    const FrameOutcome decrypted = RunFrameInChild(commands::DecryptCommand(), source + "_coded", AsUnprivilegedUser);
    ASSERT_EQ(decrypted.shown.size(), 1u);
    EXPECT_EQ(decrypted.shown[0].text, "Файл " + source + "_coded успешно расшифрован :)!");
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
}

struct ModeCase {
    unsigned source;
    unsigned newOutput;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << std::oct << c.source; }

class NewOutputMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(NewOutputMode, HasNoMorePermissionBitsThanTheSourceEvenWithAnOpenUmask) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes, GetParam().source);
    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithOpenUmask);
    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Information);
    EXPECT_EQ(Permissions(source + "_coded"), GetParam().newOutput);
}

INSTANTIATE_TEST_SUITE_P(Modes, NewOutputMode,
                         ::testing::Values(ModeCase{0600, 0600}, ModeCase{0400, 0400}, ModeCase{0640, 0640},
                                           ModeCase{0755, 0644}, ModeCase{0666, 0666}));

TEST(CommandFrame, AnExistingOutputKeepsItsOwnMode) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes, 0600);
    const std::string output = scene.File("source_coded", {1, 2, 3}, 0664);
    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithOpenUmask);
    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Information);
    EXPECT_EQ(Permissions(output), 0664u);
    EXPECT_EQ(fs::file_size(output), 4 + 48 * kSomeBytes.size());
}

TEST(CommandFrame, AnOutputCreatedThroughADanglingLinkGetsNoMorePermissionBitsEither) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes, 0600);
    fs::create_symlink("target", scene.Path("source_coded"));
    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithOpenUmask);
    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Information);
    EXPECT_EQ(Permissions(scene.Path("target")), 0600u);
    EXPECT_EQ(fs::file_size(scene.Path("target")), 4 + 48 * kSomeBytes.size());
}

// A window whose first dispatch of events starts an encrypt, as a click
// during a decrypt would.
class ClickingWindow : public ScriptedWindow {
public:
    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        if (clicked_) return;
        clicked_ = true;
        commands::RunCommand(commands::EncryptCommand(), *this);
    }

private:
    bool clicked_ = false;
};

TEST(CommandFrame, ACommandStartedDuringADecryptRunsWholeAndLeavesTheOuterOneItsPath) {
    Scene scene;
    const Bytes outerSource = RandomBytes(3000, 12);
    const std::string outer = CodedFile(scene, "outer", outerSource);
    const std::string inner = scene.File("inner", kSomeBytes);
    ClickingWindow window;
    window.WillChoose(outer);
    window.WillChoose(inner);
    commands::RunCommand(commands::DecryptCommand(), window);

    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[0].text, "Файл " + inner + " успешно зашифрован :)!");
    EXPECT_EQ(window.shown[1].text, "Файл " + outer + " успешно расшифрован :)!");
    EXPECT_EQ(ReadBytes(outer + "_decoded"), outerSource);
    EXPECT_EQ(fs::file_size(inner + "_coded"), 4 + 48 * kSomeBytes.size());
}

// ---- a disk that fills up ----

// A small tmpfs of its own, mounted in a mount namespace of this process
// alone, so that it disappears with the process whatever happens.
class FullDisk : public ::testing::Test {
protected:
    static constexpr std::size_t kDiskBytes = 1 << 20;

    void SetUp() override {
        if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        disk_ = dir_.File("disk");
        fs::create_directory(disk_);
        const std::string options = "size=" + std::to_string(kDiskBytes);
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        mounted_ = true;
    }

    void TearDown() override {
        if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    }

    std::string OnDisk(const std::string& name) const { return disk_ + "/" + name; }

    // Fills the disk, then frees `bytes` of it again.
    void FillLeaving(std::size_t bytes) {
        const std::string filler = OnDisk("filler");
        const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        const Bytes block(1 << 16, 0xAA);
        std::size_t stored = 0;
        for (ssize_t put; (put = ::write(descriptor, block.data(), block.size())) > 0;)
            stored += static_cast<std::size_t>(put);
        ::close(descriptor);
        ASSERT_GT(stored, bytes);
        fs::resize_file(filler, stored - bytes);
    }

    TempDir dir_;
    std::string disk_;
    bool mounted_ = false;
};

// `coded` is a proper start of a coding of `source`: the count cell, then
// whole cells only, each digit in its place and each noise cell in 0..8.
void ExpectStartOfCoding(const Bytes& coded, const Bytes& source) {
    ASSERT_GE(coded.size(), 4u);
    ASSERT_LT(coded.size(), 4 + 48 * source.size());
    EXPECT_TRUE(IsCodingPrefix(coded, source));
}

// `decoded` is a proper, non-empty start of `source`.
void ExpectStartOf(const Bytes& decoded, const Bytes& source) {
    ASSERT_GT(decoded.size(), 0u);
    ASSERT_LT(decoded.size(), source.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), source.begin()));
}

TEST_F(FullDisk, EncryptKeepsTheCountCellAndTheWholeCellsStoredBeforeIt) {
    const Bytes sourceBytes = RandomBytes(64 * 1024, 13);
    const std::string source = OnDisk("source");
    WriteBytes(source, sourceBytes);

    const FrameOutcome outcome = RunFrame(commands::EncryptCommand(), source);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: Disk full");
    EXPECT_EQ(outcome.descriptorsOpenWhenShown, 0u);
    const Bytes coded = ReadBytes(source + "_coded");
    EXPECT_GT(coded.size(), 4u);
    ExpectStartOfCoding(coded, sourceBytes);
}

TEST_F(FullDisk, DecryptKeepsEveryByteStoredBeforeIt) {
    const Bytes sourceBytes = RandomBytes(16 * 1024, 14);
    const std::string source = OnDisk("source");
    WriteBytes(source, sourceBytes);
    ASSERT_EQ(RunFrame(commands::EncryptCommand(), source).shown.at(0).kind, commands::MessageKind::Information);
    FillLeaving(8 * 1024);

    const FrameOutcome outcome = RunFrame(commands::DecryptCommand(), source + "_coded");

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: Disk full");
    EXPECT_EQ(outcome.descriptorsOpenWhenShown, 0u);
    ExpectStartOf(ReadBytes(source + "_coded_decoded"), sourceBytes);
}

// ---- a write that the system refuses ----

// Files may not grow past this size, which is not a whole number of cells;
// a write beyond it is refused (EFBIG) instead of raising a signal.
constexpr rlim_t kFileSizeLimit = 4098;

bool WithFileSizeLimit() {
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(RefusedWrite, EncryptShowsTheSystemCodeAndKeepsTheWholeCellsBeforeIt) {
    Scene scene;
    const Bytes sourceBytes = RandomBytes(1000, 15);
    const std::string source = scene.File("source", sourceBytes);

    const FrameOutcome outcome = RunFrameInChild(commands::EncryptCommand(), source, WithFileSizeLimit);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: I/O error 223");
    EXPECT_EQ(outcome.descriptorsOpenWhenShown, 0u);
    const Bytes coded = ReadBytes(source + "_coded");
    EXPECT_EQ(coded.size(), kFileSizeLimit / 4 * 4);
    ExpectStartOfCoding(coded, sourceBytes);
}

TEST(RefusedWrite, DecryptShowsTheSystemCodeAndKeepsEveryByteBeforeIt) {
    Scene scene;
    const Bytes sourceBytes = RandomBytes(5000, 16);
    const std::string coded = CodedFile(scene, "coded", sourceBytes);

    const FrameOutcome outcome = RunFrameInChild(commands::DecryptCommand(), coded, WithFileSizeLimit);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: I/O error 223");
    EXPECT_EQ(outcome.descriptorsOpenWhenShown, 0u);
    const Bytes decoded = ReadBytes(coded + "_decoded");
    EXPECT_EQ(decoded.size(), kFileSizeLimit);
    ExpectStartOf(decoded, sourceBytes);
}

}  // namespace
