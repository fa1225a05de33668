// The one mapping of errno values onto the I/O result codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/rtl/IoErrors.h"
#include "platform/rtl/posix/ErrnoCodes.h"

namespace {

// One row of the table: the errno constant's name, used as the test name, its value, and the code
// CodeFromErrno must give for it.
struct ErrnoCase {
    const char* name;
    int error;
    int code;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ErrnoCase& c, std::ostream* out) { *out << c.name; }

// Several errno values share one code here; for example, EMFILE and ENFILE both give 4. The second
// test reads this table to know which values to skip.
const ErrnoCase kErrnoTable[] = {
    {"ENOENT", ENOENT, 2},        {"ENOTDIR", ENOTDIR, 3}, {"ENAMETOOLONG", ENAMETOOLONG, 3},
    {"ELOOP", ELOOP, 3},          {"EMFILE", EMFILE, 4},   {"ENFILE", ENFILE, 4},
    {"EACCES", EACCES, 5},        {"EPERM", EPERM, 5},     {"EROFS", EROFS, 5},
    {"EISDIR", EISDIR, 5},        {"ETXTBSY", ETXTBSY, 32}, {"EBUSY", EBUSY, 32},
    {"ENOSPC", ENOSPC, 101},      {"EDQUOT", EDQUOT, 101},
};

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, GivesTheTableCode) { EXPECT_EQ(rtl::posix::CodeFromErrno(GetParam().error), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Table, ErrnoMapping, ::testing::ValuesIn(kErrnoTable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrnoMapping, EveryOtherErrorGetsACodeThatMeansNothingInTheTable) {
    std::set<int> tabled;
    for (const ErrnoCase& row : kErrnoTable) tabled.insert(row.error);
    const std::set<int> meaningfulCodes = {rtl::io::kSuccess,         rtl::io::kFileNotFound,
                                           rtl::io::kInvalidFilename, rtl::io::kTooManyOpenFiles,
                                           rtl::io::kAccessDenied,    rtl::io::kSharingViolation,
                                           rtl::io::kReadBeyondEndOfFile, rtl::io::kDiskFull};
    // Every errno from 1 to 255 that is not in the table must get a code that is none of the named
    // results and differs from the errno itself. Its message must be only the generic one: an
    // unlisted error given code c shows as "I/O error c".
    for (int error = 1; error < 256; ++error) {
        if (tabled.count(error)) continue;
        const int code = rtl::posix::CodeFromErrno(error);
        EXPECT_EQ(meaningfulCodes.count(code), 0u) << "errno " << error << " gives code " << code;
        EXPECT_NE(code, error) << "errno " << error << " passed through as a code";
        EXPECT_EQ(rtl::IoErrorMessage(code), "I/O error " + std::to_string(code)) << "errno " << error;
    }
    // EIO is checked once more on its own: it must not come back as the access-denied result.
    EXPECT_NE(rtl::posix::CodeFromErrno(EIO), rtl::io::kAccessDenied);
}

}  // namespace
