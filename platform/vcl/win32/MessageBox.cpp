// The message box on Windows: a dialog of its own, laid out at the density
// of its screen.
#include "platform/vcl/Dialogs.h"

#include <windows.h>

#include <algorithm>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/win32/Density.h"
#include "platform/vcl/win32/Win32Native.h"

namespace vcl {
namespace {

// What the box shows, and the font it made for it.
struct BoxContent {
    std::wstring caption;
    std::wstring text;
    LPCWSTR icon;
    RECT screen;
    HFONT font = nullptr;
};

SIZE TextExtent(HWND box, HFONT font, const std::wstring& text, int wrapWidth) {
    const TDeviceContext dc(box, font);
    RECT extent{0, 0, wrapWidth, 0};
    DrawTextW(dc.Handle(), text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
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
