/*
 * Gives each window a link to the TControl it belongs to and turns Windows failures into
 * exceptions. It also provides helpers shared by the dialogs and forms: child windows created with
 * a font, window classes registered once per module, a device context scoped to a font, text
 * height, the owner for a dialog and the owner's monitor.
 */
#include "platform/vcl/win32/Win32Native.h"

#include <system_error>

namespace vcl {
namespace {

constexpr wchar_t kControlProperty[] = L"MorvekCoDec.Control";  // the TControl behind a window

}  // namespace

// Null for a window that was never given a control.
TControl* ControlOf(HWND handle) { return static_cast<TControl*>(GetPropW(handle, kControlProperty)); }

void SetControlOf(HWND handle, TControl* control) { SetPropW(handle, kControlProperty, control); }

// Null also when the window's control is not a form.
TForm* FormOf(HWND handle) { return dynamic_cast<TForm*>(ControlOf(handle)); }

void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

HWND AddChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, const RECT& place,
              HFONT font) {
    HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    // FALSE sets the font without redrawing the child now.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    // Registered once per module: a later call with another procedure or other icons keeps the
    // first class.
    if (GetClassInfoExW(Instance(), name, &windowClass)) return;
    windowClass = {sizeof windowClass, 0, procedure, 0, 0, Instance(), icon, LoadCursorW(nullptr, IDC_ARROW),
                   GetSysColorBrush(COLOR_BTNFACE), nullptr, name, smallIcon};
    if (!RegisterClassExW(&windowClass)) ThrowLastError("RegisterClassExW");
}

TDeviceContext::TDeviceContext(HWND window, HFONT font) : window_(window), dc_(GetDC(window)) {
    // The DC's own font is kept so that the destructor can put it back before the DC is released.
    if (font) previous_ = SelectObject(dc_, font);
}

TDeviceContext::~TDeviceContext() {
    if (previous_) SelectObject(dc_, previous_);
    ReleaseDC(window_, dc_);
}

int TextHeightOf(HWND window, HFONT font) {
    const TDeviceContext dc(window, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Handle(), &metrics);
    return metrics.tmHeight;
}

HWND DialogOwner() {
    // Without an active window of this thread, the main form owns the dialog, or nothing does.
    if (HWND active = GetActiveWindow()) return active;
    return Application.MainForm() ? HandleOf(*Application.MainForm()) : nullptr;
}

MONITORINFO MonitorOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // A window on no monitor, or a null window, takes the primary monitor.
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor;
}

}  // namespace vcl
