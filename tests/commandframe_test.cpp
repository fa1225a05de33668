/*
 * Drives the command frame, through RunCommand and RunCheck, with a scripted window on the real
 * file system. It covers one error message per failure with no file left open and the disk left as
 * each row states, cancels and a failing file dialog. It also covers overwritten outputs, a
 * failure's isolation from the next command, and an encrypt run from inside a decrypt's event
 * dispatch. The failure table joins rows shared by every system with the current system's own
 * rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "platform/rtl/Random.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FrameScene.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemCases.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

// ---- every failure the frame can meet ----

class FrameFailure : public ::testing::TestWithParam<FailureCase> {};

// Source and output are snapshotted after the row's setup and compared after the run; the source
// must never change, and the output must match the row's OutputLeft.
TEST_P(FrameFailure, ShowsTheMessageClosesBothFilesAndLeavesTheDiskAsStated) {
    Scene scene;
    const commands::Command& command = GetParam().command();
    const std::string source = GetParam().setUp(scene);
    // setUp may skip the row or fail an assertion; either ends the test before anything runs.
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string output = source + command.outputSuffix;
    const FileSnapshot sourceBefore = Snapshot(source);
    const FileSnapshot outputBefore = Snapshot(output);

    const FrameOutcome outcome = GetParam().run(command, source);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, std::string("Fatal error: ") + GetParam().message);
    EXPECT_EQ(outcome.shown[0].kind, commands::MessageKind::Error);
    // The run records how many files were open when the message appeared, and it must be none.
    EXPECT_EQ(outcome.filesOpenWhenShown, 0u);
    EXPECT_EQ(Snapshot(source), sourceBefore);
    switch (GetParam().output) {
    case OutputLeft::Nothing:
        EXPECT_FALSE(Snapshot(output).exists);
        break;
    case OutputLeft::Untouched:
        EXPECT_TRUE(outputBefore.exists);
        EXPECT_EQ(Snapshot(output), outputBefore);
        break;
    // The output was created before the failure and must be left at zero length.
    case OutputLeft::Empty:
        EXPECT_TRUE(fs::is_regular_file(PathFromUtf8(output)));
        EXPECT_EQ(fs::file_size(PathFromUtf8(output)), 0u);
        break;
    }
}

// The rows that both systems produce alike.
std::vector<FailureCase> SharedFrameFailures() {
    // Rows give the command, a setup returning the chosen path, the message after "Fatal error: "
    // and the output's expected state. 357,913,942 bytes times 12 is 4,294,967,304, nine past the
    // largest 32-bit count, while one byte less gives 4,294,967,292, which fits. 2^32 + 5 bytes is
    // too large even though its low 32 bits alone read as 5. Both size rows fail after the output
    // is created, which leaves it empty.
    return {
        {"missingSource", commands::EncryptCommand, [](Scene& s) { return s.Path("absent"); }, "File not found",
         OutputLeft::Nothing},
        {"missingCodedSource", commands::DecryptCommand, [](Scene& s) { return s.Path("absent"); },
         "File not found", OutputLeft::Nothing},
        {"sourceInMissingFolder", commands::EncryptCommand, [](Scene& s) { return s.Path("absent/source"); },
         "Invalid filename", OutputLeft::Nothing},
        {"sourceIsAFolder", commands::DecryptCommand, [](Scene& s) { return s.Folder("folder"); },
         "File access denied", OutputLeft::Nothing},
        {"outputIsAFolder", commands::EncryptCommand,
         [](Scene& s) {
             // A folder holds the encrypt output's name, so the output can't be opened and the
             // folder must stay.
             s.Folder("source_coded");
             return s.File("source", kSomeBytes);
         },
         "File access denied", OutputLeft::Untouched},
        {"outputIsAHardLinkToTheSource", commands::EncryptCommand,
         [](Scene& s) {
             const std::string source = s.File("source", kSomeBytes);
             // The output name is a second hard link to the source file, which the frame must
             // recognise as the same file.
             fs::create_hard_link(PathFromUtf8(source), PathFromUtf8(s.Path("source_coded")));
             return source;
         },
         "Source and output are the same file", OutputLeft::Untouched},
        {"decodedIsAHardLinkToTheSource", commands::DecryptCommand,
         [](Scene& s) {
             // A valid coded source, so that only the shared file can cause the failure.
             const std::string source = CodedFile(s, "source", kSomeBytes);
             fs::create_hard_link(PathFromUtf8(source), PathFromUtf8(s.Path("source_decoded")));
             return source;
         },
         "Source and output are the same file", OutputLeft::Untouched},
        {"countCellOverflows", commands::EncryptCommand, [](Scene& s) { return s.SparseFile("huge", 357'913'942); },
         "File too large", OutputLeft::Empty},
        {"sizeBeyondThirtyTwoBits", commands::EncryptCommand,
         [](Scene& s) { return s.SparseFile("huge", (std::uint64_t{1} << 32) + 5); }, "File too large",
         OutputLeft::Empty},
    };
}

std::vector<FailureCase> AllFrameFailures() {
    // The system's own rows are moved in after the shared ones.
    std::vector<FailureCase> cases = SharedFrameFailures();
    for (FailureCase& systemCase : SystemFrameFailures()) cases.push_back(std::move(systemCase));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameFailure, ::testing::ValuesIn(AllFrameFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the frame on its good paths ----

struct CancelCase {
    const char* name;
    const commands::Command& (*command)();
    // Whether choosing nothing still reseeds the global generator.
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
    // No path is returned, as from a cancelled dialog.
    window.WillChoose(std::nullopt);

    commands::RunCommand(GetParam().command(), rtl::SystemFileSystem(), window);

    // One file dialog was opened, no message was shown, and only the source is in the folder.
    EXPECT_EQ(window.titles, std::vector<std::string>{"Выберите файл"});
    EXPECT_TRUE(window.shown.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(PathFromUtf8(scene.Path(""))), fs::directory_iterator()), 1);
    // Encrypt reseeds from the clock even when cancelled, which moves the seed off the planted
    // value; decrypt leaves the seed alone.
    EXPECT_EQ(rtl::GlobalRandom().SeedValue() != kPlanted, GetParam().reseeds);
}

INSTANTIATE_TEST_SUITE_P(Commands, Cancel,
                         ::testing::Values(CancelCase{"encrypt", commands::EncryptCommand, true},
                                           CancelCase{"decrypt", commands::DecryptCommand, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window whose file dialog itself fails, as the system's may.
class FailingDialogWindow : public ScriptedWindow {
public:
    // Throws where a choice would be returned; the frame must show the exception's text as an
    // error and not treat it as a cancel.
    std::optional<std::string> ChooseFile(const std::string&) override {
        throw std::runtime_error("The file dialog failed with error 12291");
    }
};

struct DialogFailureCase {
    const char* name;
    std::function<void(commands::WindowOperations& window)> run;
};

class FailingDialog : public ::testing::TestWithParam<DialogFailureCase> {};

// Not a cancel: the failure is shown, and no file is touched.
TEST_P(FailingDialog, IsShownAsTheCommandsFailureAndTouchesNothing) {
    Scene scene;
    scene.File("source", kSomeBytes);
    FailingDialogWindow window;

    GetParam().run(window);

    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, "Fatal error: The file dialog failed with error 12291");
    EXPECT_EQ(window.shown[0].kind, commands::MessageKind::Error);
    // Only the source remains, so nothing was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(PathFromUtf8(scene.Path(""))), fs::directory_iterator()), 1);
}

// Each row runs one entry point with the failing window; the check goes through RunCheck.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailingDialog,
    ::testing::Values(
        DialogFailureCase{"encrypt",
                          [](auto& w) { commands::RunCommand(commands::EncryptCommand(), rtl::SystemFileSystem(), w); }},
        DialogFailureCase{"decrypt",
                          [](auto& w) { commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), w); }},
        DialogFailureCase{"check", [](auto& w) { commands::RunCheck(rtl::SystemFileSystem(), w); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The existing 100,000-byte outputs are far longer than the new ones, so matching sizes and
// contents show that they were truncated, not written over in place.
TEST(CommandFrame, AnExistingOutputIsOverwritten) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes);
    scene.File("source_coded", RandomBytes(100'000, 8));
    scene.File("source_coded_decoded", RandomBytes(100'000, 9));
    ScriptedWindow window;
    window.WillChoose(source);
    // The second choice is for the decrypt, which takes the freshly coded file.
    window.WillChoose(source + "_coded");
    commands::RunCommand(commands::EncryptCommand(), rtl::SystemFileSystem(), window);
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);

    EXPECT_EQ(fs::file_size(source + "_coded"), commands::coded::CodedLength(kSomeBytes.size()));
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
}

TEST(CommandFrame, AFailureDoesNotAffectTheNextCommand) {
    Scene scene;
    const std::string source = scene.File("source", kSomeBytes);
    // A coded file of kSomeBytes with its last 4 bytes cut off, so its final unit is incomplete.
    Bytes unfinished = ReadBytes(CodedFile(scene, "coded", kSomeBytes));
    unfinished.resize(unfinished.size() - 4);
    const std::string broken = scene.File("broken", unfinished);
    ScriptedWindow window;
    // Four choices for four commands, used in order: encrypt of a missing file, encrypt of the
    // source, decrypt of the broken file and decrypt of the fresh coded source.
    for (const std::string& path : {scene.Path("absent"), source, broken, source + "_coded"}) window.WillChoose(path);
    for (const auto* command : {&commands::EncryptCommand(), &commands::EncryptCommand(),
                                &commands::DecryptCommand(), &commands::DecryptCommand()})
        commands::RunCommand(*command, rtl::SystemFileSystem(), window);

    ASSERT_EQ(window.shown.size(), 4u);
    EXPECT_EQ(window.shown[0].text, "Fatal error: File not found");
    EXPECT_EQ(window.shown[1].text, "Файл " + source + " успешно зашифрован :)!");
    EXPECT_EQ(window.shown[2].text, "Fatal error: Read beyond end of file");
    EXPECT_EQ(window.shown[3].text, "Файл " + source + "_coded успешно расшифрован :)!");
    // The broken decrypt still leaves every byte before the cut unit in its output.
    EXPECT_EQ(ReadBytes(broken + "_decoded"), Bytes(kSomeBytes.begin(), kSomeBytes.end() - 1));
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), kSomeBytes);
    // No file from any of the four runs is still open.
    EXPECT_EQ(FilesStillOpen({source, broken, source + "_coded", broken + "_decoded"}), 0u);
}

// A window whose first dispatch of events starts an encrypt, as a click
// during a decrypt would.
class ClickingWindow : public ScriptedWindow {
public:
    // The inner encrypt calls ProcessMessages on this same window and takes its next scripted
    // choice; `clicked_` is set before it runs so that it doesn't start yet another encrypt.
    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        if (clicked_) return;
        clicked_ = true;
        commands::RunCommand(commands::EncryptCommand(), rtl::SystemFileSystem(), *this);
    }

private:
    bool clicked_ = false;
};

// The decrypt takes `outer`. During its first dispatch the inner encrypt takes `inner` and
// finishes, so its message is shown first. The decrypt then completes with its own path and output
// intact.
TEST(CommandFrame, ACommandStartedDuringADecryptRunsWholeAndLeavesTheOuterOneItsPath) {
    Scene scene;
    const Bytes outerSource = RandomBytes(3000, 12);
    const std::string outer = CodedFile(scene, "outer", outerSource);
    const std::string inner = scene.File("inner", kSomeBytes);
    ClickingWindow window;
    window.WillChoose(outer);
    window.WillChoose(inner);
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);

    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[0].text, "Файл " + inner + " успешно зашифрован :)!");
    EXPECT_EQ(window.shown[1].text, "Файл " + outer + " успешно расшифрован :)!");
    EXPECT_EQ(ReadBytes(outer + "_decoded"), outerSource);
    EXPECT_EQ(fs::file_size(inner + "_coded"), commands::coded::CodedLength(kSomeBytes.size()));
}


}  // namespace
