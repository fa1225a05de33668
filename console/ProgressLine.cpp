#include "console/ProgressLine.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace console {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(250);

}  // namespace

std::uint64_t FileBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
    return error ? 0 : size;
}

ProgressLine::ProgressLine(std::ostream& terminal, std::string label, std::string outputPath,
                           std::uint64_t expectedBytes)
    : terminal_(terminal),
      label_(std::move(label)),
      outputPath_(std::move(outputPath)),
      expectedBytes_(std::max<std::uint64_t>(expectedBytes, 1)),
      watcher_([this] { Watch(); }) {}

ProgressLine::~ProgressLine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    watcher_.join();
    if (shown_) terminal_ << "\r\033[K" << std::flush;
}

void ProgressLine::Watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, kQuietStart, [this] { return stopping_; })) return;
    do {
        const std::uint64_t percent = std::min<std::uint64_t>(FileBytes(outputPath_) * 100 / expectedBytes_, 100);
        terminal_ << '\r' << label_ << ' ' << percent << '%' << std::flush;
        shown_ = true;
    } while (!wake_.wait_for(lock, kRefresh, [this] { return stopping_; }));
}

}  // namespace console
