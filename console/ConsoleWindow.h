// The three window operations for a console: the chosen file is the one
// named on the command line, texts go to standard output (success) or
// standard error (failure), and there are no window events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "commands/WindowOperations.h"
#include "console/ProgressLine.h"

namespace console {

class ConsoleWindow final : public commands::WindowOperations {
public:
    ConsoleWindow(std::ostream& out, std::ostream& err, bool showProgress);

    // The next ChooseFile returns `path`; while the command works a
    // progress line follows `outputPath` towards `expectedOutputBytes`.
    void Offer(std::string path, std::string label, std::string outputPath, std::uint64_t expectedOutputBytes);
    bool AnyFailed() const { return anyFailed_; }

    std::optional<std::string> ChooseFile(const std::string& title) override;
    void ShowText(const std::string& text, commands::MessageKind kind) override;
    void ProcessMessages() override {}

private:
    struct Offered {
        std::string path, label, outputPath;
        std::uint64_t expectedOutputBytes;
    };

    std::ostream& out_;
    std::ostream& err_;
    const bool showProgress_;
    std::optional<Offered> offered_;
    std::unique_ptr<ProgressLine> progress_;
    bool anyFailed_ = false;
};

}  // namespace console
