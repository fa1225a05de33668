/*
 * Plays a user for tests from a 10 ms thread timer. Tests queue steps; each tick finds this
 * thread's visible, enabled system dialog and checks whether the front step expects a file dialog,
 * a message box, or no modal window at all. It then runs that step, or records the window as
 * unexpected and closes it. File dialogs are answered by typing into their name field and posting
 * Enter or Esc, and boxes are read into a SeenBox first. The static current_ pointer routes the
 * timer to the most recently built driver. Ticks also fire inside the modal loops that steps open.
 */
#include "tests/window/win32/ModalDriver.h"

#include <commdlg.h>
#include <dlgs.h>

namespace window_tests {
namespace {

// Compared with the system arrow, so a wait or app-starting cursor reads as not normal.
bool NormalCursor() { return GetCursor() == LoadCursorW(nullptr, IDC_ARROW); }

std::wstring ClassOf(HWND window) {
    // Names longer than 63 characters are cut off and then match none of the short class names
    // compared here.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Window enumerations call back with the system's calling convention,
// which on 32-bit Windows no lambda has.
BOOL CALLBACK AddChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> ChildrenOf(HWND window) {
    std::vector<HWND> children;
    EnumChildWindows(window, AddChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// Stops the enumeration at the first visible, enabled window of the system dialog class, which
// file dialogs and message boxes both use; hidden or disabled windows are passed over.
BOOL CALLBACK FindModal(HWND window, LPARAM result) {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window) || ClassOf(window) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// The field the file name is typed into: the edit of the name combo box, or
// the plain name edit of older dialogs.
HWND NameField(HWND dialog) {
    // cmb13 and edt1 are the name-control IDs from dlgs.h; only an Edit child with one of them
    // counts.
    for (HWND child : ChildrenOf(dialog)) {
        const int id = GetDlgCtrlID(child);
        if (ClassOf(child) == L"Edit" && (id == cmb13 || id == edt1)) return child;
    }
    return nullptr;
}

// A modal window with no name field is treated as a message box.
bool IsFileDialog(HWND modal) { return NameField(modal) != nullptr; }

SeenBox Read(HWND box) {
    // Fields filled in by the loop below start at zero; the caption is the box's own title.
    SeenBox seen{TextOf(box), {}, nullptr, {}, {}, {}, {}, false, 0, 0, false, NormalCursor()};
    GetWindowRect(box, &seen.frame);
    for (HWND child : ChildrenOf(box)) {
        const auto style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        if (ClassOf(child) == L"Button") {
            ++seen.buttons;
            // With several buttons, the last one enumerated decides okIsDefault and buttonFrame.
            seen.okIsDefault = TextOf(child) == L"OK" && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            GetWindowRect(child, &seen.buttonFrame);
        } else if ((style & SS_TYPEMASK) == SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            GetWindowRect(child, &seen.iconPlace);
            // Both corners are mapped from screen coordinates to the box's client area, hence two
            // points.
            MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&seen.iconPlace), 2);
        } else {
            seen.text = TextOf(child);
            seen.textScrolls = (style & WS_VSCROLL) != 0;
            GetWindowRect(child, &seen.textFrame);
            LOGFONTW font{};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), sizeof font, &font);
            seen.fontHeight = font.lfHeight;
        }
    }
    return seen;
}

}  // namespace

std::wstring TextOf(HWND window) {
    // One extra character leaves room for the terminator; the count GetWindowTextW returns then
    // trims the string, or shortens it further if the text shrank between the two calls.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void PressKey(WPARAM key) {
    HWND focus = GetFocus();
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    // Repeat count 1 and the scan code in bits 16 to 23; the key-up message also sets the
    // previous-state bit 30 and the transition bit 31. Posting, not sending, lets the key arrive
    // through the queue, where the dialog's own loop translates it.
    PostMessageW(focus, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(focus, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

HWND OpenModal() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindModal, reinterpret_cast<LPARAM>(&found));
    return found;
}

// With no window, SetTimer calls OnTimer on this thread every 10 ms; current_ gives that static
// callback its driver.
ModalDriver::ModalDriver() : timer_(SetTimer(nullptr, 0, 10, OnTimer)) { current_ = this; }

ModalDriver::~ModalDriver() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
}

void ModalDriver::Choose(const std::wstring& typedName) {
    // The name is captured by value, because the step may run long after the caller's string is
    // gone.
    steps_.push_back({Kind::FileDialog, [this, typedName](HWND modal) { Answer(modal, typedName, VK_RETURN); }, {}});
}

void ModalDriver::Cancel(const std::wstring& typedName) {
    steps_.push_back({Kind::FileDialog, [this, typedName](HWND modal) { Answer(modal, typedName, VK_ESCAPE); }, {}});
}

void ModalDriver::CloseBox(WPARAM key) {
    // The box is read before the key is posted, so the record shows it as it first came up.
    steps_.push_back({Kind::Box, [this, key](HWND modal) {
                          boxes.push_back(Read(modal));
                          PressKey(key);
                      }, {}});
}

void ModalDriver::WhileWorking(std::function<bool()> due, std::function<void()> action) {
    // due stays in the step and is asked on each tick; act ignores the handle, which is null for a
    // Working step.
    steps_.push_back({Kind::Working, [action](HWND) { action(); }, std::move(due)});
}

void CALLBACK ModalDriver::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) current_->Tick();
}

// A command run from here runs its own loops, in which the timer fires
// again: the driver goes on inside it.
void ModalDriver::Tick() {
    HWND modal = OpenModal();
    // The user answers a dialog once it has the keyboard.
    if (modal && GetActiveWindow() != modal) return;
    // A Working step needs no modal window and a true due; a FileDialog step needs a modal window
    // with a name field; a Box step needs one without. For example, if an error box comes up while
    // Choose is at the front, nothing is due, so the box is recorded and closed.
    const bool due = !steps_.empty() && (steps_.front().kind == Kind::Working ? !modal && steps_.front().due()
                                         : steps_.front().kind == Kind::FileDialog ? modal && IsFileDialog(modal)
                                                                                   : modal && !IsFileDialog(modal));
    // No due step and no modal window is the idle case, and the tick simply waits.
    if (!due) {
        if (modal) {
            // The text is recorded for ExpectNothingUnexpected; the close is posted, so the
            // window's own loop ends it.
            unexpected.push_back(TextOf(modal));
            PostMessageW(modal, WM_CLOSE, 0, 0);
        }
        return;
    }
    // The step is copied and popped before it acts, because act may open modal loops whose ticks
    // must see the next step rather than run this one again.
    const Step step = steps_.front();
    steps_.pop_front();
    step.act(modal);
}

void ModalDriver::Answer(HWND dialog, const std::wstring& typedName, WPARAM key) {
    HWND nameField = NameField(dialog);
    wchar_t folder[MAX_PATH] = {};
    // The dialog fills in its current folder; a dialog that does not answer leaves the buffer
    // empty.
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    // chx1 is the read-only check box; it counts as shown only if it exists and is visible.
    HWND readOnly = GetDlgItem(dialog, chx1);
    SeenDialog seen{TextOf(dialog), folder, TextOf(nameField), {}, NormalCursor(), readOnly && IsWindowVisible(readOnly),
                    (GetWindowLongW(dialog, GWL_STYLE) & WS_THICKFRAME) != 0};
    GetWindowRect(dialog, &seen.frame);
    dialogs.push_back(seen);
    // An empty name leaves whatever name the dialog offered.
    if (!typedName.empty()) SetWindowTextW(nameField, typedName.c_str());
    // Focus moves to the name field so that PressKey, which posts to the focused window, lands
    // there.
    SetFocus(nameField);
    PressKey(key);
}

}  // namespace window_tests
