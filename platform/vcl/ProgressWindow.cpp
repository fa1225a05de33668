// What the progress window does alike on every system; WaitFor and Update
// are each system's own.
#include "platform/vcl/ProgressWindow.h"

namespace vcl {

void TProgressWindow::FollowUntil(TTaskEnd& end) {
    if (!started_) started_ = Clock::now();
    cancelled_ = false;
    WaitFor(end);
}

// Pausing ends with the wait, also when the wait fails.
void TProgressWindow::PauseUntil(TTaskEnd& end) {
    struct Pause {
        bool& pausing;
        explicit Pause(bool& flag) : pausing(flag) { pausing = true; }
        ~Pause() { pausing = false; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    } pause(pausing_);
    WaitFor(end);
}

}  // namespace vcl
