// A progress line on a terminal for a file that takes long: how much of the
// expected output exists, polled from the side while the command works.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace console {

// The length of the file at `path` in bytes; 0 when there is none.
std::uint64_t FileBytes(const std::string& path);

// How the line is drawn again in place: with a terminal sequence that
// clears the rest of the line, or, on a console that takes none (Windows 7
// and 8), with carriage returns and spaces alone.
enum class LineRedraw { TerminalSequences, CarriageReturns };

class ProgressLine {
public:
    // Starts watching `outputPath` grow towards `expectedBytes`, shown on
    // `terminal` after a second's work.
    ProgressLine(std::ostream& terminal, std::string label, std::string outputPath, std::uint64_t expectedBytes,
                 LineRedraw redraw);
    // Clears the line if it was shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void Watch();
    void Show(const std::string& text);

    std::ostream& terminal_;
    const std::string label_;
    const std::string outputPath_;
    const std::uint64_t expectedBytes_;
    const LineRedraw redraw_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool shown_ = false;
    std::size_t widest_ = 0;  // characters of the widest text shown
    std::thread watcher_;
};

}  // namespace console
