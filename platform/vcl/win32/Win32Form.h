// What the parts of a form's window on Windows share: its state beside its
// handle, its layout, scrolling and density (FormLayout.cpp), its window
// class and messages (Win32Form.cpp), and the application's minimizing
// (Application.cpp), which the main form's minimize box asks for.
#pragma once

#include <windows.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/win32/Win32Native.h"

namespace vcl {

class TWin32Form final : public TWin32Control {
public:
    using TWin32Control::TWin32Control;
    ~TWin32Form() override;

    HFONT font = nullptr;
    int textHeight = 0;  // of the font at the window's density
    int scrollPosition = 0;
    HWND focused = nullptr;  // the control that had the focus when the form was last deactivated
};

inline TWin32Form& NativeOf(const TForm& form) { return *static_cast<TWin32Form*>(form.Native()); }
inline TWin32Control& NativeOf(const TControl& control) { return *static_cast<TWin32Control*>(control.Native()); }

// Sets the vertical scroll bar to the client height (showing it only when
// the controls do not fit, which narrows the client area), then places the
// controls: the top-aligned ones stacked at the full client width, the
// others where they were designed, all moved up by the scroll position.
void Layout(const TForm& form);

// Makes the form's font for `pixelsPerInch`, scales its controls by the
// height of that font's text, and lays them out again.
void ApplyDensity(const TForm& form, int pixelsPerInch);

// Scrolls to `position` in pixels, kept within the content.
void ScrollTo(const TForm& form, int position);
// A request of the vertical scroll bar (WM_VSCROLL).
void Scroll(const TForm& form, WPARAM request);

// The window class of every form, with the application's icons.
void RegisterFormClass(HICON icon, HICON smallIcon);

// Minimizing the main form minimizes the application: its entry in the task
// bar shows it minimized, and the form is hidden until it is restored.
void MinimizeApplication();

}  // namespace vcl
