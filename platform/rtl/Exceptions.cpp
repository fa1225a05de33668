/*
 * Builds each failure's message: an I/O error takes the text IoErrorMessage gives for its code and
 * keeps the code itself.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/rtl/IoErrors.h"

namespace rtl {

Exception::Exception(std::string message) : message_(std::move(message)) {}

EInOutError::EInOutError(int errorCode) : Exception(IoErrorMessage(errorCode)), errorCode_(errorCode) {}

EOutOfMemory::EOutOfMemory() : Exception("Out of memory") {}

}  // namespace rtl
