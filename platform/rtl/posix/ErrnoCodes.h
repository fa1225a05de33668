// The one mapping of this system's errno values onto the I/O result codes.
#pragma once

namespace rtl::posix {

// Never kSuccess, and never the errno passed through as a code (errno 5 is
// EIO, not an access denial). Errors without a counterpart of their own are
// kDeviceError.
int CodeFromErrno(int error);

}  // namespace rtl::posix
