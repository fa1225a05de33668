#include "platform/rtl/posix/WriteBack.h"

namespace rtl::posix {

// The system writes changed pages out on its own; Sync forces the rest.
void StartWriteBack(int, off_t, off_t) {}

}  // namespace rtl::posix
