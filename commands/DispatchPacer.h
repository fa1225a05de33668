// How a long command lets the window handle its events: at once, then again
// whenever the interval has passed since the last time, each time with the
// output's pending writes stored first.
#pragma once

#include <chrono>

#include "commands/WindowOperations.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

class DispatchPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Often enough for a window to answer promptly, rarely enough to cost nothing.
    static constexpr auto kInterval = std::chrono::milliseconds(20);

    DispatchPacer(rtl::RecordFile& output, WindowOperations& window) : output_(output), window_(window) {}

    bool Due() const { return Clock::now() >= next_; }
    Clock::time_point Next() const { return next_; }

    void Dispatch() {
        next_ = Clock::now() + kInterval;
        // What is decoded is handed to the system before anything else can look at it.
        output_.Flush();
        window_.ProcessMessages();
    }

    // Dispatches at every interval until `over(deadline)`, which waits for
    // something up to `deadline`, says that it is over.
    template <class Wait>
    void DispatchUntil(Wait over) {
        while (!over(next_)) Dispatch();
    }

private:
    rtl::RecordFile& output_;
    WindowOperations& window_;
    Clock::time_point next_ = Clock::time_point::min();
};

}  // namespace commands
