/*
 * Turns an I/O result code into a message for the user: six codes have their own text, and any
 * other shows its number.
 */
#include "platform/rtl/IoErrors.h"

namespace rtl {

std::string IoErrorMessage(int code) {
    switch (code) {
    case io::kFileNotFound: return "File not found";
    case io::kInvalidFilename: return "Invalid filename";
    case io::kTooManyOpenFiles: return "Too many open files";
    case io::kAccessDenied: return "File access denied";
    case io::kReadBeyondEndOfFile: return "Read beyond end of file";
    case io::kDiskFull: return "Disk full";
    // Code 32, a sharing violation, gives "I/O error 32".
    default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace rtl
