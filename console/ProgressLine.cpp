#include "console/ProgressLine.h"

#include <algorithm>
#include <chrono>

namespace console {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(250);

// The characters of UTF-8 `text`: every byte but the continuation bytes.
std::size_t Characters(const std::string& text) {
    const auto startsACharacter = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; };
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), startsACharacter));
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& terminal, std::string label, std::function<double()> doneFraction,
                           LineRedraw redraw)
    : terminal_(terminal),
      label_(std::move(label)),
      doneFraction_(std::move(doneFraction)),
      redraw_(redraw) {
    // Started once every member it reads is set.
    watcher_ = std::thread([this] { Watch(); });
}

ProgressLine::~ProgressLine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    watcher_.join();
    if (!shown_) return;
    if (redraw_ == LineRedraw::TerminalSequences) terminal_ << "\r\033[K" << std::flush;
    else terminal_ << '\r' << std::string(widest_, ' ') << '\r' << std::flush;
}

// Without a sequence to clear the line, a shorter text is padded with
// spaces over what the longer one left.
void ProgressLine::Show(const std::string& text) {
    const std::size_t width = Characters(text);
    terminal_ << '\r' << text;
    if (redraw_ == LineRedraw::CarriageReturns && width < widest_) terminal_ << std::string(widest_ - width, ' ');
    terminal_ << std::flush;
    widest_ = std::max(widest_, width);
    shown_ = true;
}

void ProgressLine::Watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, kQuietStart, [this] { return stopping_; })) return;
    do {
        const double percent = std::clamp(doneFraction_(), 0.0, 1.0) * 100;
        Show(label_ + ' ' + std::to_string(static_cast<int>(percent)) + '%');
    } while (!wake_.wait_for(lock, kRefresh, [this] { return stopping_; }));
}

}  // namespace console
