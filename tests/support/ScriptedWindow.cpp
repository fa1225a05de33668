/*
 * Answers file dialogs from a queue of scripted choices, oldest first, and records each title
 * asked and each text shown.
 */
#include "tests/support/ScriptedWindow.h"

namespace testing_support {

std::optional<std::string> ScriptedWindow::ChooseFile(const std::string& title) {
    titles.push_back(title);
    // The title is recorded even after the script has run out.
    if (choices_.empty()) return std::nullopt;
    auto choice = std::move(choices_.front());
    choices_.pop_front();
    return choice;
}

void ScriptedWindow::ShowText(const std::string& text, commands::MessageKind kind) {
    shown.push_back({text, kind});
}

}  // namespace testing_support
