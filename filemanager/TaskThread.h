// The thread a command of the file manager runs on, while the application's
// thread keeps the progress window painted and answering.
#pragma once

#include <functional>

#include "platform/vcl/ProgressWindow.h"

namespace filemanager {

// Runs `task`, which must not throw, on a thread of its own while `progress`
// follows it (`follow`: FollowUntil, or PauseUntil for a wait between
// tasks), and returns once it has ended. Raises std::system_error, without
// running `task`, when no thread can be started. When the window fails
// while it follows the task, `stop` is called and the task's end is awaited
// before the window's failure is raised: no task outlives it.
void RunOnTaskThread(vcl::TProgressWindow& progress, const std::function<void()>& task,
                     const std::function<void()>& stop,
                     void (vcl::TProgressWindow::*follow)(vcl::TTaskEnd&) = &vcl::TProgressWindow::FollowUntil);

}  // namespace filemanager
