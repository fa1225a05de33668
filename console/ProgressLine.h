// A progress line on a terminal for a file that takes long: the share of
// the command done, polled by a thread of its own while the command works.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace console {

// How the line is drawn again in place: with a terminal sequence that
// clears the rest of the line, or, on a console that takes none (Windows 7
// and 8), with carriage returns and spaces alone.
enum class LineRedraw { TerminalSequences, CarriageReturns };

class ProgressLine {
public:
    // Starts asking `doneFraction` (from 0 to 1, on the watcher's thread)
    // for the share done, shown on `terminal` after a second's work.
    ProgressLine(std::ostream& terminal, std::string label, std::function<double()> doneFraction, LineRedraw redraw);
    // Clears the line if it was shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void Watch();
    void Show(const std::string& text);

    std::ostream& terminal_;
    const std::string label_;
    const std::function<double()> doneFraction_;
    const LineRedraw redraw_;
    // Guards what follows, which the watcher changes and the destructor
    // reads, but for the wait between two redraws.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // set by the destructor
    bool shown_ = false;
    std::size_t widest_ = 0;  // characters of the widest text shown
    std::thread watcher_;
};

}  // namespace console
