#include "platform/rtl/IoErrors.h"

#include <cerrno>

namespace rtl::io {

int CodeFromErrno(int error) {
    switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kInvalidFilename;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ETXTBSY:
    case EBUSY: return kSharingViolation;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EINVAL: return kInvalidParameter;
    case EFBIG:
    case EOVERFLOW: return kFileTooLarge;
    default: return kDeviceError;
    }
}

}  // namespace rtl::io

namespace rtl {

std::string IoErrorMessage(int code) {
    switch (code) {
    case io::kFileNotFound: return "File not found";
    case io::kInvalidFilename: return "Invalid filename";
    case io::kTooManyOpenFiles: return "Too many open files";
    case io::kAccessDenied: return "File access denied";
    case io::kReadBeyondEndOfFile: return "Read beyond end of file";
    case io::kDiskFull: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace rtl
