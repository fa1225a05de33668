#include <fcntl.h>

#include "platform/rtl/posix/WriteBack.h"

namespace rtl::posix {

// Queues the range for writing and returns. Its result is left aside:
// queueing only for writing leaves any failure of the write-back to be
// reported by the fsync of Sync.
void StartWriteBack(int fd, off_t offset, off_t length) {
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

}  // namespace rtl::posix
