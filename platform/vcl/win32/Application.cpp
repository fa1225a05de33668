// The application on Windows: its own window, which owns the forms and is
// the application's entry in the task bar with the program's title and
// icon; minimizing and restoring through it; and the message loop.
#include "platform/vcl/Forms.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/win32/Win32Form.h"

namespace vcl {
namespace {

constexpr wchar_t kApplicationClass[] = L"MorvekCoDecApplication";

void RestoreApplication() {
    TNativeApplication& application = Application.Native();
    if (!application.minimized || !Application.MainForm()) return;
    application.minimized = false;
    HWND form = HandleOf(*Application.MainForm());
    ShowWindow(form, SW_SHOW);
    SetActiveWindow(form);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* mainForm = Application.MainForm();
    switch (message) {
    case WM_CLOSE:
        if (mainForm) PostMessageW(HandleOf(*mainForm), WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_MINIMIZE || !mainForm) break;
        MinimizeApplication();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED) RestoreApplication();
        break;
    case WM_SETFOCUS:
        // The application's own window has nothing to type into: the focus
        // goes to the form, or to the modal window in front of it.
        if (mainForm && IsWindowVisible(HandleOf(*mainForm))) SetActiveWindow(GetLastActivePopup(HandleOf(*mainForm)));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The program file's name up to its first dot, its first letter as stored
// and the rest in lower case.
std::wstring ApplicationTitle() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    std::wstring title = path.substr(path.find_last_of(L"\\/") + 1);
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1) CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

HICON LoadApplicationIcon(int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(Instance(), L"ApplicationIcon", IMAGE_ICON, GetSystemMetrics(metricX),
                                         GetSystemMetrics(metricY), LR_DEFAULTCOLOR));
}

// The first ShowWindow of a process may be given the launcher's request in
// place of its own; a second one is not.
void ShowApplicationWindow(HWND window, int command) {
    ShowWindow(window, command);
    ShowWindow(window, command);
}

// Enter clicks the focused button of a form, as Space does; the other
// dialog keys of a window with controls (a form, the progress window: any
// of the program's windows but the application's own) go to the system's
// handling of them, everything else to its window.
void Dispatch(MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        if (auto* button = dynamic_cast<TButton*>(ControlOf(message.hwnd))) return button->Click();
    }
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && root != Application.Native().window && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

void MinimizeApplication() {
    TNativeApplication& application = Application.Native();
    application.minimized = true;
    ShowWindow(HandleOf(*Application.MainForm()), SW_HIDE);
    ShowWindow(application.window, SW_MINIMIZE);
}

TApplication::TApplication() : native_(std::make_unique<TNativeApplication>()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    terminated_ = false;
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    native_->icon = LoadApplicationIcon(SM_CXICON, SM_CYICON);
    native_->smallIcon = LoadApplicationIcon(SM_CXSMICON, SM_CYSMICON);
    RegisterWindowClass(kApplicationClass, ApplicationProc, native_->icon, native_->smallIcon);
    RegisterFormClass(native_->icon, native_->smallIcon);
    // A window of no size in the middle of the screen: it owns the forms, so
    // that the task bar shows the application rather than a form.
    native_->window = CreateWindowExW(0, kApplicationClass, ApplicationTitle().c_str(),
                                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                      nullptr, nullptr, Instance(), nullptr);
    if (!native_->window) ThrowLastError("CreateWindowExW");
}

// The launcher's request: maximized is honoured although the form offers no
// maximize box, minimized without activation minimizes the application,
// anything else shows the form at its designed place and size.
void TApplication::Run() {
    if (mainForm_ && !terminated_) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        const int request = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWNORMAL;
        HWND form = HandleOf(*mainForm_);
        if (request == SW_SHOWMINNOACTIVE) {
            native_->minimized = true;
            ShowApplicationWindow(native_->window, SW_SHOWMINNOACTIVE);
        } else {
            ShowApplicationWindow(native_->window, SW_SHOWNOACTIVATE);
            ShowWindow(form, request == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
            SetForegroundWindow(form);
        }
        MSG message;
        while (!terminated_) {
            if (GetMessageW(&message, nullptr, 0, 0) <= 0) terminated_ = true;
            else Dispatch(message);
        }
    }
    Finish();
}

void TApplication::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) terminated_ = true;
        else Dispatch(message);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::Finish() {
    Screen.SetCursor(TCursor::crDefault);
    forms_.clear();
    mainForm_ = nullptr;
    DestroyWindow(native_->window);
    *native_ = {};
    // The request to quit has done its work; a next start must not see it.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace vcl
