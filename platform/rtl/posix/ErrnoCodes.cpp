/*
 * Maps each POSIX errno onto the Windows-numbered result code for the same failure, grouping
 * related errnos, so that a read-only file system also counts as access denied.
 */
#include "platform/rtl/posix/ErrnoCodes.h"

#include <cerrno>

#include "platform/rtl/IoErrors.h"

namespace rtl::posix {

int CodeFromErrno(int error) {
    switch (error) {
    case ENOENT: return io::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return io::kInvalidFilename;
    case EMFILE:
    case ENFILE: return io::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return io::kAccessDenied;
    case ETXTBSY:
    case EBUSY: return io::kSharingViolation;
    case ENOSPC:
    case EDQUOT: return io::kDiskFull;
    case EINVAL: return io::kInvalidParameter;
    case EFBIG:
    case EOVERFLOW: return io::kFileTooLarge;
    // Anything unlisted, EIO included, becomes a device error, never kSuccess.
    default: return io::kDeviceError;
    }
}

}  // namespace rtl::posix
