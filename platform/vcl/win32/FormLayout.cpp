// A form's layout on Windows: the top-aligned controls stacked, the others
// where they were designed, scrolled vertically when the client area is too
// short, and all of it scaled to the screen's density.
#include <algorithm>
#include <cwchar>
#include <functional>

#include "platform/rtl/win32/Utf16.h"
#include "platform/vcl/win32/Win32Form.h"

namespace vcl {
namespace {

// Visits every control below `parent` depth-first, each before its own children, so the action
// also reaches controls nested in group boxes and not only the form's direct children.
void ForEachControl(const TControl& parent, const std::function<void(TControl&)>& action) {
    for (TControl* control : parent.Controls()) {
        action(*control);
        ForEachControl(*control, action);
    }
}

// The height the form's controls take: the stack of the top-aligned ones,
// or the lowest bottom of the others.
int ContentHeight(const TForm& form) {
    int height = 0;
    // The top-aligned heights add up as a stack, and each unaligned control can only raise the
    // total to its own bottom. For example, top-aligned heights of 30 and 40 give 70, and an
    // unaligned control at Top 50 with Height 40 lifts the total to 90.
    for (TControl* control : form.TopAlignedControls()) height += NativeOf(*control).placed.Height;
    for (TControl* control : form.Controls()) {
        const TBounds& placed = NativeOf(*control).placed;
        if (control->Align == alNone) height = std::max(height, placed.Top + placed.Height);
    }
    return height;
}

}  // namespace

void Layout(const TForm& form) {
    TWin32Form& native = NativeOf(form);
    HWND window = native.Handle();
    RECT client;
    GetClientRect(window, &client);
    const int content = ContentHeight(form);
    // Keeps the position within 0 to content minus client height, so resizing never leaves blank
    // space below. Content of 500 in a client of 300 allows 0 to 200, and content shorter than the
    // client pins the position to 0.
    native.scrollPosition = std::clamp(native.scrollPosition, 0, std::max(0, content - static_cast<int>(client.bottom)));
    SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, content - 1,
                   static_cast<UINT>(client.bottom), native.scrollPosition, 0};
    SetScrollInfo(window, SB_VERT, &bar, TRUE);
    // Read again because showing or hiding the bar changes the client width that the top-aligned
    // controls are stretched across.
    GetClientRect(window, &client);

    // The stack starts above the client area by the scroll position, so it scrolls together with
    // the unaligned controls.
    int top = -native.scrollPosition;
    for (TControl* control : form.TopAlignedControls()) {
        const int height = NativeOf(*control).placed.Height;
        SetWindowPos(HandleOf(*control), nullptr, 0, top, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
        top += height;
    }
    for (TControl* control : form.Controls()) {
        if (control->Align != alNone) continue;
        const TBounds& placed = NativeOf(*control).placed;
        SetWindowPos(HandleOf(*control), nullptr, placed.Left, placed.Top - native.scrollPosition, placed.Width,
                     placed.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The font keeps its designed size in inches; on a screen of another density
// the controls grow or shrink with the height of its text.
void ApplyDensity(const TForm& form, int pixelsPerInch) {
    TWin32Form& native = NativeOf(form);
    LOGFONTW design{};
    // Scales the designed height from the form's design density to the target one; for example,
    // -12 at 96 becomes -18 at 144.
    design.lfHeight = MulDiv(form.Font.Height, pixelsPerInch, form.PixelsPerInch);
    design.lfWeight = FW_NORMAL;
    design.lfCharSet = static_cast<BYTE>(form.Font.Charset);
    // Copying at most LF_FACESIZE - 1 characters leaves the zeroed last slot in place, so the face
    // name always ends in a terminator.
    wcsncpy(design.lfFaceName, rtl::win32::WideForDisplay(form.Font.Name).c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&design);
    if (!font) ThrowLastError("CreateFontIndirectW");
    native.textHeight = TextHeightOf(native.Handle(), font);
    const int textHeight = form.ScalingTextHeight(pixelsPerInch, native.textHeight);
    SendMessageW(native.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ForEachControl(form, [&](TControl& control) {
        TWin32Control& child = NativeOf(control);
        // Always recomputed from the designed Bounds, never from the previous placement, so
        // repeated density changes do not pile up rounding.
        child.placed = Scaled(control.Bounds, textHeight, form.TextHeight);
        SendMessageW(child.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // The form's direct children are placed by Layout, which applies alignment and scrolling;
        // nested controls are placed here within their parent.
        if (control.Parent() != &form)
            SetWindowPos(child.Handle(), nullptr, child.placed.Left, child.placed.Top, child.placed.Width,
                         child.placed.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    });
    // The old font is deleted only after every window holds the new one.
    if (native.font) DeleteObject(native.font);
    native.font = font;
    Layout(form);
}

void ScrollTo(const TForm& form, int position) {
    // The position is not checked here; Layout clamps it.
    NativeOf(form).scrollPosition = position;
    Layout(form);
}

void Scroll(const TForm& form, WPARAM request) {
    HWND window = HandleOf(form);
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &bar);
    const int line = NativeOf(form).textHeight;
    switch (LOWORD(request)) {
    case SB_LINEUP: return ScrollTo(form, bar.nPos - line);
    case SB_LINEDOWN: return ScrollTo(form, bar.nPos + line);
    case SB_PAGEUP: return ScrollTo(form, bar.nPos - static_cast<int>(bar.nPage));
    case SB_PAGEDOWN: return ScrollTo(form, bar.nPos + static_cast<int>(bar.nPage));
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return ScrollTo(form, bar.nTrackPos);
    case SB_TOP: return ScrollTo(form, 0);
    // nMax lies past the last valid position, and Layout's clamp turns it into the last page.
    case SB_BOTTOM: return ScrollTo(form, bar.nMax);
    }
}

}  // namespace vcl
