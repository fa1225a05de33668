// A form's window on Windows: made with its controls' windows in tab order,
// and its messages: clicks, closing, sizing and scrolling, the focus, the
// minimize box, the cursor and a change of the monitor's density.
#include <windows.h>
#include <commctrl.h>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/win32/Density.h"
#include "platform/vcl/win32/Win32Form.h"

namespace vcl {
namespace {

constexpr wchar_t kFormClass[] = L"MorvekCoDecForm";
constexpr int kFirstControlId = 100;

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
        SetControlOf(handle, control);
        if (!button) SetWindowSubclass(handle, GroupBoxProc, 0, 0);
        control->SetNative(std::make_unique<TWin32Control>(handle));
        CreateChildWindows(*control, handle, nextId);
    }
}

// The focus leaves with the form and comes back to the control that had it,
// at first the first one in tab order.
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
    auto* form = FormOf(window);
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

}  // namespace

TWin32Form::~TWin32Form() {
    DestroyWindow(Handle());
    if (font) DeleteObject(font);
}

void RegisterFormClass(HICON icon, HICON smallIcon) { RegisterWindowClass(kFormClass, FormProc, icon, smallIcon); }

void TForm::CreateNativeWindow() {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS;
    if (BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
    const TNativeApplication& application = Application.Native();
    const std::wstring caption = rtl::win32::WideForDisplay(Caption);
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, caption.c_str(), style, Bounds.Left,
                                  Bounds.Top, Bounds.Width, Bounds.Height, application.window, nullptr, Instance(),
                                  nullptr);
    if (!window) ThrowLastError("CreateWindowExW");
    SetNative(std::make_unique<TWin32Form>(window));
    SetControlOf(window, this);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(application.icon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(application.smallIcon));
    int nextId = kFirstControlId;
    CreateChildWindows(*this, window, nextId);
    ApplyDensity(*this, DensityOf(window));
}

void TForm::Show() {
    ShowWindow(HandleOf(*this), SW_SHOWNORMAL);
    SetForegroundWindow(HandleOf(*this));
}

}  // namespace vcl
