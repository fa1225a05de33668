// The three window operations of the file commands, as the main window
// provides them: its open-file dialog, message boxes, and the application's
// event dispatch. From the confirmed choice of a file until the result is
// shown, the screen shows the command's working cursor.
#pragma once

#include <optional>
#include <string>

#include "commands/WindowOperations.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"

class TFormOperations final : public commands::WindowOperations {
public:
    TFormOperations(vcl::TOpenDialog& dialog, vcl::TCursor workingCursor);
    ~TFormOperations() override;
    TFormOperations(const TFormOperations&) = delete;
    TFormOperations& operator=(const TFormOperations&) = delete;

    std::optional<std::string> ChooseFile(const std::string& title) override;
    void ShowText(const std::string& text, commands::MessageKind kind) override;
    void ProcessMessages() override;

private:
    void StopWorking();

    vcl::TOpenDialog& dialog_;
    const vcl::TCursor workingCursor_;
    std::optional<vcl::TCursor> cursorBefore_;  // set while the command works
};
