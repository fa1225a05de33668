// The sync ahead of one file: FileSystem::SyncAhead on a thread of its own
// while the file's writer goes on, one at a time. Its thread is joined by
// Await and by the destructor; it moves as a value.
#pragma once

#include <future>

#include "platform/rtl/FileSystem.h"

namespace rtl {

class BackgroundSync {
public:
    // Starts a sync ahead of `file` through `files`, unless one still runs
    // or one failed (the final sync has that news), or no thread can be
    // started; whether it started.
    bool Start(FileSystem& files, FileHandle file);
    // Waits for the one running, if any: the first failure of any, or 0.
    int Await() noexcept;

private:
    // Written by the sync's own thread, read once it is over.
    std::future<int> running_;
    int failure_ = 0;  // the first failure taken from a sync that is over
};

}  // namespace rtl
