/*
 * Gives the command the path offered last, once per offer. Success texts go to standard output,
 * failures to standard error, and any failure is remembered for AnyFailed.
 */
#include "console/ConsoleWindow.h"

namespace console {

ConsoleWindow::ConsoleWindow(std::ostream& out, std::ostream& err, bool showProgress)
    : out_(out), err_(err), showProgress_(showProgress) {}

void ConsoleWindow::Offer(std::string path, std::string label, std::string outputPath,
                          std::uint64_t expectedOutputBytes) {
    offered_ = Offered{std::move(path), std::move(label), std::move(outputPath), expectedOutputBytes};
}

std::optional<std::string> ConsoleWindow::ChooseFile(const std::string&) {
    // Nothing offered, or the offer already taken, answers as a cancelled choice.
    if (!offered_) return std::nullopt;
    Offered offered = std::move(*offered_);
    offered_.reset();
    if (showProgress_)
        progress_ = std::make_unique<ProgressLine>(err_, offered.label, offered.outputPath, offered.expectedOutputBytes);
    return offered.path;
}

void ConsoleWindow::ShowText(const std::string& text, commands::MessageKind kind) {
    // The progress line ends before any text, so the text is not mixed into its line.
    progress_.reset();
    if (kind == commands::MessageKind::Error) {
        // Never cleared, so one failure among many files still shows.
        anyFailed_ = true;
        err_ << text << '\n' << std::flush;
    } else {
        out_ << text << '\n' << std::flush;
    }
}

}  // namespace console
