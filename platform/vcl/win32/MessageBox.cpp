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

// What the box shows, the monitor it goes on, and the font it made for it.
struct BoxContent {
    std::wstring caption;
    std::wstring text;
    LPCWSTR icon;
    MONITORINFO monitor;
    HFONT font = nullptr;
};

SIZE TextExtent(HWND box, HFONT font, const std::wstring& text, int wrapWidth) {
    const TDeviceContext dc(box, font);
    RECT extent{0, 0, wrapWidth, 0};
    DrawTextW(dc.Handle(), text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    return {extent.right + 1, extent.bottom};  // + 1: a line that fits must not wrap
}

int HeightOf(const RECT& rect) { return rect.bottom - rect.top; }
int WidthOf(const RECT& rect) { return rect.right - rect.left; }

// The outer rectangle of `box` around a client area of `width` and `height`.
RECT FrameAround(HWND box, int width, int height, int dpi) {
    RECT outer{0, 0, width, height};
    AdjustWindowRectAt(outer, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)),
                       static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)), dpi);
    return outer;
}

// `text` with the line breaks that an edit control shows.
std::wstring WithEditLineBreaks(const std::wstring& text) {
    std::wstring lines;
    for (wchar_t c : text) {
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    return lines;
}

// The text in a read-only edit that scrolls it, shown as a box's text is:
// no border and no margins, on the box's background (a read-only edit
// asks for a static control's colours). Tab reaches it, and the keys then
// scroll it.
void AddScrollingText(HWND box, const std::wstring& text, const RECT& place, HFONT font) {
    HWND edit = AddChild(box, L"EDIT", WithEditLineBreaks(text).c_str(),
                         ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, -1, place, font);
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

// The icon beside the text, wrapped at half the screen's width, and one OK
// button centred below, in the system's message font; the box centred on
// the screen. A text that would make the box taller than the monitor's
// work area scrolls, beside a scroll bar, in the height that leaves.
void LayOutBox(HWND box, BoxContent& content) {
    const int dpi = DensityOf(box);
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    const NONCLIENTMETRICSW metrics = NonClientMetricsAt(dpi);
    content.font = CreateFontIndirectW(&metrics.lfMessageFont);

    const int margin = scaled(12);
    const int iconSize = SystemMetricAt(SM_CXICON, dpi);
    SIZE text = TextExtent(box, content.font, content.text, WidthOf(content.monitor.rcMonitor) / 2);
    const SIZE button{scaled(75), scaled(23)};
    const int textRoom =
        HeightOf(content.monitor.rcWork) - HeightOf(FrameAround(box, 0, 0, dpi)) - 3 * margin - button.cy;
    const bool scrolls = text.cy > textRoom;
    if (scrolls) text = {text.cx + SystemMetricAt(SM_CXVSCROLL, dpi), textRoom};
    const RECT iconPlace{margin, margin, margin + iconSize, margin + iconSize};
    const RECT textPlace{iconPlace.right + margin, margin, iconPlace.right + margin + text.cx, margin + text.cy};
    const int clientWidth = std::max<int>(textPlace.right + margin, button.cx + 2 * margin);
    const int buttonTop = std::max(iconPlace.bottom, textPlace.bottom) + margin;
    const RECT buttonPlace{(clientWidth - button.cx) / 2, buttonTop, (clientWidth + button.cx) / 2,
                           buttonTop + button.cy};

    HWND icon = AddChild(box, L"STATIC", nullptr, SS_ICON, -1, iconPlace, content.font);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, content.icon)), 0);
    if (scrolls)
        AddScrollingText(box, content.text, textPlace, content.font);
    else
        AddChild(box, L"STATIC", content.text.c_str(), SS_LEFT | SS_NOPREFIX, -1, textPlace, content.font);
    SetFocus(AddChild(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, buttonPlace, content.font));

    const RECT outer = FrameAround(box, clientWidth, buttonPlace.bottom + margin, dpi);
    const int width = WidthOf(outer);
    const int height = HeightOf(outer);
    const RECT& screen = content.monitor.rcMonitor;
    const RECT& work = content.monitor.rcWork;
    // Centred on the screen, then moved as far as it must be to lie within
    // the work area.
    const int left = std::clamp<int>(screen.left + (WidthOf(screen) - width) / 2, work.left,
                                     std::max<int>(work.left, work.right - width));
    const int top = std::clamp<int>(screen.top + (HeightOf(screen) - height) / 2, work.top,
                                    std::max<int>(work.top, work.bottom - height));
    SetWindowPos(box, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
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
                       type == TMsgDlgType::mtError ? IDI_ERROR : IDI_INFORMATION, MonitorOf(owner)};
    BoxTemplate box{};
    box.dialog.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

    const TNormalCursorScope normalCursor;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &box.dialog, owner, BoxProc,
                            reinterpret_cast<LPARAM>(&content));
    return TModalResult::mrOk;
}

}  // namespace vcl
