#include "tests/support/win32/ExplorerStarts.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "tests/support/win32/Wide.h"

namespace testing_support {
namespace {

constexpr DWORD kPollInterval = 100;

// The text of `window`, a control of another program's: asked of the
// control itself, as GetWindowTextW across programs gives only a caption,
// and an edit control's text is none.
std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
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

std::vector<Box> BoxesOf(const Programs& programs) {
    std::vector<Box> all, boxes;
    EnumWindows(NoteBox, reinterpret_cast<LPARAM>(&all));
    std::copy_if(all.begin(), all.end(), std::back_inserter(boxes),
                 [&](const Box& box) { return StartedBy(programs, box.process); });
    return boxes;
}

}  // namespace

Program::Program(const std::filesystem::path& program, const std::string& command, const std::string& file) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + Wide(command) + L" \"" + Wide(file) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
        process_ = PROCESS_INFORMATION{};
}

Program::~Program() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::optional<DWORD> Program::ExitCode(DWORD timeout) const {
    DWORD code = 0;
    if (!process_.hProcess || WaitForSingleObject(process_.hProcess, timeout) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.hProcess, &code))
        return std::nullopt;
    return code;
}

Programs StartSelection(const std::filesystem::path& program, const std::string& command,
                        const std::vector<std::string>& files) {
    Programs programs;
    for (const std::string& file : files) programs.push_back(std::make_unique<Program>(program, command, file));
    return programs;
}

std::vector<Box> WaitForBoxes(const Programs& programs, std::size_t count, DWORD timeout) {
    const ULONGLONG until = GetTickCount64() + timeout;
    for (;;) {
        std::vector<Box> boxes = BoxesOf(programs);
        if (boxes.size() >= count || GetTickCount64() > until) return boxes;
        Sleep(kPollInterval);
    }
}

bool CloseBoxesUntilEnded(const Programs& programs, DWORD timeout) {
    const ULONGLONG until = GetTickCount64() + timeout;
    for (;;) {
        if (std::all_of(programs.begin(), programs.end(), [](const auto& program) { return program->ExitCode(0); }))
            return true;
        if (GetTickCount64() > until) return false;
        for (const Box& box : BoxesOf(programs)) PostMessageW(box.window, WM_CLOSE, 0, 0);
        Sleep(kPollInterval);
    }
}

}  // namespace testing_support
