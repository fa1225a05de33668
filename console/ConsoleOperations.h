// The three window operations for a console: the chosen file is the one
// named on the command line, a success text goes to standard output (or
// standard error while the data has standard output), a failure to standard
// error naming its file, and there are no window events.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "commands/WindowOperations.h"
#include "console/ProgressLine.h"

namespace console {

inline constexpr std::string_view kProgramName = "morvekcodec-cli";

// A progress line that shows what `doneFraction` tells.
struct ProgressTarget {
    std::string label;
    std::function<double()> doneFraction;
    LineRedraw redraw;
};

// One file of the command line, as the console reports it.
struct ConsoleFile {
    std::string name;  // as given; it names the file in every line
    bool dataOnStandardOutput = false;  // the success line then goes to standard error
    std::optional<ProgressTarget> progress;
};

class ConsoleOperations final : public commands::WindowOperations {
public:
    // With `quiet` only failures are reported.
    ConsoleOperations(std::ostream& out, std::ostream& err, bool quiet);

    // The next ChooseFile returns `file.name`; its texts are reported as
    // `file` says.
    void Offer(ConsoleFile file);
    bool AnyFailed() const { return anyFailed_; }

    std::optional<std::string> ChooseFile(const std::string& title) override;
    void ShowText(const std::string& text, commands::MessageKind kind) override;
    void ProcessMessages() override {}

private:
    std::ostream& out_;
    std::ostream& err_;
    const bool quiet_;
    std::optional<ConsoleFile> offered_;
    ConsoleFile current_;
    std::unique_ptr<ProgressLine> progress_;
    bool anyFailed_ = false;
};

}  // namespace console
