/*
 * Runs CodeFromWindowsError once per row and compares its result with the row's expected I/O code;
 * both disk-full errors expect kDiskFull, and ERROR_SUCCESS expects kDeviceError.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/rtl/IoErrors.h"
#include "platform/rtl/win32/WindowsErrorCodes.h"
#include "tests/support/TestFiles.h"

namespace {

using testing_support::PrintTo;

// `error` is the input and `code` is the expected result; `name` only labels the instance.
struct CodeCase {
    const char* name;
    DWORD error;
    int code;
};

class WindowsErrorCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(WindowsErrorCodes, PassThroughUnchangedButAFullDiskIsTheRecordFilesOwn) {
    EXPECT_EQ(rtl::win32::CodeFromWindowsError(GetParam().error), GetParam().code);
}

// The lambda names each instance after its row's `name`, so a failing row reports as, for example,
// Codes/WindowsErrorCodes/diskFull.
INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsErrorCodes,
    ::testing::Values(CodeCase{"fileNotFound", ERROR_FILE_NOT_FOUND, rtl::io::kFileNotFound},
                      CodeCase{"pathNotFound", ERROR_PATH_NOT_FOUND, rtl::io::kInvalidFilename},
                      CodeCase{"tooManyOpenFiles", ERROR_TOO_MANY_OPEN_FILES, rtl::io::kTooManyOpenFiles},
                      CodeCase{"accessDenied", ERROR_ACCESS_DENIED, rtl::io::kAccessDenied},
                      CodeCase{"sharingViolation", ERROR_SHARING_VIOLATION, 32},
                      CodeCase{"lockViolation", ERROR_LOCK_VIOLATION, 33},
                      CodeCase{"invalidName", ERROR_INVALID_NAME, 123},
                      CodeCase{"diskFull", ERROR_DISK_FULL, rtl::io::kDiskFull},
                      CodeCase{"handleDiskFull", ERROR_HANDLE_DISK_FULL, rtl::io::kDiskFull},
                      CodeCase{"noReasonGiven", ERROR_SUCCESS, rtl::io::kDeviceError}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
