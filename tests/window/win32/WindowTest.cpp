// Drives the real main window on the Windows side of the component layer,
// through its windows and the message loop: its layout, keys, the system's
// file dialog, the message boxes, commands that run inside one another, and
// the program started as a launcher asks.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>

#include "MainFormU/MainFormU.h"
#include "commands/CodedFormat.h"
#include "platform/rtl/FileSystem.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/win32/Density.h"
#include "platform/vcl/win32/Win32Native.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"
#include "tests/window/win32/DriverChecks.h"
#include "tests/window/win32/ModalDriver.h"

// Rectangles compare and print as places: left, top, width × height.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }

// Prints width and height rather than right and bottom; for example {329, 234, 552, 521} prints as
// (329, 234, 223 x 287).
std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right - r.left << " x " << r.bottom - r.top << ")";
}

using namespace testing_support;
using namespace window_tests;
using vcl::HandleOf;

namespace {

// A case of a table prints as its name.
template <class Case>
    requires std::is_same_v<decltype(Case::name), const char*>
void PrintTo(const Case& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

// Seeds from the clock are times of day in milliseconds, so never this.
constexpr std::uint64_t kUnseededMark = 1ull << 40;


// The program itself, as the build made it; set by main.
std::filesystem::path programFile;

RECT WindowRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

// A child's place in its parent's client area.
RECT PlaceOf(HWND child) {
    RECT rect = WindowRect(child);
    // Two points map both corners from screen coordinates into the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ClientOf(HWND window) {
    RECT rect;
    GetClientRect(window, &rect);
    return rect;
}

// For example, Rect(8, 16, 201, 25) is {8, 16, 209, 41}.
RECT Rect(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

// Handles window messages for a while, as the message loop would.
void Pump(int milliseconds) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    // The body runs at least once, so even Pump(0) handles the messages already waiting.
    do {
        vcl::Application.ProcessMessages();
        Sleep(1);
    } while (GetTickCount64() < until);
}

// Handles window messages until `done` holds, for ten seconds at most.
bool PumpUntil(const std::function<bool()>& done) {
    // Returns false on timeout instead of looping forever; done is asked before each round, so a
    // condition that already holds costs no pumping.
    const ULONGLONG until = GetTickCount64() + 10'000;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        vcl::Application.ProcessMessages();
        Sleep(1);
    }
    return true;
}

// Sent, not posted: the button's handler runs before Click returns, including any dialogs and
// boxes it opens, which the driver answers from inside their loops.
void Click(const vcl::TButton* button) { SendMessageW(HandleOf(*button), BM_CLICK, 0, 0); }

MONITORINFO MonitorOfForm() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // MONITOR_DEFAULTTOPRIMARY falls back to the primary monitor when the form lies on none.
    GetMonitorInfoW(MonitorFromWindow(HandleOf(*Form1), MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test builds a fresh form through the application, as the program does at start.
        vcl::Application.Initialize();
        vcl::Application.CreateForm(Form1);
        Form1->Show();
        // Tests wait until the form is active, because Tick answers a modal window only once it is
        // active, and PressKey goes to the focused window.
        ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == HandleOf(*Form1); }));
    }

    void TearDown() override {
        // A test that already ended the program leaves no main form, and Run is then not entered
        // again.
        if (vcl::Application.MainForm()) {
            // Posting the close and then running the loop lets the form close by its normal path,
            // which ends Run.
            PostMessageW(HandleOf(*Form1), WM_CLOSE, 0, 0);
            vcl::Application.Run();
        }
    }

    // Paths inside dir_, the temporary folder this test owns.
    std::string File(const char* name) const { return dir_.File(name); }

    TempDir dir_;
};

TEST_F(WindowTest, OpensAtItsDesignedPlaceWithItsCaptions) {
    HWND window = HandleOf(*Form1);
    // The designed outer rectangle: left 329, top 234, 223 wide and 287 high.
    EXPECT_EQ(WindowRect(window), Rect(329, 234, 223, 287));
    EXPECT_EQ(TextOf(window), L"MorvekCoDec");
    const LONG_PTR style = StyleOf(window);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)));

    // Both boxes span the whole client width, so their widths come from the window; the second
    // starts where the first ends, at 57.
    const LONG clientWidth = ClientOf(window).right;
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox1)), Rect(0, 0, clientWidth, 57));
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox2)), Rect(0, 57, clientWidth, 56));
    EXPECT_EQ(TextOf(HandleOf(*Form1->GroupBox1)), L"");
    EXPECT_EQ(TextOf(HandleOf(*Form1->GroupBox2)), L"");
    EXPECT_EQ(GetParent(HandleOf(*Form1->Button1)), HandleOf(*Form1->GroupBox1));
    EXPECT_EQ(GetParent(HandleOf(*Form1->Button2)), HandleOf(*Form1->GroupBox2));
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->Button1)), Rect(8, 16, 201, 25));
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->Button2)), Rect(8, 16, 201, 25));
    EXPECT_EQ(TextOf(HandleOf(*Form1->Button1)), L"Расшифровать файл");
    EXPECT_EQ(TextOf(HandleOf(*Form1->Button2)), L"Зашифровать файл");

    LOGFONTW font{};
    // WM_GETFONT gives the button's font handle, and GetObjectW reads its LOGFONT.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(HandleOf(*Form1->Button1), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
    // -11 is the character height of the 8-point font at 96 pixels per inch.
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
    EXPECT_FALSE(font.lfItalic);
}

// `name` of user32, looked up as the program does: Windows 7 lacks the
// per-monitor density calls.
template <class Function>
Function User32Call(const char* name) {
    // GetProcAddress gives null for a name user32 lacks; the casts pass through a plain
    // function-pointer type to reach the wanted signature.
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

DPI_AWARENESS ThreadDensityAwareness() {
    const auto context = User32Call<DPI_AWARENESS_CONTEXT(WINAPI*)()>("GetThreadDpiAwarenessContext");
    const auto awareness =
        User32Call<DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT)>("GetAwarenessFromDpiAwarenessContext");
    // If either call is missing, the result is DPI_AWARENESS_INVALID, so the check fails instead
    // of calling through null.
    return context && awareness ? awareness(context()) : DPI_AWARENESS_INVALID;
}

// The program's manifest: per-monitor density awareness, and the current
// common controls, whose buttons know their ideal size.
TEST_F(WindowTest, DeclaresPerMonitorDensityAndUsesTheCurrentCommonControls) {
    EXPECT_EQ(ThreadDensityAwareness(), DPI_AWARENESS_PER_MONITOR_AWARE);
    SIZE ideal{};
    // BCM_GETIDEALSIZE is answered only by buttons of common controls version 6, so a true result
    // shows that version was loaded.
    EXPECT_TRUE(SendMessageW(HandleOf(*Form1->Button1), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
}

// The manifest this test program shares with the program, as its text.
std::string Manifest() {
    // Resource 1 of type 24 is where an executable keeps its manifest.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    // With no manifest, the text is empty and every search below fails.
    if (!found) return {};
    const auto* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    // The resource has no terminator, so its size bounds the string.
    return std::string(text, SizeofResource(nullptr, found));
}

struct SupportedSystem {
    const char* name;
    const char* id;
};

// Each Windows from 7 to 11 gets its own behaviour only for the programs
// whose manifest names it; systems without per-monitor density take the
// older declaration of density awareness.
TEST(Manifest, NamesEveryWindowsFrom7To11AndDeclaresDensityAwarenessBothWays) {
    const std::string manifest = Manifest();
    // The names only label failures; each id is searched for as an exact self-closing supportedOS
    // element.
    const SupportedSystem systems[] = {{"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
                                       {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
                                       {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
                                       {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}};
    for (const SupportedSystem& system : systems) {
        EXPECT_NE(manifest.find("<supportedOS Id=\"" + std::string(system.id) + "\"/>"), std::string::npos)
            << system.name;
    }
    // Both values are matched together with their closing tags, so only that exact spelling
    // passes.
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
}

// Counts the distinct RGB values in the icon's colour bitmap, ignoring alpha, and reports the
// bitmap's size through size.
int DistinctColours(HICON icon, SIZE& size) {
    ICONINFO info{};
    GetIconInfo(icon, &info);
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    size = {bitmap.bmWidth, bitmap.bmHeight};
    BITMAPINFO format{};
    // A negative height asks for a top-down DIB, and 32 bits make each pixel one RGBQUAD, whatever
    // depth the icon was stored in.
    format.bmiHeader = {sizeof format.bmiHeader, bitmap.bmWidth, -bitmap.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<RGBQUAD> pixels(static_cast<std::size_t>(bitmap.bmWidth * bitmap.bmHeight));
    GetDIBits(vcl::TDeviceContext(nullptr).Handle(), info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight),
              pixels.data(), &format, DIB_RGB_COLORS);
    // GetIconInfo makes new colour and mask bitmaps, which the caller deletes.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    std::set<DWORD> colours;
    for (const RGBQUAD& pixel : pixels) colours.insert(RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue));
    return static_cast<int>(colours.size());
}

void ExpectTheProgramsIcon(HICON icon) {
    ASSERT_NE(icon, nullptr);
    SIZE size{};
    // At most 16 colours, so an icon that uses fewer also passes.
    EXPECT_LE(DistinctColours(icon, size), 16);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
}

TEST_F(WindowTest, ShowsTheProgramsSixteenColourIconInTheTitleBarAndTheTaskBar) {
    HWND window = HandleOf(*Form1);
    ExpectTheProgramsIcon(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)));
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    // The form's owner is the application window, whose class icon is checked as well.
    HWND application = GetWindow(window, GW_OWNER);
    ASSERT_NE(application, nullptr);
    ExpectTheProgramsIcon(reinterpret_cast<HICON>(GetClassLongPtrW(application, GCLP_HICON)));
}

struct ScrollCase {
    const char* name;
    SIZE client;
    bool verticalBar;
};

class WindowScrollTest : public WindowTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(WindowScrollTest, ScrollsVerticallyOnlyWhenTooShort) {
    HWND window = HandleOf(*Form1);
    // The outer size is computed from the wanted client size with WS_VSCROLL removed, so the
    // client matches the case before any bar appears.
    RECT outer{0, 0, GetParam().client.cx, GetParam().client.cy};
    vcl::AdjustWindowRectAt(outer, static_cast<DWORD>(StyleOf(window) & ~WS_VSCROLL),
                            static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), vcl::DensityOf(window));
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
    // Pumping lets the form react to the resize and decide whether it needs a bar.
    Pump(50);
    EXPECT_EQ((StyleOf(window) & WS_VSCROLL) != 0, GetParam().verticalBar);
    EXPECT_FALSE(StyleOf(window) & WS_HSCROLL);
    const LONG clientWidth = ClientOf(window).right;
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox1)).right, clientWidth);
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox2)).right, clientWidth);
    // The button keeps its designed place whatever the size.
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->Button1)), Rect(8, 16, 201, 25));
}

// The boxes' heights add up to 57 + 56 = 113, so a client 113 high needs no bar and 112 needs one;
// width never brings a horizontal bar, even at 60.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowScrollTest,
                         ::testing::Values(ScrollCase{"designed", {215, 253}, false},
                                           ScrollCase{"exactly_both_boxes", {215, 113}, false},
                                           ScrollCase{"one_pixel_short", {215, 112}, true},
                                           ScrollCase{"narrow", {60, 253}, false},
                                           ScrollCase{"narrow_and_short", {60, 40}, true},
                                           ScrollCase{"wide_and_short", {600, 40}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ScrollingMovesTheBoxesUp) {
    HWND window = HandleOf(*Form1);
    RECT outer = WindowRect(window);
    // An outer height of 100 leaves less client than the 113 the boxes need, so there is something
    // to scroll.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, 100, SWP_NOMOVE | SWP_NOZORDER);
    // Scrolled to the bottom, the lower box ends at the client's bottom; scrolled back to the top,
    // the upper box starts at 0.
    SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
    const LONG clientHeight = ClientOf(window).bottom;
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox2)).bottom, clientHeight);
    SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox1)).top, 0);
}

TEST_F(WindowTest, UpperButtonHasTheFocusAndTabMovesOn) {
    // The upper button has the focus from the start.
    EXPECT_EQ(GetFocus(), HandleOf(*Form1->Button1));
    // Tab moves from the upper button to the lower, and a second Tab wraps back.
    PressKey(VK_TAB);
    Pump(20);
    EXPECT_EQ(GetFocus(), HandleOf(*Form1->Button2));
    PressKey(VK_TAB);
    Pump(20);
    EXPECT_EQ(GetFocus(), HandleOf(*Form1->Button1));
}

struct KeyCase {
    const char* name;
    bool lowerButton;
    WPARAM key;
};

class WindowKeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

// Which command ran shows in the noise generator: only encrypt reseeds.
TEST_P(WindowKeyTest, KeysClickTheFocusedButton) {
    if (GetParam().lowerButton) {
        PressKey(VK_TAB);
        Pump(20);
    }
    // The seed is set to a mark that no clock seed can take, so a different seed afterwards shows
    // that encrypt ran.
    rtl::GlobalRandom().Seed(kUnseededMark);
    ModalDriver driver;
    // Both commands open the file dialog first; cancelling it ends either of them without a box.
    driver.Cancel();
    PressKey(GetParam().key);
    // The key is posted, so the command starts only when messages are handled; the wait lasts
    // until the dialog step is used.
    ASSERT_TRUE(PumpUntil([&] { return driver.Finished(); }));
    // Extra pumping gives a stray window time to come up and be recorded.
    Pump(20);
    ExpectNothingUnexpected(driver);
    ASSERT_EQ(driver.dialogs.size(), 1u);
    EXPECT_EQ(driver.dialogs[0].title, L"Выберите файл");
    // For example, lower_Space tabs to the lower button, encrypt reseeds, and the seed then
    // differs, as lowerButton says it should.
    EXPECT_EQ(rtl::GlobalRandom().SeedValue() != kUnseededMark, GetParam().lowerButton);
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowKeyTest,
                         ::testing::Values(KeyCase{"upper_Return", false, VK_RETURN},
                                           KeyCase{"upper_Space", false, VK_SPACE},
                                           KeyCase{"lower_Return", true, VK_RETURN},
                                           KeyCase{"lower_Space", true, VK_SPACE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, BothCommandsRunThroughTheDialogAndShareItsPath) {
    const std::string source = File("report.txt");
    const Bytes bytes = RandomBytes(1000, 3);
    WriteBytes(source, bytes);
    ModalDriver driver;
    // Each pair of steps is used up inside the Click that follows it: an encrypt of the source, a
    // decrypt of its coded file, then a cancelled encrypt whose dialog shows the name offered
    // after the decrypt.
    driver.Choose(Wide(source));
    driver.CloseBox();
    Click(Form1->Button2);
    driver.Choose(Wide(source + "_coded"));
    driver.CloseBox(VK_ESCAPE);
    Click(Form1->Button1);
    driver.Cancel();
    Click(Form1->Button2);
    ExpectNothingUnexpected(driver);
    ExpectRoundTrip(driver, source, bytes);

    ASSERT_EQ(driver.dialogs.size(), 3u);
    const RECT area = MonitorOfForm().rcWork;
    const RECT placed = driver.dialogs[0].frame;
    // Centred horizontally in the work area: the left and right gaps differ by at most one pixel.
    EXPECT_LE(std::abs((placed.left - area.left) - (area.right - placed.right)), 1);
    // The top gap is half the bottom gap, so the dialog sits a third of the way down; for example,
    // with 600 pixels free, 200 go above and 400 below.
    EXPECT_LE(std::abs((placed.top - area.top) - (area.bottom - placed.bottom) / 2), 1);
    EXPECT_FALSE(driver.dialogs[0].readOnlyBoxShown);
    EXPECT_TRUE(driver.dialogs[0].resizable);
    // The first dialog offers no name; later ones offer the name last chosen and open in its
    // folder.
    EXPECT_EQ(driver.dialogs[0].offered, L"");
    EXPECT_EQ(driver.dialogs[1].folder, dir_.Path().wstring());
    EXPECT_EQ(driver.dialogs[1].offered, L"report.txt");
    EXPECT_EQ(driver.dialogs[2].offered, L"report.txt_coded");
    // FileName keeps the last chosen path, which is the decrypt's source.
    EXPECT_EQ(Form1->OpenDialog1->FileName, source + "_coded");
}

class WindowCancelTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowCancelTest, CancellingChangesNothing) {
    const bool lowerButton = GetParam();
    const std::string chosen = File("chosen.bin");
    const std::string typed = File("typed.bin");
    // The typed file exists, so a command that ran despite the cancel would leave an output
    // behind.
    WriteBytes(typed, {1, 2, 3});
    // A preset FileName that the cancel must leave unchanged.
    Form1->OpenDialog1->FileName = chosen;
    rtl::GlobalRandom().Seed(kUnseededMark);
    ModalDriver driver;
    driver.Cancel(Wide(typed));
    Click(lowerButton ? Form1->Button2 : Form1->Button1);
    ExpectNothingUnexpected(driver);

    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_FALSE(Exists(typed + "_coded"));
    EXPECT_FALSE(Exists(typed + "_decoded"));
    EXPECT_EQ(Form1->OpenDialog1->FileName, chosen);
    // The test expects encrypt to reseed even when its dialog is cancelled, and decrypt never to
    // reseed.
    EXPECT_EQ(rtl::GlobalRandom().SeedValue() != kUnseededMark, lowerButton);
}

INSTANTIATE_TEST_SUITE_P(Buttons, WindowCancelTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "encrypt" : "decrypt"); });

TEST_F(WindowTest, TypedMissingFileGivesAnErrorBox) {
    // The dialog accepts a typed name of a file that does not exist; the decrypt then reports it
    // in a single error box.
    const std::string missing = File("missing.bin");
    ModalDriver driver;
    driver.Choose(Wide(missing));
    driver.CloseBox();
    Click(Form1->Button1);
    ExpectNothingUnexpected(driver);

    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, L"Error");
    EXPECT_EQ(driver.boxes[0].text, L"Fatal error: File not found");
    EXPECT_EQ(driver.boxes[0].icon, LoadIconW(nullptr, IDI_ERROR));
    EXPECT_FALSE(Exists(missing + "_decoded"));
    // FileName still takes the typed path, though the command failed.
    EXPECT_EQ(Form1->OpenDialog1->FileName, missing);
}

struct BoxCase {
    const char* name;
    vcl::TMsgDlgType type;
    WPARAM key;
};

class WindowBoxTest : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(WindowBoxTest, BoxIsCentredAndWrapsAtHalfTheScreen) {
    std::string text;
    // 200 words make 4 + 199 x 5 = 999 characters, far wider than half a screen, so the box must
    // wrap them.
    for (int i = 0; i < 200; ++i) text += i ? " word" : "word";
    ModalDriver driver;
    driver.CloseBox(GetParam().key);
    // Enter and Esc both close a box with one OK button and give mrOk.
    EXPECT_EQ(vcl::MessageDlg(text, GetParam().type, {vcl::mbOK}, 0), vcl::TModalResult::mrOk);
    ExpectNothingUnexpected(driver);

    ASSERT_EQ(driver.boxes.size(), 1u);
    const SeenBox& box = driver.boxes[0];
    const bool error = GetParam().type == vcl::mtError;
    EXPECT_EQ(box.caption, error ? L"Error" : L"Information");
    EXPECT_EQ(box.icon, LoadIconW(nullptr, error ? IDI_ERROR : IDI_INFORMATION));
    EXPECT_EQ(box.text, rtl::win32::WideForDisplay(text));
    EXPECT_EQ(box.buttons, 1);
    EXPECT_TRUE(box.okIsDefault);
    const RECT screen = MonitorOfForm().rcMonitor;
    const LONG half = (screen.right - screen.left) / 2;
    const LONG textWidth = box.textFrame.right - box.textFrame.left;
    // The text width must lie between 90% of half the monitor and that half plus one pixel; on a
    // monitor 1920 wide, that is 864 to 961.
    EXPECT_LE(textWidth, half + 1);
    EXPECT_GE(textWidth, half * 9 / 10);
    // More than three lines of 13 pixels, so the text did wrap.
    EXPECT_GT(box.textFrame.bottom - box.textFrame.top, 3 * 13);
    EXPECT_FALSE(box.textScrolls);
    // Centred within a pixel on the whole monitor, not its work area.
    EXPECT_LE(std::abs((box.frame.left - screen.left) - (screen.right - box.frame.right)), 1);
    EXPECT_LE(std::abs((box.frame.top - screen.top) - (screen.bottom - box.frame.bottom)), 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, WindowBoxTest,
                         ::testing::Values(BoxCase{"information_Return", vcl::mtInformation, VK_RETURN},
                                           BoxCase{"information_Escape", vcl::mtInformation, VK_ESCAPE},
                                           BoxCase{"error_Return", vcl::mtError, VK_RETURN},
                                           BoxCase{"error_Escape", vcl::mtError, VK_ESCAPE}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CursorCase {
    const char* name;
    bool lowerButton;
    LPCWSTR workingCursor;
};

class WindowCursorTest : public WindowTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(WindowCursorTest, DialogsAndBoxesKeepTheNormalCursorWhileCommandsShowAWaitCursor) {
    // The source is a coded file, so both decrypt and encrypt can take it and succeed.
    const std::string source = WriteCodedFile(File("data.bin"), RandomBytes(100, 5));
    FaultyFileSystem files;
    // Noted on the command's own thread, whose cursor it is: a decrypt
    // reads its source on threads of its own.
    std::optional<HCURSOR> atOutputCreation;
    // The cursor is captured while the command works, between its dialog and its box.
    files.BeforeCall(FileCall::OpenForWriting, 1, [&atOutputCreation] { atOutputCreation = GetCursor(); });
    // The commands' file calls go through files here only for its hook; no fault is set.
    Form1->Files = &files;
    ModalDriver driver;
    driver.Choose(Wide(source));
    driver.CloseBox();
    Click(GetParam().lowerButton ? Form1->Button2 : Form1->Button1);
    ExpectNothingUnexpected(driver);

    // The test expects decrypt to show the app-starting cursor and encrypt the wait cursor; if no
    // output is created, the optional stays empty and the comparison fails.
    EXPECT_EQ(atOutputCreation, std::optional<HCURSOR>(LoadCursorW(nullptr, GetParam().workingCursor)));
    EXPECT_TRUE(driver.dialogs.at(0).normalCursor);
    EXPECT_TRUE(driver.boxes.at(0).normalCursor);
    // After the command, the screen's cursor is back to the default.
    EXPECT_EQ(vcl::Screen.Cursor(), vcl::TCursor::crDefault);
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowCursorTest,
                         ::testing::Values(CursorCase{"decrypt", false, IDC_APPSTARTING},
                                           CursorCase{"encrypt", true, IDC_WAIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window answers during a decrypt: a click there runs a whole second
// command, and the first then ends with its own path in its box.
TEST_F(WindowTest, CommandStartedDuringADecryptRunsInsideIt) {
    const Bytes outerBytes = RandomBytes(20'000, 11);
    // The outer file is large, and the working step waits for the decrypt's output to exist before
    // clicking encrypt inside it.
    const std::string outer = WriteCodedFile(File("outer.bin"), outerBytes);
    const std::string inner = File("inner.bin");
    WriteBytes(inner, {7, 8, 9});
    ModalDriver driver;
    driver.Choose(Wide(outer));
    driver.WhileWorking([&] { return Exists(outer + "_decoded"); }, [] { Click(Form1->Button2); });
    // The inner encrypt's dialog and box come first; the second CloseBox is for the outer
    // decrypt's box, shown once the inner command has returned.
    driver.Choose(Wide(inner));
    driver.CloseBox();
    driver.CloseBox();
    Click(Form1->Button1);
    ExpectNothingUnexpected(driver);

    ASSERT_EQ(driver.boxes.size(), 2u);
    EXPECT_EQ(driver.boxes[0].text, L"Файл " + Wide(inner) + kSuccessEncrypted);
    EXPECT_EQ(driver.boxes[1].text, L"Файл " + Wide(outer) + kSuccessDecrypted);
    EXPECT_EQ(Contents(outer + "_decoded"), std::optional<Bytes>(outerBytes));
    EXPECT_EQ(Contents(inner + "_coded").value_or(Bytes()).size(), commands::coded::CodedLength(3));
    // FileName ends as the inner path, the dialog's last choice, even though the outer box named
    // its own file.
    EXPECT_EQ(Form1->OpenDialog1->FileName, inner);
}

// Closing the window during a decrypt ends the program only once the
// decrypt has written its whole file; its box does not wait for anyone.
TEST_F(WindowTest, ClosingDuringADecryptLetsItFinishThenEnds) {
    const Bytes bytes = RandomBytes(50'000, 13);
    const std::string coded = WriteCodedFile(File("big.bin"), bytes);
    ModalDriver driver;
    driver.Choose(Wide(coded));
    bool stayedOnScreen = false;
    driver.WhileWorking([&] { return Exists(coded + "_decoded"); }, [&stayedOnScreen] {
        // Sent, so the form has handled the close before the test reads its visibility; the form
        // is expected to stay on screen while the decrypt runs.
        SendMessageW(HandleOf(*Form1), WM_CLOSE, 0, 0);
        stayedOnScreen = IsWindowVisible(HandleOf(*Form1));
    });
    // Posted, so the click runs inside Application.Run below, which returns only when the program
    // ends.
    PostMessageW(HandleOf(*Form1->Button1), BM_CLICK, 0, 0);
    vcl::Application.Run();

    ExpectNothingUnexpected(driver);
    EXPECT_TRUE(stayedOnScreen);
    // No box is expected once the window has been closed.
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(Contents(coded + "_decoded"), std::optional<Bytes>(bytes));
    EXPECT_EQ(vcl::Application.MainForm(), nullptr);
}

// Closing the window during a decrypt that then fails ends the program
// too: no box, both files closed, the output holding every byte decoded
// before the failure.
TEST_F(WindowTest, ClosingDuringADecryptThatFailsEndsWithBothFilesClosed) {
    const Bytes bytes = RandomBytes(50'000, 17);
    // A coded file cut short: the decrypt fails, and the expected output below is every byte but
    // the last.
    const std::string coded = WriteCutCodedFile(File("cut.bin"), bytes);
    FaultyFileSystem files;
    Form1->Files = &files;
    ModalDriver driver;
    driver.Choose(Wide(coded));
    driver.WhileWorking([&] { return Exists(coded + "_decoded"); },
                        [] { SendMessageW(HandleOf(*Form1), WM_CLOSE, 0, 0); });
    PostMessageW(HandleOf(*Form1->Button1), BM_CLICK, 0, 0);
    vcl::Application.Run();

    ExpectNothingUnexpected(driver);
    EXPECT_TRUE(driver.boxes.empty());
    // Zero handles left open means the source and the output were both closed.
    EXPECT_EQ(files.OpenHandles(), 0u);
    EXPECT_EQ(Contents(coded + "_decoded"), std::optional<Bytes>(Bytes(bytes.begin(), bytes.end() - 1)));
    EXPECT_EQ(vcl::Application.MainForm(), nullptr);
}

std::wstring CurrentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    // On success, GetCurrentDirectoryW returns the length without the terminator, and the string
    // is trimmed to it.
    folder.resize(GetCurrentDirectoryW(MAX_PATH, folder.data()));
    return folder;
}

// The dialog would make the chosen file's folder the process's current
// folder, which then no one could remove; the program keeps no such state.
TEST_F(WindowTest, ChoosingAFileLeavesTheCurrentFolderAlone) {
    const std::wstring before = CurrentFolder();
    const std::string source = File("elsewhere.bin");
    WriteBytes(source, {1, 2, 3});
    ModalDriver driver;
    driver.Choose(Wide(source));
    driver.CloseBox();
    Click(Form1->Button2);
    ExpectNothingUnexpected(driver);

    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, L"Файл " + Wide(source) + kSuccessEncrypted);
    // The temporary folder differs from the start folder, so an unchanged current folder shows the
    // dialog did not move it there.
    EXPECT_NE(Wide(Utf8FromPath(dir_.Path())), before);
    EXPECT_EQ(CurrentFolder(), before);
    // The folder may fail to be removed only because it holds files; any other failure, such as
    // being in use as the current folder, fails the check.
    EXPECT_TRUE(RemoveDirectoryW(Wide(Utf8FromPath(dir_.Path())).c_str()) ||
                GetLastError() == ERROR_DIR_NOT_EMPTY);
}

// NTFS names may hold an unpaired surrogate: the chosen name reaches the
// command unchanged, and a file whose name has U+FFFD in its place is not
// taken for it. Where the file system takes no such name (Wine's), the
// command fails on the chosen name instead.
TEST_F(WindowTest, ANameWithAnUnpairedSurrogateIsTheFileChosen) {
    // Appending an empty part gives the folder a trailing separator.
    const std::wstring folder = Wide(Utf8FromPath(dir_.Path() / ""));
    // A lone high surrogate; the decoy holds U+FFFD, the replacement character, in the same place.
    const std::wstring chosen = folder + L"half\xD800.bin";
    const std::wstring decoy = folder + L"half\xFFFD.bin";
    const auto create = [](const std::wstring& name) {
        // CREATE_NEW fails if the name exists or cannot be made, so false means the file system
        // refused the name.
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    };
    ASSERT_TRUE(create(decoy));
    const bool chosenExists = create(chosen);
    ModalDriver driver;
    driver.Choose(chosen);
    driver.CloseBox();
    Click(Form1->Button2);
    ExpectNothingUnexpected(driver);

    ASSERT_EQ(driver.boxes.size(), 1u);
    if (chosenExists) {
        EXPECT_EQ(driver.boxes[0].text, L"Файл " + chosen + kSuccessEncrypted);
        EXPECT_NE(GetFileAttributesW((chosen + L"_coded").c_str()), INVALID_FILE_ATTRIBUTES);
    } else {
        EXPECT_EQ(driver.boxes[0].caption, L"Error");
    }
    // FileName holds the UTF-8 that Utf8FromWide makes from the chosen name, surrogate included.
    EXPECT_EQ(Form1->OpenDialog1->FileName, rtl::win32::Utf8FromWide(chosen));
    // No output next to the decoy shows the command did not open it in place of the chosen file.
    EXPECT_EQ(GetFileAttributesW((decoy + L"_coded").c_str()), INVALID_FILE_ATTRIBUTES);
}

// At 120 pixels per inch the font keeps its size in points (14 pixels for
// 8 points) and the controls grow with its text height; the window keeps
// its outer size, placed at `place`.
void ExpectTheFormAt120(const RECT& place) {
    HWND window = HandleOf(*Form1);
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(HandleOf(*Form1->Button1), WM_GETFONT, 0, 0));
    GetObjectW(handle, sizeof font, &font);
    // -11 at 96 pixels per inch scales to 11 x 120 / 96 = 13.75, rounded to 14.
    EXPECT_EQ(font.lfHeight, -14);
    const int textHeight = vcl::TextHeightOf(window, handle);
    EXPECT_GT(textHeight, 13);
    // Designed sizes assume text 13 pixels high and are scaled by the real height over 13; with
    // text 16 high, the button's 201 becomes MulDiv(201, 16, 13) = 247.
    const auto scaled = [textHeight](int designed) { return MulDiv(designed, textHeight, 13); };
    // The outer rectangle is compared unscaled: the window keeps its designed size.
    EXPECT_EQ(WindowRect(window), place);
    const LONG clientWidth = ClientOf(window).right;
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->Button1)), Rect(scaled(8), scaled(16), scaled(201), scaled(25)));
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox1)), Rect(0, 0, clientWidth, scaled(57)));
    EXPECT_EQ(PlaceOf(HandleOf(*Form1->GroupBox2)), Rect(0, scaled(57), clientWidth, scaled(56)));
}

TEST_F(WindowTest, ScalesWhenItsMonitorChangesDensity) {
    RECT suggested = Rect(100, 120, 400, 500);
    // wParam carries the new density in both halves, and lParam points at the suggested rectangle.
    SendMessageW(HandleOf(*Form1), WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    // Only the suggested position is taken: the form stays 223 x 287 at (100, 120), not 400 x 500.
    ExpectTheFormAt120(Rect(100, 120, 223, 287));
}

// From the form's minimize box or from the application's entry in the task
// bar, and restored from there.
TEST_F(WindowTest, MinimizingHidesTheFormAndMinimizesTheApplication) {
    HWND window = HandleOf(*Form1);
    HWND application = GetWindow(window, GW_OWNER);
    // Minimizing the form or its owner should have the same effect; each round restores before the
    // next.
    for (HWND minimized : {window, application}) {
        SendMessageW(minimized, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        Pump(50);
        EXPECT_TRUE(IsIconic(application));
        EXPECT_FALSE(IsWindowVisible(window));
        ShowWindow(application, SW_RESTORE);
        Pump(50);
        EXPECT_FALSE(IsIconic(application));
        EXPECT_TRUE(IsWindowVisible(window));
        // Restoring puts the form back at its designed place.
        EXPECT_EQ(WindowRect(window), Rect(329, 234, 223, 287));
    }
}

struct StartedWindows {
    HWND application = nullptr;
    HWND form = nullptr;
};

struct WindowSearch {
    DWORD process;
    StartedWindows found;
};

// With the system's calling convention, which on 32-bit Windows no lambda has.
BOOL CALLBACK NoteWindowOfProcess(HWND window, LPARAM data) {
    // Keeps the last window of each class found in the process; it always returns TRUE, so every
    // top-level window is visited.
    auto& search = *reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.process) return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring_view(name) == L"MorvekCoDecApplication") search.found.application = window;
    if (std::wstring_view(name) == L"MorvekCoDecForm") search.found.form = window;
    return TRUE;
}

StartedWindows FindWindowsOf(DWORD process) {
    WindowSearch search{process, {}};
    EnumWindows(NoteWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The program started by a launcher, as a copy under another name, until it
// is closed again.
class StartedProgram {
public:
    explicit StartedProgram(WORD showRequest) {
        // The copy goes into this object's own temporary folder, which is new, so the target name
        // is free.
        std::filesystem::copy_file(programFile, copy_);
        std::wstring commandLine = L"\"" + copy_.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // STARTF_USESHOWWINDOW passes showRequest to the new process as the launcher's request.
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = showRequest;
        // On failure, process_ stays zeroed and windows stay null, so the tests stop at their null
        // checks and the destructor does nothing.
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        // Polls for up to 20 seconds until the form exists and the application window is visible;
        // on timeout, windows keeps whatever was found last.
        const ULONGLONG until = GetTickCount64() + 20'000;
        while (GetTickCount64() < until) {
            windows = FindWindowsOf(process_.dwProcessId);
            if (windows.form && IsWindowVisible(windows.application)) break;
            Sleep(50);
        }
        // A further pause lets the start finish before any state is read.
        Sleep(300);
    }
    ~StartedProgram() {
        if (!process_.hProcess) return;
        // Closing the form should end the program within 10 seconds, and both handles are released
        // either way.
        PostMessageW(windows.form, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process_.hProcess, 10'000), WAIT_OBJECT_0);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    StartedWindows windows;

private:
    const TempDir dir_;
    // dir_ is declared before copy_, so the folder exists when copy_'s path is built from it.
    const std::filesystem::path copy_ = dir_.Path() / "MorvekCoDec.Started.exe";
    PROCESS_INFORMATION process_{};
};

class StartUpTest : public ::testing::TestWithParam<int> {};

TEST_P(StartUpTest, HonoursTheLaunchersShowRequest) {
    ASSERT_FALSE(programFile.empty()) << "the program's file is the first argument";
    const StartedProgram program(static_cast<WORD>(GetParam()));
    const StartedWindows& windows = program.windows;
    ASSERT_NE(windows.form, nullptr);
    ASSERT_NE(windows.application, nullptr);

    EXPECT_EQ(TextOf(windows.application), L"Morvekcodec");
    EXPECT_EQ(GetWindow(windows.form, GW_OWNER), windows.application);
    EXPECT_EQ(GetWindow(windows.application, GW_OWNER), nullptr);
    // Not a tool window, so the application window can have its own task bar entry.
    EXPECT_FALSE(GetWindowLongPtrW(windows.application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(IsWindowVisible(windows.application));
    switch (GetParam()) {
    case SW_SHOWMAXIMIZED:
        EXPECT_TRUE(IsZoomed(windows.form));
        break;
    // Minimized without activation: the application is iconic, and the form is hidden and not in
    // the foreground.
    case SW_SHOWMINNOACTIVE:
        EXPECT_TRUE(IsIconic(windows.application));
        EXPECT_FALSE(IsWindowVisible(windows.form));
        EXPECT_NE(GetForegroundWindow(), windows.form);
        break;
    // Normal and minimized_and_active both end here: the test expects the form shown normally at
    // its designed place.
    default:
        EXPECT_TRUE(IsWindowVisible(windows.form));
        EXPECT_FALSE(IsZoomed(windows.form));
        EXPECT_FALSE(IsIconic(windows.application));
        EXPECT_EQ(WindowRect(windows.form), Rect(329, 234, 223, 287));
    }
}

// Sets the screen's density that programs started from now on find (Wine
// reads it from the user's settings when a program starts), and puts the
// old one back at the end.
class ScreenDensity {
public:
    explicit ScreenDensity(DWORD pixelsPerInch) {
        DWORD size = sizeof old_;
        // A DWORD is required; any failure, a missing value included, means there is nothing to
        // restore.
        hadOne_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &old_, &size) == ERROR_SUCCESS;
        Set(pixelsPerInch);
    }
    ~ScreenDensity() {
        // If no value existed before, the one set here is deleted rather than left behind.
        if (hadOne_) Set(old_);
        else RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
    }
    ScreenDensity(const ScreenDensity&) = delete;
    ScreenDensity& operator=(const ScreenDensity&) = delete;

private:
    static void Set(DWORD pixelsPerInch) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &pixelsPerInch, sizeof pixelsPerInch);
    }

    static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
    static constexpr const wchar_t* kValue = L"LogPixels";
    DWORD old_ = 0;
    bool hadOne_ = false;
};

// At 120 pixels per inch from the start: the controls follow the height of
// the text of the font of 8 points; the window keeps its outer size.
TEST(StartUp, ScalesToTheDensityOfTheScreenItStartsOn) {
    ASSERT_FALSE(programFile.empty()) << "the program's file is the first argument";
    // The program starts inside the scope and reads the density then; the setting is restored at
    // the block's end while the program keeps running.
    std::optional<StartedProgram> program;
    {
        const ScreenDensity density(120);
        program.emplace(static_cast<WORD>(SW_SHOWNORMAL));
    }
    HWND form = program->windows.form;
    ASSERT_NE(form, nullptr);
    // Group boxes are Button-class windows, taken as the first two children of the form, and the
    // upper box's first child as its button.
    HWND groupBox1 = FindWindowExW(form, nullptr, L"Button", nullptr);
    HWND groupBox2 = FindWindowExW(form, groupBox1, L"Button", nullptr);
    HWND button1 = FindWindowExW(groupBox1, nullptr, L"Button", nullptr);
    ASSERT_NE(button1, nullptr);
    ASSERT_NE(groupBox2, nullptr);

    LOGFONTW design{};
    design.lfHeight = -14;  // -11 at 96 pixels per inch
    design.lfCharSet = DEFAULT_CHARSET;
    wcscpy(design.lfFaceName, L"MS Sans Serif");
    HFONT font = CreateFontIndirectW(&design);
    // The text height of the design font, measured on the started form's window.
    const int textHeight = vcl::TextHeightOf(form, font);
    DeleteObject(font);
    EXPECT_GT(textHeight, 13);
    const auto scaled = [textHeight](int designed) { return MulDiv(designed, textHeight, 13); };
    // The window keeps its designed outer size at the new density.
    EXPECT_EQ(WindowRect(form), Rect(329, 234, 223, 287));
    EXPECT_EQ(PlaceOf(button1), Rect(scaled(8), scaled(16), scaled(201), scaled(25)));
    EXPECT_EQ(PlaceOf(groupBox1).bottom, scaled(57));
    EXPECT_EQ(PlaceOf(groupBox2).top, scaled(57));
}

// How the layer finds the screen's density: by the per-monitor calls, or,
// as on systems without them (Windows 7 to 8.1), by the system-wide density.
// Wine has every call, so the second is forced.
struct DensityRoute {
    const char* name;
    bool systemWide;
};

constexpr DensityRoute kPerMonitor{"per_monitor", false};
constexpr DensityRoute kSystemWide{"system_wide", true};

// The message font that the system's settings give at 96 pixels per inch.
LONG MessageFontHeightAt96() {
    const auto parametersForDpi =
        User32Call<BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Gives 0 if the call is missing or fails, and the caller then skips the font check.
    if (!parametersForDpi || !parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, 96)) return 0;
    return metrics.lfMessageFont.lfHeight;
}

// Run in a test program of its own started at 120 pixels per inch: the form
// and a message box at that density, found by `route`.
void FormAndBoxFollowTheDensity(const DensityRoute& route) {
    // The screen must already report 120 pixels per inch in this process; otherwise the setting
    // took no effect and nothing else is checked.
    ASSERT_EQ(GetDeviceCaps(vcl::TDeviceContext(nullptr).Handle(), LOGPIXELSX), 120) << "started at 120 pixels per inch";
    std::optional<vcl::TDensityCallsScope> withoutPerMonitorCalls;
    // For the system_wide route, a scope built from an empty TDensityCalls is held for the whole
    // test.
    if (route.systemWide) withoutPerMonitorCalls.emplace(vcl::TDensityCalls{});
    vcl::Application.Initialize();
    vcl::Application.CreateForm(Form1);
    Form1->Show();
    HWND window = HandleOf(*Form1);
    ASSERT_TRUE(PumpUntil([window] { return GetActiveWindow() == window; }));
    // The same checks as a density change at run time, here applied to a form that started at 120.
    ExpectTheFormAt120(Rect(329, 234, 223, 287));

    // The box: margins of 12 and a button of 75 x 23 at 96 pixels per inch,
    // the system's message font, all at the screen's density.
    ModalDriver driver;
    driver.CloseBox();
    vcl::MessageDlg("Fatal error: File not found", vcl::mtError, {vcl::mbOK}, 0);
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_TRUE(driver.Finished());
    ASSERT_EQ(driver.boxes.size(), 1u);
    const SeenBox& box = driver.boxes[0];
    // At 120, the 12-pixel margin becomes 15 and the 75 x 23 button becomes 94 x 29: 12 x 1.25 =
    // 15, 75 x 1.25 = 93.75 and 23 x 1.25 = 28.75, rounded.
    EXPECT_EQ(box.iconPlace.left, 15);
    EXPECT_EQ(box.iconPlace.top, 15);
    EXPECT_EQ(box.buttonFrame.right - box.buttonFrame.left, 94);
    EXPECT_EQ(box.buttonFrame.bottom - box.buttonFrame.top, 29);
    if (const LONG at96 = MessageFontHeightAt96()) {
        // For example, a height of -12 at 96 becomes MulDiv(-12, 120, 96) = -15.
        EXPECT_EQ(box.fontHeight, MulDiv(at96, 120, 96));
    }
    const RECT screenArea = MonitorOfForm().rcMonitor;
    EXPECT_LE(std::abs((box.frame.left - screenArea.left) - (screenArea.right - box.frame.right)), 1);
    EXPECT_LE(std::abs((box.frame.top - screenArea.top) - (screenArea.bottom - box.frame.bottom)), 1);

    // The form is closed through the loop, as in TearDown.
    PostMessageW(window, WM_CLOSE, 0, 0);
    vcl::Application.Run();
}

// Started only by StartedAt120Test, never in a run of its own.
TEST(AtTheScreensDensity, DISABLED_per_monitor) { FormAndBoxFollowTheDensity(kPerMonitor); }
TEST(AtTheScreensDensity, DISABLED_system_wide) { FormAndBoxFollowTheDensity(kSystemWide); }

// This test program again, running one of the tests above, from a start at
// 120 pixels per inch.
class StartedAt120Test : public ::testing::TestWithParam<DensityRoute> {};

TEST_P(StartedAt120Test, FormAndMessageBoxFollowTheDensity) {
    std::wstring self(MAX_PATH, L'\0');
    // The path of this test program itself; a longer path is cut at MAX_PATH.
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    // The program's file goes first, as main expects, followed by flags that run exactly one
    // disabled test, such as AtTheScreensDensity.DISABLED_system_wide.
    std::wstring commandLine = L"\"" + self + L"\" \"" + programFile.wstring() +
                               L"\" --gtest_also_run_disabled_tests --gtest_filter=AtTheScreensDensity.DISABLED_" +
                               Wide(GetParam().name);
    // Set before the child starts, since the density is read at start, and restored after the
    // child has exited.
    const ScreenDensity density(120);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // its report goes where this one's goes
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Handle inheritance lets the child write to the standard handles passed in startup.
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process));
    // Waits up to two minutes for the child test to end.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120'000), WAIT_OBJECT_0);
    // status starts nonzero, so an exit code that cannot be read counts as a failure.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u) << "the test at 120 pixels per inch failed: its output is above";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

INSTANTIATE_TEST_SUITE_P(Routes, StartedAt120Test, ::testing::Values(kPerMonitor, kSystemWide),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Requests, StartUpTest,
                         ::testing::Values(SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED),
                         [](const auto& info) {
                             // Each show request is named for its case; SW_SHOWNORMAL takes the
                             // default name.
                             switch (info.param) {
                             case SW_SHOWMAXIMIZED: return std::string("maximized");
                             case SW_SHOWMINNOACTIVE: return std::string("minimized_without_activation");
                             case SW_SHOWMINIMIZED: return std::string("minimized_and_active");
                             }
                             return std::string("normal");
                         });

}  // namespace

// The program's file comes as the first argument, given the Unix way under
// Wine, whose drive Z: is the Unix root.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The argument becomes a Windows path; without it, programFile stays empty and the tests that
    // start the program stop at their first assertion.
    if (argc > 1) programFile = WindowsPathOf(argv[1]);
    return RUN_ALL_TESTS();
}
