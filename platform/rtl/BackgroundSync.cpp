/*
 * Runs at most one sync ahead at a time on a thread of its own and keeps the first failure any
 * sync returned, so that once one has failed no later Start runs and Await reports it.
 */
#include "platform/rtl/BackgroundSync.h"

#include <chrono>
#include <system_error>

namespace rtl {

bool BackgroundSync::Start(FileSystem& files, FileHandle file) {
    if (running_.valid()) {
        // A sync still running refuses a new one; a finished one is collected through Await first,
        // so its code is kept before the future is replaced.
        if (running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        Await();
    }
    if (failure_ != 0) return false;
    try {
        running_ = std::async(std::launch::async, [&files, file] { return files.SyncAhead(file); });
    } catch (const std::system_error&) {
        // No thread to spare: the final sync forces it all.
        return false;
    }
    return true;
}

int BackgroundSync::Await() noexcept {
    if (running_.valid()) {
        const int code = running_.get();
        if (failure_ == 0) failure_ = code;
    }
    return failure_;
}

}  // namespace rtl
