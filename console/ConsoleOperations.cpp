/*
 * The front end offers a file before the command asks for one; ChooseFile makes it current, so
 * every later text names it, and starts its progress line if one was asked for.
 */
#include "console/ConsoleOperations.h"

namespace console {

ConsoleOperations::ConsoleOperations(std::ostream& out, std::ostream& err, bool quiet)
    : out_(out), err_(err), quiet_(quiet) {}

void ConsoleOperations::Offer(ConsoleFile file) { offered_ = std::move(file); }

std::optional<std::string> ConsoleOperations::ChooseFile(const std::string&) {
    // Nothing offered answers as a cancelled choice.
    if (!offered_) return std::nullopt;
    current_ = std::move(*offered_);
    offered_.reset();
    if (const auto& target = current_.progress)
        progress_ = std::make_unique<ProgressLine>(err_, target->label, target->doneFraction, target->redraw);
    return current_.name;
}

void ConsoleOperations::ShowText(const std::string& text, commands::MessageKind kind) {
    // Ending the progress line first clears its partial line, so the text starts on a clean line.
    progress_.reset();
    if (kind == commands::MessageKind::Error) {
        anyFailed_ = true;
        err_ << kProgramName << ": " << current_.name << ": " << text << '\n' << std::flush;
    } else if (!quiet_) {
        // Standard output may be carrying the data itself.
        (current_.dataOnStandardOutput ? err_ : out_) << text << '\n' << std::flush;
    }
}

}  // namespace console
