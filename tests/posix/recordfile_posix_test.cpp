// Record files where only POSIX can take them: a full device, the file
// system's name limit, a loop of symbolic links.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"
#include "platform/rtl/RecordFile.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

// The code of the EInOutError that `action` raises; 0 when it raises none.
int RaisedCode(const std::function<void()>& action) {
    // Only an rtl::EInOutError is caught here; any other exception passes out of the helper and
    // fails the test instead of yielding 0.
    try {
        action();
    } catch (const rtl::EInOutError& failure) {
        return failure.ErrorCode();
    }
    return 0;
}

// The lambda stops at the first call that throws, so the disk-full code may come from either write
// or from Close; the test only needs one of them to report it.
TEST(RecordFile, AFullDeviceFailsWithDiskFullAtTheLatestOnClose) {
    TempDir dir;
    WriteBytes(dir.File("source"), {});
    auto source = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), dir.File("source"), 1);
    // Every write to /dev/full fails for lack of space, whatever is written.
    auto output = rtl::RecordFile::Create(rtl::SystemFileSystem(), "/dev/full", 4, source);
    const int code = RaisedCode([&] {
        output.WriteRecord(1);
        output.WriteRecord(2);
        output.Close();
    });
    EXPECT_EQ(code, rtl::io::kDiskFull);
    // The code alone is enough to rebuild the message the user would see.
    EXPECT_EQ(rtl::EInOutError(code).Message(), "Disk full");
    // The failure must still leave the output closed, wherever it was raised.
    EXPECT_FALSE(output.IsOpen());
}

// One character more than NAME_MAX, the longest single name the file system allows; with a
// NAME_MAX of 255 this name has 256 'n's.
std::string TooLongName(const TempDir& dir) { return dir.File(std::string(NAME_MAX + 1, 'n')); }

// Each link names the other, so resolving loopA never reaches a file and the system reports a
// loop; a link's target need not exist when it is made.
std::string LinkLoop(const TempDir& dir) {
    std::filesystem::create_symlink(dir.File("loopB"), dir.File("loopA"));
    std::filesystem::create_symlink(dir.File("loopA"), dir.File("loopB"));
    return dir.File("loopA");
}

}  // namespace

namespace testing_support {

// A cancelled command takes back the file it wrote, never the link that
// led it there.
std::vector<CancelledOutputCase> SystemCancelledOutputs() {
    return {
        {"linkToAnEarlierFile",
         [](const TempDir& dir, const std::string& output) {
             WriteBytes(dir.File("earlier"), Bytes(40, 7));
             // The relative target resolves against the link's own folder, so writes through the
             // output's name reach dir's "earlier".
             std::filesystem::create_symlink("earlier", output);
         },
         [](const TempDir& dir, const std::string& output) {
             EXPECT_TRUE(std::filesystem::is_symlink(output));
             // The earlier file existed before the command, so it is emptied rather than removed.
             EXPECT_EQ(ReadBytes(dir.File("earlier")), Bytes());
         }},
        {"danglingLink", [](const TempDir&, const std::string& output) { std::filesystem::create_symlink("new", output); },
         [](const TempDir& dir, const std::string& output) {
             EXPECT_TRUE(std::filesystem::is_symlink(output));
             // The file the command made through the dangling link is removed, while the link
             // stays.
             EXPECT_FALSE(Exists(dir.File("new")));
         }},
    };
}

std::vector<OutputPlaceCase> SystemOutputPlaces() {
    return {
        {"linkToAnEarlierFile",
         [](const TempDir& dir, const std::string& output) {
             WriteBytes(dir.File("earlier"), Bytes(40, 7));
             std::filesystem::create_symlink("earlier", output);
             // The returned path is where the output really lands, which the caller reads in place
             // of the output's name.
             return dir.File("earlier");
         },
         Bytes(40, 7), true},
        {"danglingLink",
         [](const TempDir& dir, const std::string& output) {
             std::filesystem::create_symlink("new", output);
             return dir.File("new");
         },
         std::nullopt, true},
    };
}

// Both are another program's own files, which the command never wrote: its
// own output is gone all the same, and theirs stays.
std::vector<MovedOutputCase> SystemMovedOutputs() {
    // Each lambda captures these bytes by value, so the returned cases stay usable after this
    // function returns.
    const Bytes theirs(30, 5);
    return {
        {"fileRenamedOntoTheOutput",
         [theirs](const TempDir& dir, const std::string& output) {
             WriteBytes(dir.File("theirs"), theirs);
             // Renaming over the output unlinks the command's own file, and the name now belongs
             // to the other file.
             std::filesystem::rename(dir.File("theirs"), output);
         },
         [theirs](const TempDir&, const std::string& output) { EXPECT_EQ(ReadBytes(output), theirs); }},
        {"folderReplacedByALink",
         [theirs](const TempDir& dir, const std::string& output) {
             // The command's output moves with the folder into "moved"; "work" then becomes a link
             // to a folder holding another file of the same name.
             std::filesystem::rename(dir.File("work"), dir.File("moved"));
             std::filesystem::create_directory(dir.File("elsewhere"));
             WriteBytes(dir.File("elsewhere/") + std::filesystem::path(output).filename().string(), theirs);
             std::filesystem::create_directory_symlink("elsewhere", dir.File("work"));
         },
         [theirs](const TempDir& dir, const std::string& output) {
             const std::string name = std::filesystem::path(output).filename().string();
             EXPECT_EQ(ReadBytes(dir.File("elsewhere/") + name), theirs);
             // The command's own file, now reached only through "moved", must be gone.
             EXPECT_FALSE(Exists(dir.File("moved/") + name));
         }},
    };
}

// All three cases expect code 3 and "Invalid filename", so a name too long and a link loop are
// reported alike; the first two differ only in their boolean flag.
std::vector<OpenFailureCase> SystemOpenFailures() {
    return {
        {"nameTooLong", TooLongName, false, 3, "Invalid filename"},
        {"createNameTooLong", TooLongName, true, 3, "Invalid filename"},
        {"linkLoop", LinkLoop, false, 3, "Invalid filename"},
    };
}

}  // namespace testing_support
