// Starts the file manager's program, as the build made it, the way Explorer
// starts a file verb for a selection: once for each file, one start after
// another from one process, and finds the boxes that the programs end with.
// A selection must hold on a busy machine too: some tests keep every core
// busy themselves while they run.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/CodedFormat.h"
#include "filemanager/win32/GatheringPipe.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/ExplorerStarts.h"
#include "tests/support/win32/Wide.h"

using namespace testing_support;

namespace {

const std::wstring kEncrypted = L" успешно зашифрован :)!";
const std::wstring kDecrypted = L" успешно расшифрован :)!";
// Long enough for a hundred starts on a busy machine.
constexpr DWORD kBoxTimeout = 180'000;
constexpr DWORD kExitTimeout = 30'000;

// The program itself; set by main.
std::filesystem::path programFile;

Programs StartSelection(const std::string& command, const std::vector<std::string>& files) {
    return testing_support::StartSelection(programFile, command, files);
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::wstring Encrypted(const std::string& file) { return L"Файл " + Wide(file) + kEncrypted; }

// The box's lines for `files`, in the order given.
std::vector<std::wstring> EncryptedLines(const std::vector<std::string>& files) {
    std::vector<std::wstring> lines;
    for (const std::string& file : files) lines.push_back(Encrypted(file));
    return lines;
}

// Every core kept busy by threads of this process while it lives, as
// other work on the machine would.
class BusyCores {
public:
    BusyCores() {
        for (unsigned core = 0; core < std::max(1u, std::thread::hardware_concurrency()); ++core)
            spinners_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (std::thread& spinner : spinners_) spinner.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

class SelectionTest : public ::testing::Test {
protected:
    // A file of `size` bytes in the test's folder.
    std::string Source(const std::string& name, std::size_t size = 100) {
        const std::string file = dir_.File(name);
        WriteBytes(file, RandomBytes(size, static_cast<std::uint32_t>(name.size())));
        return file;
    }

    std::vector<std::string> Sources(int count) {
        std::vector<std::string> files;
        for (int number = 1; number <= count; ++number) files.push_back(Source("file " + std::to_string(number)));
        return files;
    }

    static void ExpectCoded(const std::string& file) {
        EXPECT_EQ(Contents(file + "_coded").value_or(Bytes()).size(), commands::coded::CodedLength(100)) << file;
    }

    // The programs of one selection of `files`, given in the order of
    // their names, end in one box that lists each file once, in that
    // order; every other program hands its file over and ends with 0
    // without a box; each file is coded.
    static void ExpectOneBox(const Programs& programs, const std::vector<std::string>& files) {
        const std::vector<Box> first = WaitForBoxes(programs, 1, kBoxTimeout);
        ASSERT_EQ(first.size(), 1u);
        for (const auto& program : programs) {
            if (program->Id() == first[0].process) continue;
            EXPECT_EQ(program->ExitCode(kExitTimeout), std::optional<DWORD>(0)) << "a program that handed its file over";
        }
        const std::vector<Box> boxes = WaitForBoxes(programs, 2, 0);
        ASSERT_EQ(boxes.size(), 1u) << "the selection ended in several boxes";
        EXPECT_EQ(boxes[0].lines, EncryptedLines(files));
        PostMessageW(boxes[0].window, WM_CLOSE, 0, 0);
        for (const auto& program : programs) EXPECT_EQ(program->ExitCode(kExitTimeout), std::optional<DWORD>(0));
        for (const std::string& file : files) ExpectCoded(file);
    }

    TempDir dir_;
};

// Three programs of one selection: one of them runs all three files and
// ends in one box listing each; the two others hand their file over and
// end with 0, without a box.
TEST_F(SelectionTest, ProgramsOfOneSelectionEndInOneBox) {
    const std::vector<std::string> files{Source("first.txt"), Source("third.txt"), Source("отчёт 😀.txt")};
    ExpectOneBox(StartSelection("encrypt", files), files);
}

// A hundred programs started one after another, at the pace a start takes
// under Wine, on an idle machine and with every core busy: the files of
// the later ones join the job while it runs the earlier ones.
class HundredProgramsTest : public SelectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HundredProgramsTest, EndInOneBox) {
    const std::vector<std::string> files = Sources(100);
    std::optional<BusyCores> busy;
    if (GetParam()) busy.emplace();
    ExpectOneBox(StartSelection("encrypt", files), files);
}

INSTANTIATE_TEST_SUITE_P(OnAMachine, HundredProgramsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Busy" : "Idle"; });

// Two programs started together, twenty times over with every core busy:
// one box every time.
TEST_F(SelectionTest, TwoProgramsStartedTogetherEndInOneBoxEveryTime) {
    const BusyCores busy;
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::vector<std::string> files{Source("a" + std::to_string(run)), Source("b" + std::to_string(run))};
        ExpectOneBox(StartSelection("encrypt", files), files);
        if (HasFatalFailure()) return;
    }
}

// A program whose file was confirmed, but which then keeps its end of the
// pipe open for 6 s (played by the test itself): its file is the job's all
// the same, coded and listed in the job's box.
TEST_F(SelectionTest, AFileConfirmedIsRunWhateverItsProgramDoesNext) {
    const std::string first = Source("first.txt");
    const std::string stalled = Source("stalled.txt");
    const Programs programs = StartSelection("encrypt", {first});
    const std::optional<std::wstring> pipeName = filemanager::GatheringPipeName("encrypt");
    ASSERT_TRUE(pipeName);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (const ULONGLONG until = GetTickCount64() + kExitTimeout; pipe == INVALID_HANDLE_VALUE; Sleep(10)) {
        ASSERT_LT(GetTickCount64(), until) << "the first program made no pipe";
        pipe = CreateFileW(pipeName->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    }
    const std::string message = stalled + '\0';
    DWORD written = 0, read = 0;
    char reply = 0;
    EXPECT_TRUE(WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr));
    EXPECT_TRUE(ReadFile(pipe, &reply, 1, &read, nullptr));
    EXPECT_EQ(reply, 'T');
    Sleep(6000);
    CloseHandle(pipe);

    const std::vector<Box> boxes = WaitForBoxes(programs, 1, kBoxTimeout);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].lines, EncryptedLines({first, stalled}));
    PostMessageW(boxes[0].window, WM_CLOSE, 0, 0);
    EXPECT_EQ(programs[0]->ExitCode(kExitTimeout), std::optional<DWORD>(0));
    ExpectCoded(first);
    ExpectCoded(stalled);
}

// A program started while a selection's box is open, after that
// selection's job ended, is a job of its own with a box of its own; so are
// an encrypt and a decrypt started together.
TEST_F(SelectionTest, LaterSelectionsAndOtherCommandsAreJobsOfTheirOwn) {
    const std::vector<std::string> files{Source("a.txt"), Source("b.txt")};
    const Programs first = StartSelection("encrypt", files);
    const std::vector<Box> firstBoxes = WaitForBoxes(first, 1, kBoxTimeout);
    ASSERT_EQ(firstBoxes.size(), 1u);

    const std::string later = Source("later.txt");
    const std::string coded = WriteCodedFile(dir_.File("coded.txt"), RandomBytes(10, 7));
    Programs others = StartSelection("encrypt", {later});
    others.push_back(std::make_unique<Program>(programFile, "decrypt", coded));
    const std::vector<Box> otherBoxes = WaitForBoxes(others, 2, kBoxTimeout);
    ASSERT_EQ(otherBoxes.size(), 2u);
    std::vector<std::wstring> shown;
    for (const Box& box : otherBoxes) shown.insert(shown.end(), box.lines.begin(), box.lines.end());
    EXPECT_EQ(Sorted(shown), Sorted({Encrypted(later), L"Файл " + Wide(coded) + kDecrypted}));
    EXPECT_EQ(WaitForBoxes(first, 1, kBoxTimeout)[0].lines, EncryptedLines(files));

    for (const Box& box : otherBoxes) PostMessageW(box.window, WM_CLOSE, 0, 0);
    PostMessageW(firstBoxes[0].window, WM_CLOSE, 0, 0);
    for (const auto& program : first) EXPECT_EQ(program->ExitCode(kExitTimeout), std::optional<DWORD>(0));
    for (const auto& program : others) EXPECT_EQ(program->ExitCode(kExitTimeout), std::optional<DWORD>(0));
    for (const std::string& file : {files[0], files[1], later}) ExpectCoded(file);
    EXPECT_TRUE(Exists(coded + "_decoded"));
}

}  // namespace

// The program's file comes as the first argument, given the Unix way under
// Wine, whose drive Z: is the Unix root.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) programFile = WindowsPathOf(argv[1]);
    return RUN_ALL_TESTS();
}
