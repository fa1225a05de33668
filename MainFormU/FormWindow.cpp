/*
 * Gives a command the main window's open dialog, message boxes and event dispatch, and holds the
 * working cursor on screen from a confirmed file choice until text is shown or the object ends.
 */
#include "MainFormU/FormWindow.h"

#include "platform/vcl/Forms.h"

TFormWindow::TFormWindow(vcl::TOpenDialog& dialog, vcl::TCursor workingCursor)
    : dialog_(dialog), workingCursor_(workingCursor) {}

TFormWindow::~TFormWindow() { StopWorking(); }

std::optional<std::string> TFormWindow::ChooseFile(const std::string& title) {
    dialog_.Title = title;
    // A cancelled dialog leaves both the cursor and the saved state untouched.
    if (!dialog_.Execute()) return std::nullopt;
    cursorBefore_ = vcl::Screen.Cursor();
    vcl::Screen.SetCursor(workingCursor_);
    return dialog_.FileName;
}

void TFormWindow::ShowText(const std::string& text, commands::MessageKind kind) {
    StopWorking();
    const vcl::TMsgDlgType type = kind == commands::MessageKind::Error ? vcl::mtError : vcl::mtInformation;
    vcl::MessageDlg(text, type, {vcl::mbOK}, 0);
}

void TFormWindow::ProcessMessages() { vcl::Application.ProcessMessages(); }

void TFormWindow::StopWorking() {
    if (!cursorBefore_) return;
    vcl::Screen.SetCursor(*cursorBefore_);
    cursorBefore_.reset();
}
