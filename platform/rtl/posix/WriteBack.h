// The hint that starts writing a range of a file to stable storage without
// waiting for it. Linux has a call of its own for it (WriteBackLinux.cpp);
// plain POSIX has none, and there it does nothing (WriteBackPosix.cpp). The
// build takes the one of the system it builds for.
#pragma once

#include <sys/types.h>

namespace rtl::posix {

// Only a hint: any failure to store the data is left to the next fsync.
void StartWriteBack(int fd, off_t offset, off_t length);

}  // namespace rtl::posix
