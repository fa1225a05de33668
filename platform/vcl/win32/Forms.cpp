#include "platform/vcl/Forms.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <system_error>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/win32/Win32Native.h"

namespace vcl {
namespace {

constexpr wchar_t kControlProperty[] = L"MorvekCoDec.Control";  // the TControl behind a window
constexpr wchar_t kFormClass[] = L"MorvekCoDecForm";
constexpr wchar_t kApplicationClass[] = L"MorvekCoDecApplication";
constexpr int kFirstControlId = 100;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

TControl* ControlOf(HWND handle) { return static_cast<TControl*>(GetPropW(handle, kControlProperty)); }

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// The state of a form's window besides its handle.
class TWin32Form final : public TWin32Control {
public:
    using TWin32Control::TWin32Control;
    ~TWin32Form() override {
        DestroyWindow(Handle());
        if (font) DeleteObject(font);
    }

    HFONT font = nullptr;
    int textHeight = 0;  // of the font at the window's density
    int scrollPosition = 0;
    HWND focused = nullptr;  // the control that had the focus when the form was last deactivated
};

TWin32Form& NativeOf(const TForm& form) { return *static_cast<TWin32Form*>(form.Native()); }
TWin32Control& NativeOf(const TControl& control) { return *static_cast<TWin32Control*>(control.Native()); }

// A button's click, from the mouse or from Space, which the button reports
// to its parent.
bool ClickCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED || !lParam) return false;
    auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam)));
    if (!button) return false;
    button->Click();
    return true;
}

// Group boxes hand their buttons' clicks on to the buttons.
LRESULT CALLBACK GroupBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_COMMAND && ClickCommand(wParam, lParam)) return 0;
    return DefSubclassProc(handle, message, wParam, lParam);
}

// Makes the windows of `parent`'s controls in tab order, which is the order
// the dialog keys follow.
void CreateChildWindows(const TControl& parent, HWND parentWindow, int& nextId) {
    for (TControl* control : parent.Controls()) {
        const bool button = dynamic_cast<TButton*>(control) != nullptr;
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (button ? BS_PUSHBUTTON | WS_TABSTOP : BS_GROUPBOX);
        const std::wstring caption = rtl::win32::WideForDisplay(control->Caption);
        HWND handle = CreateWindowExW(button ? 0 : WS_EX_CONTROLPARENT, WC_BUTTONW, caption.c_str(), style, 0, 0, 0, 0,
                                      parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                                      Instance(), nullptr);
        if (!handle) ThrowLastError("CreateWindowExW");
        SetPropW(handle, kControlProperty, control);
        if (!button) SetWindowSubclass(handle, GroupBoxProc, 0, 0);
        control->SetNative(std::make_unique<TWin32Control>(handle));
        CreateChildWindows(*control, handle, nextId);
    }
}

void ForEachControl(const TControl& parent, const std::function<void(TControl&)>& action) {
    for (TControl* control : parent.Controls()) {
        action(*control);
        ForEachControl(*control, action);
    }
}

std::vector<TControl*> TopAligned(const TForm& form) {
    std::vector<TControl*> aligned;
    for (TControl* control : form.Controls())
        if (control->Align == alTop) aligned.push_back(control);
    std::stable_sort(aligned.begin(), aligned.end(), [](auto* a, auto* b) { return a->Bounds.Top < b->Bounds.Top; });
    return aligned;
}

// The height the form's controls take: the stack of the top-aligned ones,
// or the lowest bottom of the others.
int ContentHeight(const TForm& form) {
    int height = 0;
    for (TControl* control : TopAligned(form)) height += NativeOf(*control).placed.Height;
    for (TControl* control : form.Controls()) {
        const TBounds& placed = NativeOf(*control).placed;
        if (control->Align == alNone) height = std::max(height, placed.Top + placed.Height);
    }
    return height;
}

// Sets the vertical scroll bar to the client height (showing it only when
// the controls do not fit, which narrows the client area), then places the
// controls: the top-aligned ones stacked at the full client width, the
// others where they were designed, all moved up by the scroll position.
void Layout(const TForm& form) {
    TWin32Form& native = NativeOf(form);
    HWND window = native.Handle();
    RECT client;
    GetClientRect(window, &client);
    const int content = ContentHeight(form);
    native.scrollPosition = std::clamp(native.scrollPosition, 0, std::max(0, content - static_cast<int>(client.bottom)));
    SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, content - 1,
                   static_cast<UINT>(client.bottom), native.scrollPosition, 0};
    SetScrollInfo(window, SB_VERT, &bar, TRUE);
    GetClientRect(window, &client);

    int top = -native.scrollPosition;
    for (TControl* control : TopAligned(form)) {
        const int height = NativeOf(*control).placed.Height;
        SetWindowPos(HandleOf(*control), nullptr, 0, top, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
        top += height;
    }
    for (TControl* control : form.Controls()) {
        if (control->Align != alNone) continue;
        const TBounds& placed = NativeOf(*control).placed;
        SetWindowPos(HandleOf(*control), nullptr, placed.Left, placed.Top - native.scrollPosition, placed.Width,
                     placed.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The font keeps its designed size in inches; on a screen of another density
// the controls grow or shrink with the height of its text.
void ApplyDensity(const TForm& form, int pixelsPerInch) {
    TWin32Form& native = NativeOf(form);
    LOGFONTW design{};
    design.lfHeight = MulDiv(form.Font.Height, pixelsPerInch, form.PixelsPerInch);
    design.lfWeight = FW_NORMAL;
    design.lfCharSet = static_cast<BYTE>(form.Font.Charset);
    wcsncpy(design.lfFaceName, rtl::win32::WideForDisplay(form.Font.Name).c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&design);
    if (!font) ThrowLastError("CreateFontIndirectW");
    native.textHeight = TextHeightOf(native.Handle(), font);
    const int textHeight = pixelsPerInch == form.PixelsPerInch ? form.TextHeight : native.textHeight;
    SendMessageW(native.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ForEachControl(form, [&](TControl& control) {
        TWin32Control& child = NativeOf(control);
        child.placed = Scaled(control.Bounds, textHeight, form.TextHeight);
        SendMessageW(child.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        if (control.Parent() != &form)
            SetWindowPos(child.Handle(), nullptr, child.placed.Left, child.placed.Top, child.placed.Width,
                         child.placed.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    });
    if (native.font) DeleteObject(native.font);
    native.font = font;
    Layout(form);
}

void ScrollTo(const TForm& form, int position) {
    NativeOf(form).scrollPosition = position;
    Layout(form);
}

void Scroll(const TForm& form, WPARAM request) {
    HWND window = HandleOf(form);
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &bar);
    const int line = NativeOf(form).textHeight;
    switch (LOWORD(request)) {
    case SB_LINEUP: return ScrollTo(form, bar.nPos - line);
    case SB_LINEDOWN: return ScrollTo(form, bar.nPos + line);
    case SB_PAGEUP: return ScrollTo(form, bar.nPos - static_cast<int>(bar.nPage));
    case SB_PAGEDOWN: return ScrollTo(form, bar.nPos + static_cast<int>(bar.nPage));
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return ScrollTo(form, bar.nTrackPos);
    case SB_TOP: return ScrollTo(form, 0);
    case SB_BOTTOM: return ScrollTo(form, bar.nMax);
    }
}

// Minimizing the main form minimizes the application: its entry in the task
// bar shows it minimized, and the form is hidden until it is restored.
void MinimizeApplication() {
    TNativeApplication& application = Application.Native();
    application.minimized = true;
    ShowWindow(HandleOf(*Application.MainForm()), SW_HIDE);
    ShowWindow(application.window, SW_MINIMIZE);
}

void RestoreApplication() {
    TNativeApplication& application = Application.Native();
    if (!application.minimized || !Application.MainForm()) return;
    application.minimized = false;
    HWND form = HandleOf(*Application.MainForm());
    ShowWindow(form, SW_SHOW);
    SetActiveWindow(form);
}

void Activate(TWin32Form& native, WPARAM state) {
    HWND window = native.Handle();
    if (LOWORD(state) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) native.focused = focus;
        return;
    }
    HWND target = native.focused && IsWindow(native.focused) ? native.focused : GetNextDlgTabItem(window, nullptr, FALSE);
    if (target) SetFocus(target);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = dynamic_cast<TForm*>(ControlOf(window));
    if (!form || !form->Native()) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CLOSE:
        // The form stays on screen until the application has finished what
        // it is doing.
        if (Application.MainForm() == form) Application.Terminate();
        else ShowWindow(window, SW_HIDE);
        return 0;
    case WM_SIZE:
        Layout(*form);
        return 0;
    case WM_VSCROLL:
        Scroll(*form, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        ScrollTo(*form, NativeOf(*form).scrollPosition -
                            GET_WHEEL_DELTA_WPARAM(wParam) * 3 * NativeOf(*form).textHeight / WHEEL_DELTA);
        return 0;
    case WM_COMMAND:
        if (ClickCommand(wParam, lParam)) return 0;
        break;
    case WM_SETCURSOR:
        if (Screen.Cursor() == TCursor::crDefault) break;
        ::SetCursor(CursorOf(Screen.Cursor()));
        return TRUE;
    case WM_ACTIVATE:
        Activate(NativeOf(*form), wParam);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_MINIMIZE || Application.MainForm() != form) break;
        MinimizeApplication();
        return 0;
    case WM_DPICHANGED: {
        // The window keeps its outer size; its controls follow the font.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
        ApplyDensity(*form, HIWORD(wParam));
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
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

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    if (GetClassInfoExW(Instance(), name, &windowClass)) return;
    windowClass = {sizeof windowClass, 0, procedure, 0, 0, Instance(), icon, LoadCursorW(nullptr, IDC_ARROW),
                   GetSysColorBrush(COLOR_BTNFACE), nullptr, name, smallIcon};
    if (!RegisterClassExW(&windowClass)) ThrowLastError("RegisterClassExW");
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

// Enter clicks the focused button, as Space does; the other dialog keys of
// a form (Tab, Space) go to the system's handling of them, everything else
// to its window.
void Dispatch(MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        if (auto* button = dynamic_cast<TButton*>(ControlOf(message.hwnd))) return button->Click();
    }
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && FormOf(root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

TForm* FormOf(HWND handle) { return dynamic_cast<TForm*>(ControlOf(handle)); }

int TextHeightOf(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

void TForm::CreateNativeWindow() {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS;
    if (BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
    const TNativeApplication& application = Application.Native();
    const std::wstring caption = rtl::win32::WideForDisplay(Caption);
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, caption.c_str(), style, Bounds.Left, Bounds.Top,
                                  Bounds.Width, Bounds.Height, application.window, nullptr, Instance(), nullptr);
    if (!window) ThrowLastError("CreateWindowExW");
    SetNative(std::make_unique<TWin32Form>(window));
    SetPropW(window, kControlProperty, static_cast<TControl*>(this));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(application.icon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(application.smallIcon));
    int nextId = kFirstControlId;
    CreateChildWindows(*this, window, nextId);
    ApplyDensity(*this, static_cast<int>(GetDpiForWindow(window)));
}

void TForm::Show() {
    ShowWindow(HandleOf(*this), SW_SHOWNORMAL);
    SetForegroundWindow(HandleOf(*this));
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
    RegisterWindowClass(kFormClass, FormProc, native_->icon, native_->smallIcon);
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
