// The open-file dialog on Windows: the system's own, placed over the free
// area of the active window's monitor.
#include "platform/vcl/Dialogs.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/win32/Win32Native.h"

namespace vcl {
namespace {

// The longest path that Windows accepts, 32,767 characters, and the
// terminating zero.
constexpr DWORD kPathCapacity = 32768;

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

}  // namespace vcl
