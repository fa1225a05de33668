// A window for tests that answers the file dialog from a script and keeps
// every text shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "commands/WindowOperations.h"

namespace testing_support {

struct ShownText {
    std::string text;
    commands::MessageKind kind;
};

// Answers each ChooseFile with the next scripted path (nothing = cancel)
// and records every text shown.
class ScriptedWindow : public commands::WindowOperations {
public:
    void WillChoose(std::optional<std::string> path) { choices_.push_back(std::move(path)); }

    std::optional<std::string> ChooseFile(const std::string& title) override;
    void ShowText(const std::string& text, commands::MessageKind kind) override;
    void ProcessMessages() override { ++dispatches; }

    std::vector<std::string> titles;
    std::vector<ShownText> shown;
    int dispatches = 0;

private:
    std::deque<std::optional<std::string>> choices_;
};

}  // namespace testing_support
