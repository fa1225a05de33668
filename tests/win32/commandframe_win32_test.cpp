// The command frame where only Windows can take it: files that another
// program holds without sharing, read-only files, a folder closed to the
// user, names that no Windows file can have; and the sharing that the
// commands' own open files allow.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "commands/CommandFrame.h"
#include "platform/rtl/win32/Utf16.h"
#include "tests/support/ConsoleRuns.h"
#include "tests/support/FrameScene.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"

using namespace testing_support;

namespace {

// Starts the helper program that holds `path`, with `arguments` after it,
// and keeps it in the scene until the scene ends.
void Hold(Scene& scene, const std::string& path, std::vector<std::string> arguments) {
    const std::string said = scene.Path("holder.out");
    arguments.insert(arguments.begin(), path);
    auto holder = std::make_unique<ChildProcess>(HOLD_FILE, arguments, "", said, scene.Path("holder.err"));
    ASSERT_TRUE(holder->Started()) << "cannot start " << HOLD_FILE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadBytes(said).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << HOLD_FILE << " never held " << path;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    scene.Keep(std::move(holder));
}

void HoldWithoutSharing(Scene& scene, const std::string& path) { Hold(scene, path, {}); }

void MakeReadOnly(const std::string& path) {
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

// Skips the test where the system lets this user write to a read-only
// file anyway, as Wine run as root does.
void SkipUnlessReadOnlyHolds(Scene& scene) {
    const std::string probe = scene.File("read-only probe", {});
    MakeReadOnly(probe);
    const HANDLE opened = ::CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(opened);
    GTEST_SKIP() << "this user may write to read-only files here (Wine run as root); the unprivileged run has "
                    "this row";
}

constexpr const char* kUnwritableSource = "MORVEK_UNWRITABLE_SOURCE";

// A source in a folder that this user may not write to, as the environment
// names it; the test skips without one.
std::string UnwritableSource() {
    const char* source = std::getenv(kUnwritableSource);
    if (source && *source) return source;
    [] {
        GTEST_SKIP() << kUnwritableSource << " names no source in a folder closed to this user (the unprivileged "
                        "run names one; on Windows, C:\\Windows\\win.ini serves for a user who is no administrator)";
    }();
    return {};
}

}  // namespace

namespace testing_support {

std::vector<FailureCase> SystemFrameFailures() {
    return {
        {"sourceHeldWithoutSharing", commands::EncryptCommand,
         [](Scene& s) {
             const std::string source = s.File("source", kSomeBytes);
             HoldWithoutSharing(s, source);
             return source;
         },
         "I/O error 32", OutputLeft::Nothing},
        {"outputHeldWithoutSharing", commands::DecryptCommand,
         [](Scene& s) {
             const std::string source = CodedFile(s, "source", kSomeBytes);
             HoldWithoutSharing(s, s.File("source_decoded", {1, 2, 3}));
             return source;
         },
         "I/O error 32", OutputLeft::Untouched},
        {"readOnlyExistingOutput", commands::DecryptCommand,
         [](Scene& s) {
             SkipUnlessReadOnlyHolds(s);
             MakeReadOnly(s.File("source_decoded", {1, 2, 3}));
             return CodedFile(s, "source", kSomeBytes);
         },
         "File access denied", OutputLeft::Untouched},
        {"outputFolderNotWritable", commands::EncryptCommand,
         [](Scene&) { return UnwritableSource(); },
         "File access denied", OutputLeft::Nothing},
        {"nameNotUtf8", commands::EncryptCommand, [](Scene& s) { return s.Path("bad\xff\xfe name"); },
         "I/O error 123", OutputLeft::Nothing},
        {"nameWithAControlCharacter", commands::EncryptCommand,
         [](Scene& s) { return s.Path("line one\nline two"); }, "I/O error 123", OutputLeft::Nothing},
    };
}

std::vector<NameCase> SystemAwkwardNames() { return {}; }

}  // namespace testing_support

namespace {

TEST(CommandFrame, AReadOnlySourceIsEncryptedAndDecrypted) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes);
    MakeReadOnly(source);

    EXPECT_EQ(RunOn(commands::EncryptCommand(), source), commands::SuccessText(commands::EncryptCommand(), source));
    MakeReadOnly(source + "_coded");
    EXPECT_EQ(RunOn(commands::DecryptCommand(), source + "_coded"),
              commands::SuccessText(commands::DecryptCommand(), source + "_coded"));
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
}

// What another program may do with a file that a command holds open.
struct Meanwhile {
    bool readAndWritten = false;
    bool renamed = false;
    bool deleted = false;
};

Meanwhile TryMeanwhile(const std::string& path) {
    Meanwhile tried;
    const HANDLE other = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    tried.readAndWritten = other != INVALID_HANDLE_VALUE;
    if (tried.readAndWritten) ::CloseHandle(other);
    tried.renamed = ::MoveFileW(Wide(path).c_str(), Wide(path + ".moved").c_str());
    tried.deleted = ::DeleteFileW(Wide(path).c_str());
    return tried;
}

// A window that, at the decrypt's first dispatch of events, tries on both
// files what another program might.
class TryingWindow : public ScriptedWindow {
public:
    TryingWindow(std::string source, std::string output) : source_(std::move(source)), output_(std::move(output)) {}

    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        if (dispatches > 1) return;
        onSource = TryMeanwhile(source_);
        onOutput = TryMeanwhile(output_);
    }

    Meanwhile onSource, onOutput;

private:
    const std::string source_;
    const std::string output_;
};

TEST(CommandFrame, OtherProgramsMayReadAndWriteTheOpenFilesButNotRenameOrDeleteThem) {
    Scene scene;
    const Bytes plain = RandomBytes(1000, 3);
    const std::string source = CodedFile(scene, "source", plain);
    TryingWindow window(source, source + "_decoded");
    window.WillChoose(source);
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);

    ASSERT_GE(window.dispatches, 1);
    for (const Meanwhile& tried : {window.onSource, window.onOutput}) {
        EXPECT_TRUE(tried.readAndWritten);
        EXPECT_FALSE(tried.renamed);
        EXPECT_FALSE(tried.deleted);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::DecryptCommand(), source));
    EXPECT_EQ(ReadBytes(source + "_decoded"), plain);
}

// The output is opened for writing only: a program that holds it sharing
// writing but not reading is no obstacle.
TEST(CommandFrame, AnOutputHeldSharingWritingOnlyIsWritten) {
    Scene scene;
    const std::string source = CodedFile(scene, "source", kSomeBytes);
    const std::string output = scene.File("source_decoded", {1, 2, 3});
    std::string shown;
    {
        // The holder shares no reading: it ends before the output is read.
        Scene holding;
        Hold(holding, output, {"share-write"});
        if (HasFatalFailure()) return;
        shown = RunOn(commands::DecryptCommand(), source);
    }
    EXPECT_EQ(shown, commands::SuccessText(commands::DecryptCommand(), source));
    EXPECT_EQ(ReadBytes(output), kSomeBytes);
}

// A name with an unpaired surrogate, as NTFS allows, and a file beside it
// whose name has U+FFFD in its place, which a lossy conversion would pick.
// Where the file system takes no such name (Wine's), the command fails on
// the chosen name; either way it never reaches the other file.
class HalfPairName : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring folder = Wide(scene_.Path(""));
        chosen_ = folder + L"half\xDC00";
        decoy_ = folder + L"half\xFFFD";
        ASSERT_TRUE(CreateWithSomeBytes(decoy_));
        chosenExists_ = CreateWithSomeBytes(chosen_);
    }

    static bool CreateWithSomeBytes(const std::wstring& name) {
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        ::WriteFile(file, kSomeBytes.data(), static_cast<DWORD>(kSomeBytes.size()), &written, nullptr);
        ::CloseHandle(file);
        return true;
    }

    std::string Chosen() const { return rtl::win32::Utf8FromWide(chosen_); }

    void ExpectOnlyTheChosenFileCoded() {
        if (chosenExists_) {
            EXPECT_NE(::GetFileAttributesW((chosen_ + L"_coded").c_str()), INVALID_FILE_ATTRIBUTES);
        }
        EXPECT_EQ(::GetFileAttributesW((decoy_ + L"_coded").c_str()), INVALID_FILE_ATTRIBUTES);
    }

    Scene scene_;
    std::wstring chosen_, decoy_;
    bool chosenExists_ = false;
};

TEST_F(HalfPairName, ReachesTheFileThroughTheFrame) {
    const std::string shown = RunOn(commands::EncryptCommand(), Chosen());
    if (chosenExists_) {
        EXPECT_EQ(shown, commands::SuccessText(commands::EncryptCommand(), Chosen()));
    } else {
        EXPECT_EQ(shown.rfind("Fatal error: ", 0), 0u) << shown;
    }
    ExpectOnlyTheChosenFileCoded();
}

// The failure names the file as it came: the argument was not changed.
TEST_F(HalfPairName, ReachesTheFileAsTheConsoleProgramsArgument) {
    ChildProcess program(MORVEK_CLI, {"encrypt", Chosen()}, "", scene_.Path("cli.out"), scene_.Path("cli.err"));
    ASSERT_TRUE(program.Started());
    const int exitStatus = program.Wait();
    if (chosenExists_) {
        EXPECT_EQ(exitStatus, 0);
        EXPECT_EQ(Text(ReadBytes(scene_.Path("cli.out"))),
                  commands::SuccessText(commands::EncryptCommand(), Chosen()) + "\n");
    } else {
        EXPECT_EQ(exitStatus, 1);
        const std::string said = Text(ReadBytes(scene_.Path("cli.err")));
        EXPECT_EQ(said.rfind("morvekcodec-cli: " + Chosen() + ": Fatal error: ", 0), 0u) << said;
    }
    ExpectOnlyTheChosenFileCoded();
}

}  // namespace
