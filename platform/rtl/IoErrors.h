// I/O result codes and their messages. On both systems the codes are
// Windows' own error codes. Windows passes its codes through unchanged, but
// for a full disk (win32/WindowsErrorCodes.cpp); POSIX maps each errno onto
// the Windows code for the same failure (posix/ErrnoCodes.cpp). Codes 100
// and 101 are the record file's own: a record read or stored short.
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
constexpr int kDeviceError = 1117;
constexpr int kReadBeyondEndOfFile = 100;
constexpr int kDiskFull = 101;

}  // namespace rtl::io

namespace rtl {

std::string IoErrorMessage(int code);

}  // namespace rtl
