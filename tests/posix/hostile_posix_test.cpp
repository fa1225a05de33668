// Odd and hostile inputs that only POSIX has: FIFOs, devices and /proc
// files as the source, the file system's name limit, symbolic links and
// FIFOs in the output's place, read-only mounts, names with newlines or
// bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/CommandFrame.h"
#include "platform/rtl/FileSystem.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/FrameScene.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace testing_support {

// These names a POSIX file system holds as they are: spaces at both ends, embedded newlines, and
// bytes that are not valid UTF-8.
std::vector<NameCase> SystemAwkwardNames() {
    return {
        {"edgeSpaces", " leading and trailing spaces "},
        {"newlines", "line one\nline two\n"},
        {"invalidUtf8", "bad\xff\xfe\xc3(bytes"},
    };
}

}  // namespace testing_support

namespace {

// Sources that are not plain files, reached through a link beside which
// the output can be written.
struct SpecialSourceCase {
    const char* name;
    const char* target;  // nullptr: a FIFO made for the test
    bool encrypt;
    const char* failure;  // nullptr: success with an empty result
};

class SpecialFileAsSource : public ::testing::TestWithParam<SpecialSourceCase> {};

// The source is a link to a device or /proc file, or a FIFO that nothing writes to. The run must
// return and either fail with the stated text, leaving the output empty, or succeed with the empty
// result.
TEST_P(SpecialFileAsSource, HasNoLengthSoGivesAnEmptyResultWithoutHanging) {
    const SpecialSourceCase& special = GetParam();
    TempDir dir;
    const std::string source = dir.File("special");
    if (special.target)
        fs::create_symlink(special.target, source);
    else
        ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    const commands::Command& command = CommandFor(special.encrypt);
    const std::string shown = RunOn(command, source);
    const std::string output = source + command.outputSuffix;
    if (special.failure) {
        EXPECT_EQ(shown, std::string("Fatal error: ") + special.failure);
        EXPECT_TRUE(ReadBytes(output).empty());
        return;
    }
    EXPECT_EQ(shown, commands::SuccessText(command, source));
    // Encrypting nothing still gives four zero bytes, while decrypting gives no bytes at all.
    const Bytes emptyResult = special.encrypt ? Bytes{0, 0, 0, 0} : Bytes{};
    EXPECT_EQ(ReadBytes(output), emptyResult);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, SpecialFileAsSource,
    ::testing::Values(SpecialSourceCase{"encryptFifo", nullptr, true, nullptr},
                      SpecialSourceCase{"encryptDevZero", "/dev/zero", true, nullptr},
                      SpecialSourceCase{"encryptProcFile", "/proc/version", true, nullptr},
                      // A FIFO cannot seek past the count cell.
                      SpecialSourceCase{"decryptFifo", nullptr, false, "I/O error 1117"},
                      SpecialSourceCase{"decryptDevZero", "/dev/zero", false, nullptr},
                      SpecialSourceCase{"decryptProcFile", "/proc/version", false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class NameTooLong : public ::testing::TestWithParam<bool> {};

// With a 255-byte name limit the source is 250 'n's. Adding the output suffix, six bytes for
// "_coded" or more for "_decoded", passes 255, so the output name is invalid before anything is
// written.
TEST_P(NameTooLong, WhenTheSuffixPassesTheNameLimitIsAnInvalidFilename) {
    TempDir dir;
    const long limit = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    // Keeps the subtraction below meaningful: a limit above 8 leaves the source name at least four
    // bytes.
    ASSERT_GT(limit, 8);
    const std::string source = dir.File(std::string(static_cast<std::size_t>(limit) - 5, 'n'));
    const Bytes sourceBytes = CodedFileOf(RandomBytes(10, 9));
    WriteBytes(source, sourceBytes);
    const commands::Command& command = CommandFor(GetParam());
    EXPECT_EQ(RunOn(command, source), "Fatal error: Invalid filename");
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    // The folder must still hold only the source, with no output or leftover file made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Hostile, NameTooLong, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "encrypt" : "decrypt"); });

// What stands in the output's place before the command runs.
enum class OutputPlace { SymlinkToSource, HardLinkToSource, SymlinkElsewhere, DanglingSymlink, Folder, Fifo };

struct OutputPlaceCase {
    const char* name;
    OutputPlace place;
    bool encrypt;
    const char* failure;  // nullptr: the output is written where the link leads
};

class InTheOutputsPlace : public ::testing::TestWithParam<OutputPlaceCase> {};

// The source must stay unchanged whatever stood in the output's place. A link of either kind to
// the source is refused as the same file. A link elsewhere, dangling or not, is written through
// and left in place.
TEST_P(InTheOutputsPlace, TheSourceOrAnUnwritableFileIsRefusedAndALinkIsFollowed) {
    const OutputPlaceCase& placeCase = GetParam();
    TempDir dir;
    fs::create_directory(dir.File("elsewhere"));
    const std::string source = dir.File("source");
    const std::string target = dir.File("elsewhere/target");
    const Bytes plain = RandomBytes(64, 10);
    const Bytes sourceBytes = placeCase.encrypt ? plain : CodedFileOf(plain);
    WriteBytes(source, sourceBytes);
    const commands::Command& command = CommandFor(placeCase.encrypt);
    const std::string output = source + command.outputSuffix;
    switch (placeCase.place) {
    case OutputPlace::SymlinkToSource: fs::create_symlink(source, output); break;
    case OutputPlace::HardLinkToSource: fs::create_hard_link(source, output); break;
    // Falls through so this case makes the same link as the dangling case, only with a three-byte
    // file already at the target, whose content the run must replace.
    case OutputPlace::SymlinkElsewhere: WriteBytes(target, {1, 2, 3}); [[fallthrough]];
    case OutputPlace::DanglingSymlink: fs::create_symlink(target, output); break;
    case OutputPlace::Folder: fs::create_directory(output); break;
    case OutputPlace::Fifo: ASSERT_EQ(::mkfifo(output.c_str(), 0644), 0); break;
    }

    const std::string shown = RunOn(command, source);
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    if (placeCase.failure) {
        EXPECT_EQ(shown, std::string("Fatal error: ") + placeCase.failure);
        return;
    }
    EXPECT_EQ(shown, commands::SuccessText(command, source));
    // The output path is still a link afterwards, so the result went to its target rather than
    // replacing the link.
    EXPECT_TRUE(fs::is_symlink(output));
    if (placeCase.encrypt)
        EXPECT_TRUE(IsCodingOf(ReadBytes(target), plain));
    else
        EXPECT_EQ(ReadBytes(target), plain);
}

// The same failure text serves both the symbolic-link and hard-link cases.
constexpr const char* kSameFile = "Source and output are the same file";

INSTANTIATE_TEST_SUITE_P(
    Hostile, InTheOutputsPlace,
    ::testing::Values(OutputPlaceCase{"encryptSymlinkToSource", OutputPlace::SymlinkToSource, true, kSameFile},
                      OutputPlaceCase{"decryptSymlinkToSource", OutputPlace::SymlinkToSource, false, kSameFile},
                      OutputPlaceCase{"encryptHardLinkToSource", OutputPlace::HardLinkToSource, true, kSameFile},
                      OutputPlaceCase{"decryptHardLinkToSource", OutputPlace::HardLinkToSource, false, kSameFile},
                      OutputPlaceCase{"encryptSymlinkElsewhere", OutputPlace::SymlinkElsewhere, true, nullptr},
                      OutputPlaceCase{"decryptSymlinkElsewhere", OutputPlace::SymlinkElsewhere, false, nullptr},
                      OutputPlaceCase{"encryptDanglingSymlink", OutputPlace::DanglingSymlink, true, nullptr},
                      OutputPlaceCase{"decryptDanglingSymlink", OutputPlace::DanglingSymlink, false, nullptr},
                      OutputPlaceCase{"encryptFolder", OutputPlace::Folder, true, "File access denied"},
                      OutputPlaceCase{"decryptFolder", OutputPlace::Folder, false, "File access denied"},
                      // A FIFO without a reader cannot be opened for writing, and is not waited for.
                      OutputPlaceCase{"encryptFifo", OutputPlace::Fifo, true, "I/O error 1117"},
                      OutputPlaceCase{"decryptFifo", OutputPlace::Fifo, false, "I/O error 1117"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new output made through links, one dangling link leading to another in
// a second folder: the entry is made where the last one leads, exclusively,
// and that folder is the one synced.
TEST(NewOutputThroughLinks, IsMadeAndSyncedInTheFolderThatHoldsIt) {
    // Each command gets its own folder, so the two passes share no files.
    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        TempDir dir;
        fs::create_directory(dir.File("elsewhere"));
        const Bytes plain = RandomBytes(300, 14);
        const std::string source = dir.File("source");
        WriteBytes(source, encrypt ? plain : CodedFileOf(plain));
        const commands::Command& command = CommandFor(encrypt);
        // Link targets are relative to the folder holding the link: the output leads to
        // elsewhere/hop, and hop's "target" resolves to elsewhere/target, which does not exist
        // yet.
        fs::create_symlink("elsewhere/hop", source + command.outputSuffix);
        fs::create_symlink("target", dir.File("elsewhere/hop"));
        // Records each file-system call so the folder syncs can be counted after the run.
        FaultyFileSystem files;
        EXPECT_EQ(RunOn(command, source, files), commands::SuccessText(command, source));
        const std::string target = dir.File("elsewhere/target");
        if (encrypt)
            EXPECT_TRUE(IsCodingOf(ReadBytes(target), plain));
        else
            EXPECT_EQ(ReadBytes(target), plain);
        // Exactly one folder entry may be synced, and its parent must be elsewhere, the folder
        // holding the new target, not the source's folder.
        std::vector<std::string> foldersSynced;
        for (const CallRecord& call : files.Calls())
            if (call.call == FileCall::SyncFolderEntry) foldersSynced.push_back(call.path);
        ASSERT_EQ(foldersSynced.size(), 1u);
        EXPECT_TRUE(fs::equivalent(fs::path(foldersSynced[0]).parent_path(), dir.File("elsewhere")))
            << foldersSynced[0];
    }
}

// A small file system of its own, made read-only once the files are in it.
class ReadOnlyMount : public ::testing::Test {
protected:
    // Mounts a 1 MB tmpfs on a fresh folder; where mounting is not permitted the test is skipped
    // and mounted_ stays false.
    void SetUp() override {
        mountPoint_ = dir_.File("mount");
        fs::create_directory(mountPoint_);
        if (::mount("morvek-test", mountPoint_.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a file system here";
        mounted_ = true;
    }
    void TearDown() override {
        // A detached unmount lets teardown finish even if the mount is still busy; it runs while
        // dir_ still exists, since members are destroyed after TearDown.
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    // Must be called after the test's files are in place, since the remount refuses every later
    // write into the mount.
    void MakeReadOnly() {
        ASSERT_EQ(::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }

    TempDir dir_;
    std::string mountPoint_;
    // Set only after a successful mount, so TearDown never unmounts what was not mounted.
    bool mounted_ = false;
};

// The "_coded" output link is made while the mount is still writable and points out of it, so the
// source is only read and the coded result lands in the temporary folder.
TEST_F(ReadOnlyMount, SourceIsReadAndAnOutputLinkedElsewhereIsWritten) {
    const std::string source = mountPoint_ + "/source";
    const std::string elsewhere = dir_.File("coded elsewhere");
    const Bytes plain = RandomBytes(500, 12);
    WriteBytes(source, plain);
    fs::create_symlink(elsewhere, source + "_coded");
    MakeReadOnly();
    EXPECT_EQ(RunOn(commands::EncryptCommand(), source), commands::SuccessText(commands::EncryptCommand(), source));
    EXPECT_TRUE(IsCodingOf(ReadBytes(elsewhere), plain));
    EXPECT_EQ(ReadBytes(source), plain);
}

// Decrypting needs a new "_decoded" entry inside the read-only mount, so the run fails with access
// denied and leaves no output.
TEST_F(ReadOnlyMount, AnOutputBesideTheSourceCannotBeCreated) {
    const std::string source = mountPoint_ + "/source";
    const Bytes coded = CodedFileOf(RandomBytes(20, 13));
    WriteBytes(source, coded);
    MakeReadOnly();
    EXPECT_EQ(RunOn(commands::DecryptCommand(), source), "Fatal error: File access denied");
    EXPECT_FALSE(Exists(source + "_decoded"));
    EXPECT_EQ(ReadBytes(source), coded);
}

}  // namespace
