/*
 * Lets a command use the main window's open dialog, message boxes and event dispatch. A confirmed
 * file choice switches the screen to the working cursor, and showing text or destruction puts back
 * the cursor saved at that moment.
 */
#include "MainFormU/FormOperations.h"

#include "platform/vcl/Forms.h"

TFormOperations::TFormOperations(vcl::TOpenDialog& dialog, vcl::TCursor workingCursor)
    : dialog_(dialog), workingCursor_(workingCursor) {}

TFormOperations::~TFormOperations() { StopWorking(); }

std::optional<std::string> TFormOperations::ChooseFile(const std::string& title) {
    dialog_.Title = title;
    if (!dialog_.Execute()) return std::nullopt;
    cursorBefore_ = vcl::Screen.Cursor();
    vcl::Screen.SetCursor(workingCursor_);
    return dialog_.FileName;
}

void TFormOperations::ShowText(const std::string& text, commands::MessageKind kind) {
    StopWorking();
    const vcl::TMsgDlgType type = kind == commands::MessageKind::Error ? vcl::mtError : vcl::mtInformation;
    vcl::MessageDlg(text, type, {vcl::mbOK}, 0);
}

void TFormOperations::ProcessMessages() { vcl::Application.ProcessMessages(); }

void TFormOperations::StopWorking() {
    // With nothing saved, either no choice switched the cursor or it was already restored, so
    // repeated calls change nothing.
    if (!cursorBefore_) return;
    vcl::Screen.SetCursor(*cursorBefore_);
    cursorBefore_.reset();
}
