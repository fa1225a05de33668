// Starts the file manager's program, as the build made it, the way Explorer
// starts a file verb for a selection: once for each file, one right after
// the other, and finds the boxes that the programs end with.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/CodedFormat.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"

using namespace testing_support;

namespace {

const std::wstring kEncrypted = L" успешно зашифрован :)!";
const std::wstring kDecrypted = L" успешно расшифрован :)!";
constexpr DWORD kBoxTimeout = 60'000;

// The program itself; set by main.
std::filesystem::path programFile;

// One start of the program with a command word and one file, as the
// installed verb's command line `"…exe" encrypt "%1"` gives it.
class Program {
public:
    Program(const std::string& command, const std::string& file) {
        std::wstring commandLine = L"\"" + programFile.wstring() + L"\" " + Wide(command) + L" \"" + Wide(file) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            ADD_FAILURE() << "the program did not start: " << GetLastError();
    }
    ~Program() {
        if (!process_.hProcess) return;
        TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return process_.dwProcessId; }
    // The exit status once the program ended within `timeout` ms.
    std::optional<DWORD> ExitCode(DWORD timeout) const {
        DWORD code = 0;
        if (!process_.hProcess || WaitForSingleObject(process_.hProcess, timeout) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_.hProcess, &code))
            return std::nullopt;
        return code;
    }

private:
    PROCESS_INFORMATION process_{};
};

using Programs = std::vector<std::unique_ptr<Program>>;

// The programs of one selection, started as Explorer starts them.
Programs StartSelection(const std::string& command, const std::vector<std::string>& files) {
    Programs programs;
    for (const std::string& file : files) programs.push_back(std::make_unique<Program>(command, file));
    return programs;
}

struct Box {
    HWND window;
    DWORD process;
    std::vector<std::wstring> lines;  // of its text, in order
};

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The lines of `text`, each ended by "\n" or, in an edit control, "\r\n".
std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos) return lines;
        if (lines.back().ends_with(L'\r')) lines.back().pop_back();
        start = end + 1;
    }
}

// The box's text: that of its static control that shows no icon, or of the
// edit control in which a text taller than the screen scrolls.
std::wstring BoxText(HWND box) {
    for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child;
         child = FindWindowExW(box, child, L"Static", nullptr))
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TextOf(child);
    if (HWND scrolling = FindWindowExW(box, nullptr, L"Edit", nullptr)) return TextOf(scrolling);
    return {};
}

// Notes each visible dialog window in the std::vector<Box> at `boxes`. A
// named CALLBACK function, as 32-bit Windows' calling convention needs.
BOOL CALLBACK NoteBox(HWND window, LPARAM boxes) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring_view(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    reinterpret_cast<std::vector<Box>*>(boxes)->push_back({window, process, LinesOf(BoxText(window))});
    return TRUE;
}

bool StartedBy(const Programs& programs, DWORD process) {
    return std::any_of(programs.begin(), programs.end(), [&](const auto& program) { return program->Id() == process; });
}

// The boxes of `programs` on screen once there are `count` of them, or
// those there are when the time is up.
std::vector<Box> WaitForBoxes(const Programs& programs, std::size_t count) {
    const ULONGLONG until = GetTickCount64() + kBoxTimeout;
    for (;;) {
        std::vector<Box> all, boxes;
        EnumWindows(NoteBox, reinterpret_cast<LPARAM>(&all));
        std::copy_if(all.begin(), all.end(), std::back_inserter(boxes),
                     [&](const Box& box) { return StartedBy(programs, box.process); });
        if (boxes.size() >= count || GetTickCount64() > until) return boxes;
        Sleep(100);
    }
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::wstring Encrypted(const std::string& file) { return L"Файл " + Wide(file) + kEncrypted; }

class SelectionTest : public ::testing::Test {
protected:
    // A file of `size` bytes in the test's folder.
    std::string Source(const std::string& name, std::size_t size = 100) {
        const std::string file = dir_.File(name);
        WriteBytes(file, RandomBytes(size, static_cast<std::uint32_t>(name.size())));
        return file;
    }

    static void ExpectCoded(const std::string& file) {
        EXPECT_EQ(Contents(file + "_coded").value_or(Bytes()).size(), commands::coded::CodedLength(100)) << file;
    }

    TempDir dir_;
};

// Three programs of one selection: one of them runs all three files and
// ends in one box listing each; the two others hand their file over and
// end with 0, without a box.
TEST_F(SelectionTest, ProgramsOfOneSelectionEndInOneBox) {
    const std::vector<std::string> files{Source("first.txt"), Source("отчёт 😀.txt"), Source("third.txt")};
    const Programs programs = StartSelection("encrypt", files);

    const std::vector<Box> boxes = WaitForBoxes(programs, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Sorted(boxes[0].lines), Sorted({Encrypted(files[0]), Encrypted(files[1]), Encrypted(files[2])}));
    for (const auto& program : programs) {
        if (program->Id() == boxes[0].process) continue;
        EXPECT_EQ(program->ExitCode(10'000), std::optional<DWORD>(0)) << "a program that handed its file over";
    }
    PostMessageW(boxes[0].window, WM_CLOSE, 0, 0);
    for (const auto& program : programs) EXPECT_EQ(program->ExitCode(10'000), std::optional<DWORD>(0));
    for (const std::string& file : files) ExpectCoded(file);
}

// A program started while a selection's box is open, after that
// selection's gathering ended, is a job of its own with a box of its own;
// so are an encrypt and a decrypt started together.
TEST_F(SelectionTest, LaterSelectionsAndOtherCommandsAreJobsOfTheirOwn) {
    const std::vector<std::string> files{Source("a.txt"), Source("b.txt")};
    const Programs first = StartSelection("encrypt", files);
    const std::vector<Box> firstBoxes = WaitForBoxes(first, 1);
    ASSERT_EQ(firstBoxes.size(), 1u);

    const std::string later = Source("later.txt");
    const std::string coded = WriteCodedFile(dir_.File("coded.txt"), RandomBytes(10, 7));
    Programs others = StartSelection("encrypt", {later});
    others.push_back(std::make_unique<Program>("decrypt", coded));
    const std::vector<Box> otherBoxes = WaitForBoxes(others, 2);
    ASSERT_EQ(otherBoxes.size(), 2u);
    std::vector<std::wstring> shown;
    for (const Box& box : otherBoxes) shown.insert(shown.end(), box.lines.begin(), box.lines.end());
    EXPECT_EQ(Sorted(shown), Sorted({Encrypted(later), L"Файл " + Wide(coded) + kDecrypted}));
    EXPECT_EQ(Sorted(WaitForBoxes(first, 1)[0].lines), Sorted({Encrypted(files[0]), Encrypted(files[1])}));

    for (const Box& box : otherBoxes) PostMessageW(box.window, WM_CLOSE, 0, 0);
    PostMessageW(firstBoxes[0].window, WM_CLOSE, 0, 0);
    for (const auto& program : first) EXPECT_EQ(program->ExitCode(10'000), std::optional<DWORD>(0));
    for (const auto& program : others) EXPECT_EQ(program->ExitCode(10'000), std::optional<DWORD>(0));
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
