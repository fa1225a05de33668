// I/O result codes and their messages, and the one mapping of this system's
// errno values onto them.
#pragma once

#include <string>

namespace rtl::io {

constexpr int kSuccess = 0;
constexpr int kFileNotFound = 2;
constexpr int kInvalidFilename = 3;  // also a missing folder on the path
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kSharingViolation = 32;  // the file is busy elsewhere
constexpr int kInvalidParameter = 87;
constexpr int kFileTooLarge = 223;
constexpr int kDeviceError = 1117;  // every system error not named above
constexpr int kReadBeyondEndOfFile = 100;
constexpr int kDiskFull = 101;

// Maps an errno value onto the codes above; never kSuccess, and never the
// errno passed through as a code (errno 5 is EIO, not an access denial).
int CodeFromErrno(int error);

}  // namespace rtl::io

namespace rtl {

std::string IoErrorMessage(int code);

}  // namespace rtl
