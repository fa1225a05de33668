// The one mapping of Windows' error codes onto the I/O result codes: they
// are the same codes, but for a full disk, which is the record file's own.
#pragma once

namespace rtl::win32 {

// `error` as GetLastError gives it; never kSuccess.
int CodeFromWindowsError(unsigned long error);

}  // namespace rtl::win32
