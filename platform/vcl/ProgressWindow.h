// A window that follows a task running on a thread that its caller
// started: a heading, a line of text, a bar named by the heading, and a
// Cancel button. It appears only once the tasks it has followed have taken
// ShowDelay, so that a short task ends before it shows; from then on it
// stays on screen, painted and answering, until it is destroyed or Cancel
// is pressed. Everything but the task and TTaskEnd::Tell runs on the
// application's thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

struct TProgress {
    std::string heading;  // UTF-8: what is being done; also the bar's accessible name
    std::string text;     // UTF-8: what it is done to, cut in the middle when too long
    double fraction;      // done, from 0 to 1
};

struct TNativeProgressWindow;  // each system's own
struct TNativeTaskEnd;         // each system's own

// The end of a task: told by the task's thread, awaited by the progress
// window.
class TTaskEnd {
public:
    // Raises std::system_error when the system gives nothing to tell it by.
    TTaskEnd();
    ~TTaskEnd();
    TTaskEnd(const TTaskEnd&) = delete;
    TTaskEnd& operator=(const TTaskEnd&) = delete;

    // Called once, on the task's thread, as the task ends.
    void Tell();

private:
    friend class TProgressWindow;
    std::unique_ptr<TNativeTaskEnd> native_;
};

class TProgressWindow {
public:
    using Clock = std::chrono::steady_clock;

    TProgressWindow();
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    std::string Caption = "MorvekCoDec";
    std::chrono::milliseconds ShowDelay{500};
    // What to show; asked a few times a second while a task runs.
    std::function<TProgress()> OnProgress;
    // The user pressed Cancel or closed the window. The window goes at once
    // and stays hidden while the task goes on until it ends by itself (a
    // cancelled command still takes its output back); a next task shows it
    // again.
    std::function<void()> OnCancel;

    // Handles the window's events, and shows what OnProgress tells, until
    // `end` is told. A failure of the window's (one that cannot be made) or
    // of OnProgress ends the following at once and is raised, the task
    // still running.
    void FollowUntil(TTaskEnd& end);
    // The same for a pause between tasks, while waiting for more to do: a
    // window on screen goes on showing what OnProgress tells, but one not
    // shown yet, or hidden by Cancel, stays so.
    void PauseUntil(TTaskEnd& end);

private:
    // Handles the window's events until `end` is told.
    void WaitFor(TTaskEnd& end);
    // Shows the window once the delay has passed, unless pausing, and what
    // OnProgress tells.
    void Update();

    std::unique_ptr<TNativeProgressWindow> native_;
    std::optional<Clock::time_point> started_;
    bool cancelled_ = false;  // Cancel pressed during the task now running
    bool pausing_ = false;    // in PauseUntil
};

}  // namespace vcl
