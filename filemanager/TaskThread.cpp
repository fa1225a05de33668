#include "filemanager/TaskThread.h"

#include <thread>

namespace filemanager {

void RunOnTaskThread(vcl::TProgressWindow& progress, const std::function<void()>& task,
                     void (vcl::TProgressWindow::*follow)(vcl::TTaskEnd&)) {
    vcl::TTaskEnd ended;
    std::thread worker([&] {
        task();
        ended.Tell();
    });
    (progress.*follow)(ended);
    worker.join();
}

}  // namespace filemanager
