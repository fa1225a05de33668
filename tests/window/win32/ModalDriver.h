// Plays the user's part while a click runs: answers the system's file
// dialog, reads and closes message boxes, and acts on the window while a
// handler works. Steps run in order, each once it is due; a modal window
// that no step expects is noted and closed, so a test fails instead of
// hanging. It runs from a thread timer, which modal loops dispatch too.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace window_tests {

struct SeenDialog {
    std::wstring title;
    std::wstring folder;   // the folder it opened in
    std::wstring offered;  // the file name it offered
    RECT frame;
    bool normalCursor;     // no wait cursor over it
    bool readOnlyBoxShown;
    bool resizable;
};

struct SeenBox {
    std::wstring caption;
    std::wstring text;
    HICON icon;
    RECT frame;
    RECT textFrame;
    RECT iconPlace;    // in the box's client area
    RECT buttonFrame;
    bool textScrolls;  // the text has a scroll bar of its own
    LONG fontHeight;   // of the text's font, as LOGFONT has it
    int buttons;
    bool okIsDefault;
    bool normalCursor;
};

class ModalDriver {
public:
    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The next file dialog: `typedName` typed into its name field, then Enter.
    void Choose(const std::wstring& typedName);
    // The next file dialog: `typedName` typed (when given), then Esc.
    void Cancel(const std::wstring& typedName = {});
    // The next message box: noted, then closed with `key`.
    void CloseBox(WPARAM key = VK_RETURN);
    // Once `due` holds and no modal window is open, i.e. while a handler
    // works: `action`, which may itself click.
    void WhileWorking(std::function<bool()> due, std::function<void()> action);

    bool Finished() const { return steps_.empty(); }
    std::vector<SeenDialog> dialogs;
    std::vector<SeenBox> boxes;
    std::vector<std::wstring> unexpected;

private:
    enum class Kind { FileDialog, Box, Working };
    struct Step {
        Kind kind;
        std::function<void(HWND modal)> act;
        std::function<bool()> due;
    };

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Tick();
    void Answer(HWND dialog, const std::wstring& typedName, WPARAM key);

    std::deque<Step> steps_;
    UINT_PTR timer_;
    static inline ModalDriver* current_ = nullptr;
};

// Sends `key` down and up to the window with the keyboard focus, through
// the message queue, as the keyboard does.
void PressKey(WPARAM key);

// The modal dialog or box of this thread that is open, or nullptr.
HWND OpenModal();

// The text of a window.
std::wstring TextOf(HWND window);

}  // namespace window_tests
