// Drives the file manager's program on the Windows side of the component
// layer, in this process, through its windows: the command lines that the
// installers register, the boxes it ends with, its progress window, and
// Cancel during a long encrypt and a long decrypt.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "commands/CodedFormat.h"
#include "filemanager/FileManagerFrontEnd.h"
#include "platform/vcl/Forms.h"
#include "tests/filemanager/HeldCommand.h"
#include "tests/filemanager/LongSelection.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"
#include "tests/window/win32/DriverChecks.h"
#include "tests/window/win32/ModalDriver.h"

using namespace testing_support;
using namespace window_tests;

namespace {

// Notes `window` in the HWND at `result` when it is the progress window on
// screen. A named CALLBACK function, as 32-bit Windows' calling convention
// needs (a lambda converts only to a pointer of the compiler's own).
BOOL CALLBACK NoteProgressWindow(HWND window, LPARAM result) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (std::wstring_view(name) != L"MorvekCoDecProgress" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// The progress window of this thread while it is on screen.
HWND ProgressWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), NoteProgressWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND ChildOfClass(HWND parent, const wchar_t* windowClass) {
    return FindWindowExW(parent, nullptr, windowClass, nullptr);
}

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override { vcl::Application.Initialize(); }
    void TearDown() override { vcl::Application.Run(); }

    TempDir dir_;
};

// As the registered commands run it: `"…\morvekcodec-filemanager.exe" encrypt "%1"`.
TEST_F(FileManagerTest, EncryptsAndDecryptsAsTheWindowDoes) {
    const std::string source = dir_.File("report.txt");
    const Bytes bytes = RandomBytes(1000, 3);
    WriteBytes(source, bytes);
    ModalDriver driver;
    driver.CloseBox();
    driver.CloseBox(VK_ESCAPE);
    EXPECT_EQ(filemanager::RunFrontEnd({"encrypt", source}, rtl::SystemFileSystem()), 0);
    EXPECT_EQ(filemanager::RunFrontEnd({"decrypt", source + "_coded"}, rtl::SystemFileSystem()), 0);
    ExpectNothingUnexpected(driver);
    ExpectRoundTrip(driver, source, bytes);
}

TEST_F(FileManagerTest, SeveralFilesEndWithOneBoxListingEach) {
    const std::string first = dir_.File("a.txt");
    const std::string missing = dir_.File("b.txt");
    WriteBytes(first, RandomBytes(10, 1));
    ModalDriver driver;
    driver.CloseBox();
    EXPECT_EQ(filemanager::RunFrontEnd({"encrypt", first, missing}, rtl::SystemFileSystem()), 1);
    ExpectNothingUnexpected(driver);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, L"Error");
    EXPECT_EQ(driver.boxes[0].icon, LoadIconW(nullptr, IDI_ERROR));
    EXPECT_EQ(driver.boxes[0].text,
              L"Файл " + Wide(first) + kSuccessEncrypted + L"\n" + Wide(missing) + L": Fatal error: File not found");
}

// `text` with its lines ended by "\n" alone, as an edit control's "\r\n".
std::wstring WithNewlines(std::wstring text) {
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
        text.erase(at, 1);
    return text;
}

bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class FileManagerLongSelectionTest : public FileManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileManagerLongSelectionTest, EndsInOneBoxThatFitsTheScreenInNameOrder) {
    const bool oneMissing = GetParam();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    ASSERT_EQ(monitor.rcMonitor.right - monitor.rcMonitor.left, 1024) << "the tests' display is 1024 x 768";
    ASSERT_EQ(monitor.rcMonitor.bottom - monitor.rcMonitor.top, 768) << "the tests' display is 1024 x 768";
    const filemanager_tests::LongSelection selection(dir_, oneMissing);
    std::vector<std::string> args{"encrypt"};
    args.insert(args.end(), selection.files.begin(), selection.files.end());
    ModalDriver driver;
    driver.CloseBox();
    EXPECT_EQ(filemanager::RunFrontEnd(args, rtl::SystemFileSystem()), oneMissing ? 1 : 0);
    ExpectNothingUnexpected(driver);
    ASSERT_EQ(driver.boxes.size(), 1u);
    const SeenBox& box = driver.boxes[0];
    EXPECT_EQ(box.caption, oneMissing ? L"Error" : L"Information");
    EXPECT_EQ(box.icon, LoadIconW(nullptr, oneMissing ? IDI_ERROR : IDI_INFORMATION));
    EXPECT_EQ(WithNewlines(box.text), Wide(selection.boxText));
    EXPECT_TRUE(Within(box.frame, monitor.rcWork))
        << "the box at " << box.frame.left << "," << box.frame.top << " to " << box.frame.right << ","
        << box.frame.bottom;
    EXPECT_TRUE(Within(box.buttonFrame, monitor.rcWork));
    EXPECT_TRUE(box.textScrolls);
}

INSTANTIATE_TEST_SUITE_P(Files, FileManagerLongSelectionTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "oneMissing" : "everyFileDone"); });

class FileManagerCancelTest : public FileManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileManagerCancelTest, LeavesNoOutputAndTheSourceUntouched) {
    const bool encrypt = GetParam();
    filemanager_tests::HeldCommand held(dir_, encrypt);

    std::wstring shownText;
    std::wstring shownHeading;
    std::wstring barName;
    LRESULT shownBar = -1;
    LRESULT shownEnd = -1;
    ModalDriver driver;
    driver.WhileWorking([] { return ProgressWindow() != nullptr; },
                        [&] {
                            HWND window = ProgressWindow();
                            HWND text = ChildOfClass(window, L"STATIC");
                            shownText = TextOf(text);
                            shownHeading = TextOf(FindWindowExW(window, text, L"STATIC", nullptr));
                            HWND bar = ChildOfClass(window, PROGRESS_CLASSW);
                            barName = TextOf(bar);
                            // What an accessibility client reads: the
                            // position within the range.
                            shownBar = SendMessageW(bar, PBM_GETPOS, 0, 0);
                            shownEnd = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
                            EXPECT_EQ(TextOf(window), L"MorvekCoDec");
                            SetFocus(ChildOfClass(window, L"BUTTON"));
                            PressKey(VK_SPACE);
                            held.Release();
                        });
    EXPECT_EQ(filemanager::RunFrontEnd({encrypt ? "encrypt" : "decrypt", held.source}, held.Files()), 1);
    ExpectNothingUnexpected(driver);
    EXPECT_EQ(shownText, Wide(held.source));
    EXPECT_EQ(shownHeading, encrypt ? L"Encrypting" : L"Decrypting");
    EXPECT_EQ(barName, shownHeading);
    // In percent, as the bar shows it.
    EXPECT_EQ(shownEnd, 100);
    EXPECT_GT(shownBar, 0);
    EXPECT_LT(shownBar, 100);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_FALSE(Exists(held.output));
    EXPECT_EQ(ReadBytes(held.source), held.before);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, FileManagerCancelTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "encrypt" : "decrypt"); });

// Once the progress window shows: Cancel, then the held command goes on.
void CancelThenRelease(ModalDriver& driver, filemanager_tests::HeldCommand& held) {
    driver.WhileWorking([] { return ProgressWindow() != nullptr; },
                        [&held] {
                            SetFocus(ChildOfClass(ProgressWindow(), L"BUTTON"));
                            PressKey(VK_SPACE);
                            // The key goes through the message queue: the
                            // command goes on only once Cancel has taken
                            // hold, which hides the window (ten seconds at most).
                            for (int waited = 0; ProgressWindow() && waited < 10'000; waited += 10) {
                                MSG message;
                                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
                                Sleep(10);
                            }
                            held.Release();
                        });
}

TEST_F(FileManagerTest, CancelBeforeTheOutputIsOpenedLeavesAnEarlierOutputAsItWas) {
    // While the source is looked at.
    filemanager_tests::HeldCommand held(dir_, true, FileCall::Status, 1);
    WriteBytes(held.output, {1, 2, 3});
    ModalDriver driver;
    CancelThenRelease(driver, held);
    EXPECT_EQ(filemanager::RunFrontEnd({"encrypt", held.source}, held.Files()), 1);
    ExpectNothingUnexpected(driver);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(ReadBytes(held.output), Bytes({1, 2, 3}));
}

// Cancel in a selection of a held file and a small one: during the held
// file's final sync, when it comes first, or while it is read, second.
struct SelectionCase {
    const char* name;
    bool heldFirst;
    FileCall heldAt;
    int occurrence;  // a small file is read in one call
};

class FileManagerSelectionCancelTest : public FileManagerTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(FileManagerSelectionCancelTest, KeepsWhatWasDoneAndCancelsTheRest) {
    const SelectionCase& selection = GetParam();
    const std::string small = dir_.File("small.txt");
    WriteBytes(small, RandomBytes(10, 10));
    filemanager_tests::HeldCommand held(dir_, true, selection.heldAt, selection.occurrence);
    const std::string& done = selection.heldFirst ? held.source : small;
    const std::string& cancelled = selection.heldFirst ? small : held.source;
    ModalDriver driver;
    CancelThenRelease(driver, held);
    driver.CloseBox();
    EXPECT_EQ(filemanager::RunFrontEnd({"encrypt", done, cancelled}, held.Files()), 1);
    ExpectNothingUnexpected(driver);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text,
              L"Файл " + Wide(done) + kSuccessEncrypted + L"\n" + Wide(cancelled) + L": Cancelled");
    // A file whose final sync had begun is whole on the disk.
    EXPECT_EQ(Contents(done + "_coded").value_or(Bytes()).size(),
              commands::coded::CodedLength(ReadBytes(done).size()));
    EXPECT_FALSE(Exists(cancelled + "_coded"));
}

INSTANTIATE_TEST_SUITE_P(Moments, FileManagerSelectionCancelTest,
                         ::testing::Values(SelectionCase{"inTheFirstFilesFinalSync", true, FileCall::Sync, 1},
                                           SelectionCase{"duringTheSecondFile", false, FileCall::Read, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window procedure of a class that stands in for the progress window's:
// it refuses to be created, as when the system cannot make the window.
LRESULT CALLBACK RefuseToBeCreated(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return FALSE;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window fails as it is made while the command runs, which it outlasts
// by far: the command is stopped as by Cancel, and the failure is shown.
TEST_F(FileManagerTest, AProgressWindowThatCannotBeMadeShowsTheFailure) {
    const std::string source = dir_.File("large.bin");
    const Bytes bytes = RandomBytes(2 << 20, 14);
    WriteBytes(source, bytes);
    FaultyFileSystem files;
    for (int read = 2; read <= 64; ++read) files.BeforeCall(FileCall::Read, read, [] { Sleep(100); });
    constexpr wchar_t kProgressClass[] = L"MorvekCoDecProgress";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    UnregisterClassW(kProgressClass, instance);  // as an earlier test left it
    WNDCLASSEXW refusing{};
    refusing.cbSize = sizeof refusing;
    refusing.lpfnWndProc = RefuseToBeCreated;
    refusing.hInstance = instance;
    refusing.lpszClassName = kProgressClass;
    ASSERT_NE(RegisterClassExW(&refusing), 0);

    ModalDriver driver;
    driver.CloseBox();
    EXPECT_EQ(filemanager::RunFrontEnd({"encrypt", source}, files), 1);
    UnregisterClassW(kProgressClass, instance);
    ExpectNothingUnexpected(driver);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, L"Error");
    EXPECT_EQ(driver.boxes[0].text.rfind(L"Fatal error: ", 0), 0u) << driver.boxes[0].text;
    EXPECT_FALSE(Exists(source + "_coded"));
    EXPECT_EQ(ReadBytes(source), bytes);
    EXPECT_EQ(files.OpenHandles(), 0u);
}

}  // namespace
