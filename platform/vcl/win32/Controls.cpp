#include "platform/vcl/Controls.h"

#include "platform/vcl/win32/Win32Native.h"

namespace vcl {

HCURSOR CursorOf(TCursor cursor) {
    switch (cursor) {
    case TCursor::crHourGlass: return LoadCursorW(nullptr, IDC_WAIT);
    case TCursor::crAppStart: return LoadCursorW(nullptr, IDC_APPSTARTING);
    case TCursor::crDefault: break;
    }
    return LoadCursorW(nullptr, IDC_ARROW);
}

// The forms show the screen's cursor when they are asked for one
// (WM_SETCURSOR); it is shown at once too, since a command that never
// dispatches window messages would not ask.
void TScreen::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    POINT mouse;
    GetCursorPos(&mouse);
    HWND under = WindowFromPoint(mouse);
    if (cursor == TCursor::crDefault && under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId())
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    else
        ::SetCursor(CursorOf(cursor));
}

}  // namespace vcl
