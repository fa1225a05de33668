// The failure family of the run-time layer: every failure carries a Message.
#pragma once

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A failed file operation; ErrorCode is one of the codes of IoErrors.h.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};

}  // namespace rtl
