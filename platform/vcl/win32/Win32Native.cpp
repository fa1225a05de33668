#include "platform/vcl/win32/Win32Native.h"

#include <system_error>

namespace vcl {
namespace {

constexpr wchar_t kControlProperty[] = L"MorvekCoDec.Control";  // the TControl behind a window

}  // namespace

TControl* ControlOf(HWND handle) { return static_cast<TControl*>(GetPropW(handle, kControlProperty)); }

void SetControlOf(HWND handle, TControl* control) { SetPropW(handle, kControlProperty, control); }

TForm* FormOf(HWND handle) { return dynamic_cast<TForm*>(ControlOf(handle)); }

void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    if (GetClassInfoExW(Instance(), name, &windowClass)) return;
    windowClass = {sizeof windowClass, 0, procedure, 0, 0, Instance(), icon, LoadCursorW(nullptr, IDC_ARROW),
                   GetSysColorBrush(COLOR_BTNFACE), nullptr, name, smallIcon};
    if (!RegisterClassExW(&windowClass)) ThrowLastError("RegisterClassExW");
}

int TextHeightOf(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

}  // namespace vcl
