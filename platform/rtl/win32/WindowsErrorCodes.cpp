#include "platform/rtl/win32/WindowsErrorCodes.h"

#include <windows.h>

#include "platform/rtl/IoErrors.h"

namespace rtl::win32 {

int CodeFromWindowsError(unsigned long error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return io::kDiskFull;
    // A failed call that left no reason must still fail.
    case ERROR_SUCCESS: return io::kDeviceError;
    default: return static_cast<int>(error);
    }
}

}  // namespace rtl::win32
