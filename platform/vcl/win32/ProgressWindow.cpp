// The progress window on Windows: a window of its own class with a text, a
// progress bar of the common controls and a Cancel button, in the system's
// message font at the window's density.
#include "platform/vcl/ProgressWindow.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/win32/Density.h"
#include "platform/vcl/win32/Win32Native.h"

namespace vcl {

namespace {

constexpr wchar_t kProgressClass[] = L"MorvekCoDecProgress";
// The bar counts in percent, so that what an accessibility client reads as
// its value (the position in its range) is the percentage it shows.
constexpr int kBarSteps = 100;
constexpr DWORD kUpdateMilliseconds = 100;
constexpr int kTextId = 100;
constexpr int kBarId = 101;
constexpr int kHeadingId = 102;

}  // namespace

struct TNativeProgressWindow {
    HWND window = nullptr;
    HWND heading = nullptr;
    HWND text = nullptr;
    HWND bar = nullptr;
    HWND cancel = nullptr;
    HFONT font = nullptr;
    std::function<void()> pressCancel;
};

namespace {

// Cancel, Esc and the close box all press Cancel.
LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* native = reinterpret_cast<TNativeProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && native) native->pressCancel();
        return 0;
    case WM_CLOSE:
        if (native) native->pressCancel();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A third of the screen's width; the heading, the text, the bar, Cancel
// below on the right; centred on the screen. The text is made first, the
// heading after it.
void Create(TNativeProgressWindow& native, const std::string& caption) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const TNativeApplication& application = Application.Native();
    RegisterWindowClass(kProgressClass, ProgressProc, application.icon, application.smallIcon);
    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    native.window = CreateWindowExW(WS_EX_APPWINDOW, kProgressClass, rtl::win32::WideForDisplay(caption).c_str(), style,
                                    0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
    if (!native.window) ThrowLastError("CreateWindowExW");
    SetWindowLongPtrW(native.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&native));

    const int dpi = DensityOf(native.window);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    const NONCLIENTMETRICSW metrics = NonClientMetricsAt(dpi);
    native.font = CreateFontIndirectW(&metrics.lfMessageFont);
    const int margin = scaled(12);
    const int line = TextHeightOf(native.window, native.font);
    const int clientWidth = GetSystemMetrics(SM_CXSCREEN) / 3;
    const SIZE button{scaled(75), scaled(23)};
    const RECT headingPlace{margin, margin, clientWidth - margin, margin + line};
    const RECT textPlace{margin, headingPlace.bottom + margin / 2, clientWidth - margin,
                         headingPlace.bottom + margin / 2 + line};
    const RECT barPlace{margin, textPlace.bottom + margin / 2, clientWidth - margin,
                        textPlace.bottom + margin / 2 + scaled(15)};
    const RECT buttonPlace{clientWidth - margin - button.cx, barPlace.bottom + margin, clientWidth - margin,
                           barPlace.bottom + margin + button.cy};
    native.text = AddChild(native.window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, kTextId,
                           textPlace, native.font);
    native.heading = AddChild(native.window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kHeadingId,
                              headingPlace, native.font);
    native.bar = AddChild(native.window, PROGRESS_CLASSW, nullptr, 0, kBarId, barPlace, native.font);
    SendMessageW(native.bar, PBM_SETRANGE32, 0, kBarSteps);
    native.cancel = AddChild(native.window, L"BUTTON", L"Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL,
                             buttonPlace, native.font);

    RECT outer{0, 0, clientWidth, buttonPlace.bottom + margin};
    AdjustWindowRectAt(outer, style, WS_EX_APPWINDOW, dpi);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(native.window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// An event that is set once.
struct TNativeTaskEnd {
    HANDLE event = nullptr;
};

TTaskEnd::TTaskEnd() : native_(std::make_unique<TNativeTaskEnd>()) {
    native_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!native_->event) ThrowLastError("CreateEventW");
}

TTaskEnd::~TTaskEnd() { CloseHandle(native_->event); }

void TTaskEnd::Tell() { SetEvent(native_->event); }

TProgressWindow::TProgressWindow() : native_(std::make_unique<TNativeProgressWindow>()) {
    native_->pressCancel = [this] {
        cancelled_ = true;
        ShowWindow(native_->window, SW_HIDE);
        if (OnCancel) OnCancel();
    };
}

TProgressWindow::~TProgressWindow() {
    if (native_->window) DestroyWindow(native_->window);
    if (native_->font) DeleteObject(native_->font);
}

void TProgressWindow::Update() {
    TNativeProgressWindow& native = *native_;
    if (cancelled_ || (pausing_ && !(native.window && IsWindowVisible(native.window)))) return;
    if (!native.window) {
        if (Clock::now() - *started_ < ShowDelay) return;
        Create(native, Caption);
    }
    if (OnProgress) {
        const TProgress progress = OnProgress();
        const std::wstring heading = rtl::win32::WideForDisplay(progress.heading);
        SetWindowTextW(native.heading, heading.c_str());
        // A progress bar's window text is its accessible name.
        SetWindowTextW(native.bar, heading.c_str());
        SetWindowTextW(native.text, rtl::win32::WideForDisplay(progress.text).c_str());
        SendMessageW(native.bar, PBM_SETPOS, static_cast<WPARAM>(progress.fraction * kBarSteps), 0);
    }
    if (!IsWindowVisible(native.window)) {
        ShowWindow(native.window, SW_SHOWNORMAL);
        SetForegroundWindow(native.window);
        SetFocus(native.cancel);
    }
}

// The end is waited for together with the window's messages, so that the
// loop ends as soon as the task does.
void TProgressWindow::WaitFor(TTaskEnd& end) {
    auto nextUpdate = Clock::now();
    while (MsgWaitForMultipleObjects(1, &end.native_->event, FALSE, kUpdateMilliseconds, QS_ALLINPUT) !=
           WAIT_OBJECT_0) {
        Application.ProcessMessages();
        if (Clock::now() >= nextUpdate) {
            Update();
            nextUpdate = Clock::now() + std::chrono::milliseconds(kUpdateMilliseconds);
        }
    }
}

}  // namespace vcl
