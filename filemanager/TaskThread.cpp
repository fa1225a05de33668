#include "filemanager/TaskThread.h"

#include <thread>

namespace filemanager {

void RunOnTaskThread(vcl::TProgressWindow& progress, const std::function<void()>& task) {
    vcl::TTaskEnd ended;
    std::thread worker([&] {
        task();
        ended.Tell();
    });
    progress.FollowUntil(ended);
    worker.join();
}

}  // namespace filemanager
