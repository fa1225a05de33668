// I/O result codes and their messages. The codes are those of the Windows
// file interface; each system's file system maps its own failures onto them.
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
// The record file's own: a record read or stored short.
constexpr int kReadBeyondEndOfFile = 100;
constexpr int kDiskFull = 101;

}  // namespace rtl::io

namespace rtl {

std::string IoErrorMessage(int code);

}  // namespace rtl
