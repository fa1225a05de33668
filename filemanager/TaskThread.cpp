/*
 * Runs the task on a worker thread while the window's follow method, on the calling thread, waits
 * for the worker to signal its end.
 */
#include "filemanager/TaskThread.h"

#include <thread>

namespace filemanager {

void RunOnTaskThread(vcl::TProgressWindow& progress, const std::function<void()>& task,
                     const std::function<void()>& stop, void (vcl::TProgressWindow::*follow)(vcl::TTaskEnd&)) {
    vcl::TTaskEnd ended;
    std::thread worker([&] {
        task();
        ended.Tell();
    });
    try {
        (progress.*follow)(ended);
    } catch (...) {
        // The worker must be joined before the rethrow, since destroying a joinable std::thread
        // calls std::terminate.
        stop();
        worker.join();
        throw;
    }
    worker.join();
}

}  // namespace filemanager
