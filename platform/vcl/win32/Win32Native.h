// The windows behind the components on Windows, the helpers that the
// layer's Windows files share, and what tests look at of what Windows shows.
#pragma once

#include <windows.h>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace vcl {

class TWin32Control : public TNativeControl {
public:
    explicit TWin32Control(HWND handle) : handle_(handle) {}
    HWND Handle() const { return handle_; }

    // The place as the screen's density makes it: the designed one scaled.
    TBounds placed;

private:
    HWND handle_;
};

// The window of a control whose form has made its window.
inline HWND HandleOf(const TControl& control) { return static_cast<TWin32Control*>(control.Native())->Handle(); }

struct TNativeApplication {
    HWND window = nullptr;  // owns the forms and is the application's entry in the task bar
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    bool minimized = false;  // the forms hidden while the application is minimized
};

// The control behind the window `handle`, or nullptr.
TControl* ControlOf(HWND handle);
void SetControlOf(HWND handle, TControl* control);

// The form that owns the window `handle`, or nullptr.
TForm* FormOf(HWND handle);

// The program's own module, which its windows and resources belong to.
inline HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// A failed call of the system, as its last error.
[[noreturn]] void ThrowLastError(const char* what);

// Registers the window class `name` of the program once.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HICON smallIcon);

HCURSOR CursorOf(TCursor cursor);

// A visible child window of `parent` of the class `windowClass`, at `place`
// in the parent's client area, in `font`.
HWND AddChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, const RECT& place,
              HFONT font);

// A device context of `window`, or of the whole screen for nullptr, with
// `font` selected when one is given; released with itself.
class TDeviceContext {
public:
    explicit TDeviceContext(HWND window, HFONT font = nullptr);
    ~TDeviceContext();
    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;

    HDC Handle() const { return dc_; }

private:
    const HWND window_;
    const HDC dc_;
    HGDIOBJ previous_ = nullptr;  // the font that `font` replaced
};

// The height of a line of text in `font`, as `window` shows it.
int TextHeightOf(HWND window, HFONT font);

// The window a dialog belongs to: the active one, else the main form.
HWND DialogOwner();

// The monitor that `window` is on, or the primary one.
MONITORINFO MonitorOf(HWND window);

}  // namespace vcl
