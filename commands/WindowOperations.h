// What the file commands need of a window, and nothing more. Each front end
// (the main window, the console, the file manager's program) provides these
// three operations.
#pragma once

#include <optional>
#include <string>

namespace commands {

enum class MessageKind { Information, Error };

class WindowOperations {
public:
    virtual ~WindowOperations() = default;

    // Asks the user for a file under the title `title`; the full path of the
    // confirmed file, or nothing when the user cancelled. Raises an
    // exception when the dialog itself fails, which the frame shows.
    virtual std::optional<std::string> ChooseFile(const std::string& title) = 0;

    // Shows `text` and returns once the user has taken note of it.
    virtual void ShowText(const std::string& text, MessageKind kind) = 0;

    // Handles the window events that are waiting, then returns.
    virtual void ProcessMessages() = 0;
};

}  // namespace commands
