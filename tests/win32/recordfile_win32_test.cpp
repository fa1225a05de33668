// Record files where only Windows can take them: names that no Windows file
// can have, and files whose identity Windows tells only in other ways.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "platform/rtl/FileSystem.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"

namespace testing_support {

std::vector<OpenFailureCase> SystemOpenFailures() {
    const auto notUtf8 = [](const TempDir& dir) { return dir.File("bad\xff\xfe name"); };
    return {
        {"nameNotUtf8", notUtf8, false, 123, "I/O error 123"},
        {"createNameNotUtf8", notUtf8, true, 123, "I/O error 123"},
    };
}

// Symbolic links, the outputs that only a link makes, need a privilege here.
std::vector<CancelledOutputCase> SystemCancelledOutputs() { return {}; }
std::vector<OutputPlaceCase> SystemOutputPlaces() { return {}; }

// No program can rename a file onto the name of an output that a command
// holds, as the command shares no deleting: theirs stays where it was, and
// the command's own output goes.
std::vector<MovedOutputCase> SystemMovedOutputs() {
    return {
        {"fileRenamedOntoTheOutput",
         [](const TempDir& dir, const std::string& output) {
             WriteBytes(dir.File("theirs"), Bytes(30, 5));
             EXPECT_FALSE(::MoveFileExW(Wide(dir.File("theirs")).c_str(), Wide(output).c_str(),
                                        MOVEFILE_REPLACE_EXISTING));
         },
         [](const TempDir& dir, const std::string& output) {
             EXPECT_EQ(ReadBytes(dir.File("theirs")), Bytes(30, 5));
             EXPECT_FALSE(Exists(output));
         }},
    };
}

}  // namespace testing_support

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::Wide;

// A handle that may write the file's data but not read its attributes, so
// that GetFileInformationByHandle refuses it, as some drivers refuse every
// handle.
HANDLE WriteOnlyHandle(const std::string& path) {
    return ::CreateFileW(Wide(path).c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::optional<rtl::FileIdentity> IdentityOf(HANDLE handle) {
    rtl::FileStatus status;
    EXPECT_EQ(rtl::SystemFileSystem().Status(reinterpret_cast<rtl::FileHandle>(handle), status), 0);
    return status.identity;
}

// A file that GetFileInformationByHandle does not describe still has an
// identity, found another way, which tells it from other files and from
// none of its own handles.
TEST(Win32FileSystem, TellsTheIdentityOfAFileThatFileInformationDoesNotDescribe) {
    TempDir dir;
    WriteBytes(dir.File("one"), {1});
    WriteBytes(dir.File("other"), {2});
    const HANDLE one = WriteOnlyHandle(dir.File("one"));
    const HANDLE again = WriteOnlyHandle(dir.File("one"));
    const HANDLE other = WriteOnlyHandle(dir.File("other"));
    ASSERT_NE(one, INVALID_HANDLE_VALUE);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION refused;
    if (::GetFileInformationByHandle(one, &refused)) {
        for (const HANDLE handle : {one, again, other}) ::CloseHandle(handle);
        GTEST_SKIP() << "this system describes a handle without the right to read attributes";
    }

    const auto identity = IdentityOf(one);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(IdentityOf(again), identity);
    EXPECT_NE(IdentityOf(other), identity);
    for (const HANDLE handle : {one, again, other}) ::CloseHandle(handle);
}

}  // namespace
