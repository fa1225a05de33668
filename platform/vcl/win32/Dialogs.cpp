#include "platform/vcl/Dialogs.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/win32/Density.h"
#include "platform/vcl/win32/Win32Native.h"

namespace vcl {
namespace {

// The longest path that Windows accepts, 32,767 characters, and the
// terminating zero.
constexpr DWORD kPathCapacity = 32768;

// The window a dialog belongs to: the active one, else the main form.
HWND DialogOwner() {
    if (HWND active = GetActiveWindow()) return active;
    return Application.MainForm() ? HandleOf(*Application.MainForm()) : nullptr;
}

MONITORINFO MonitorOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor;
}

// Places the system's file dialog centred across the free area of the
// active window's monitor, a third of the spare height above it: when it
// first becomes active, and again whenever the dialog itself changes its
// size, until the user moves or sizes it.
class DialogPlacer {
public:
    explicit DialogPlacer(const RECT& area) : area_(area) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    ~DialogPlacer() {
        Unhook();
        current_ = nullptr;
    }
    DialogPlacer(const DialogPlacer&) = delete;
    DialogPlacer& operator=(const DialogPlacer&) = delete;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        DialogPlacer* placer = current_;
        const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
        if (code == HCBT_ACTIVATE && placer) placer->Activated(reinterpret_cast<HWND>(wParam));
        return next;
    }

    static LRESULT CALLBACK KeepPlaced(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data) {
        if (message == WM_ENTERSIZEMOVE || message == WM_NCDESTROY) RemoveWindowSubclass(dialog, KeepPlaced, id);
        const LRESULT result = DefSubclassProc(dialog, message, wParam, lParam);
        const auto* change = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (message == WM_WINDOWPOSCHANGED && !(change->flags & SWP_NOSIZE))
            reinterpret_cast<DialogPlacer*>(data)->Place(dialog);
        return result;
    }

    void Activated(HWND dialog) {
        wchar_t className[16] = {};
        GetClassNameW(dialog, className, 16);
        if (std::wstring_view(className) != L"#32770") return;
        Unhook();
        Place(dialog);
        SetWindowSubclass(dialog, KeepPlaced, 0, reinterpret_cast<DWORD_PTR>(this));
    }

    void Place(HWND dialog) const {
        RECT frame;
        GetWindowRect(dialog, &frame);
        const LONG width = frame.right - frame.left;
        const LONG height = frame.bottom - frame.top;
        SetWindowPos(dialog, nullptr, area_.left + (area_.right - area_.left - width) / 2,
                     area_.top + (area_.bottom - area_.top - height) / 3, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Unhook() {
        if (hook_) UnhookWindowsHookEx(hook_);
        hook_ = nullptr;
    }

    static inline DialogPlacer* current_ = nullptr;
    RECT area_;
    HHOOK hook_ = nullptr;
};

// What the box shows, and the font it made for it.
struct BoxContent {
    std::wstring caption;
    std::wstring text;
    LPCWSTR icon;
    RECT screen;
    HFONT font = nullptr;
};

HWND AddChild(HWND box, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, const RECT& place,
              HFONT font) {
    HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

SIZE TextExtent(HWND box, HFONT font, const std::wstring& text, int wrapWidth) {
    HDC dc = GetDC(box);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT extent{0, 0, wrapWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, previous);
    ReleaseDC(box, dc);
    return {extent.right + 1, extent.bottom};  // + 1: a line that fits must not wrap
}

// The icon beside the text, wrapped at half the screen's width, and one OK
// button centred below, in the system's message font; the box centred on
// the screen.
void LayOutBox(HWND box, BoxContent& content) {
    const int dpi = DensityOf(box);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    const NONCLIENTMETRICSW metrics = NonClientMetricsAt(dpi);
    content.font = CreateFontIndirectW(&metrics.lfMessageFont);

    const int margin = scaled(12);
    const int iconSize = SystemMetricAt(SM_CXICON, dpi);
    const SIZE text = TextExtent(box, content.font, content.text, (content.screen.right - content.screen.left) / 2);
    const SIZE button{scaled(75), scaled(23)};
    const RECT iconPlace{margin, margin, margin + iconSize, margin + iconSize};
    const RECT textPlace{iconPlace.right + margin, margin, iconPlace.right + margin + text.cx, margin + text.cy};
    const int clientWidth = std::max<int>(textPlace.right + margin, button.cx + 2 * margin);
    const int buttonTop = std::max(iconPlace.bottom, textPlace.bottom) + margin;
    const RECT buttonPlace{(clientWidth - button.cx) / 2, buttonTop, (clientWidth + button.cx) / 2,
                           buttonTop + button.cy};

    HWND icon = AddChild(box, L"STATIC", nullptr, SS_ICON, -1, iconPlace, content.font);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, content.icon)), 0);
    AddChild(box, L"STATIC", content.text.c_str(), SS_LEFT | SS_NOPREFIX, -1, textPlace, content.font);
    SetFocus(AddChild(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, buttonPlace, content.font));

    RECT outer{0, 0, clientWidth, buttonPlace.bottom + margin};
    AdjustWindowRectAt(outer, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)),
                       static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)), dpi);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const RECT& screen = content.screen;
    SetWindowPos(box, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Enter and Esc both end the box through its one button.
INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* content = reinterpret_cast<BoxContent*>(lParam);
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        SetWindowTextW(box, content->caption.c_str());
        LayOutBox(box, *content);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(box, IDOK);
        return TRUE;
    case WM_DESTROY:
        if (auto* content = reinterpret_cast<BoxContent*>(GetWindowLongPtrW(box, DWLP_USER))) DeleteObject(content->font);
        return FALSE;
    }
    return FALSE;
}

// An empty dialog: the box makes its own controls.
struct alignas(DWORD) BoxTemplate {
    DLGTEMPLATE dialog;
    WORD menu = 0;
    WORD windowClass = 0;
    WORD title = 0;
};

}  // namespace

bool TOpenDialog::Execute() {
    if (Application.Terminated()) return false;
    HWND owner = DialogOwner();
    std::wstring path = rtl::win32::WideFromUtf8(FileName).value_or(std::wstring());
    if (path.size() >= kPathCapacity) path.clear();
    path.resize(kPathCapacity, L'\0');
    const std::wstring title = rtl::win32::WideForDisplay(Title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kPathCapacity;
    dialog.nFilterIndex = 1;
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();  // the system's own title when none is set
    // The dialog would otherwise make the chosen file's folder the process's
    // current folder, which Windows then will not let anyone remove.
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | (Options & ofHideReadOnly ? OFN_HIDEREADONLY : 0) |
                   (Options & ofEnableSizing ? OFN_ENABLESIZING : 0);

    const TNormalCursorScope normalCursor;
    const DialogPlacer placer(MonitorOf(owner).rcWork);
    if (!GetOpenFileNameW(&dialog)) {
        // Zero when the user cancelled; else the dialog itself failed.
        if (const DWORD error = CommDlgExtendedError()) throw EOpenDialogError(error);
        return false;
    }
    FileName = rtl::win32::Utf8FromWide(path.c_str());
    return true;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons, [[maybe_unused]] int helpContext) {
    if (Application.Terminated()) return TModalResult::mrNone;
    HWND owner = DialogOwner();
    BoxContent content{rtl::win32::WideForDisplay(CaptionOf(type)), rtl::win32::WideForDisplay(text),
                       type == TMsgDlgType::mtError ? IDI_ERROR : IDI_INFORMATION, MonitorOf(owner).rcMonitor};
    BoxTemplate box{};
    box.dialog.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

    const TNormalCursorScope normalCursor;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &box.dialog, owner, BoxProc,
                            reinterpret_cast<LPARAM>(&content));
    return TModalResult::mrOk;
}

}  // namespace vcl
