// Odd and hostile inputs: sources that change while they are read, files
// that are not plain files, awkward names, links in the output's place and
// a read-only source. Each ends in a clear message or the expected result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/CommandFrame.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReferenceDecoder.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

const commands::Command& CommandFor(bool encrypt) {
    return encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
}

// Runs `command` on `path`; the one text it showed.
std::string RunOn(const commands::Command& command, const std::string& path) {
    ScriptedWindow window;
    window.WillChoose(path);
    commands::RunCommand(command, window);
    return window.shown.size() == 1 ? window.shown[0].text : "no single box";
}

std::string RunOn(const commands::Command& command, const std::string& path, FaultyFileSystem& files) {
    rtl::ScopedFileSystem scoped(files);
    return RunOn(command, path);
}

void Append(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A source whose length changes just before the chosen read.
struct ChangingSourceCase {
    const char* name;
    bool encrypt;
    std::size_t plainBytes;
    int changeBeforeRead;
    std::size_t shrinkTo;     // the source's new length, unless bytes are appended
    std::size_t appendBytes;
    const char* failure;      // nullptr: success
};

class SourceChangesWhileRead : public ::testing::TestWithParam<ChangingSourceCase> {};

TEST_P(SourceChangesWhileRead, CodesTheSourceAsFoundOrReportsItsEnd) {
    const ChangingSourceCase& change = GetParam();
    TempDir dir;
    const std::string source = dir.File("changing");
    const Bytes plain = RandomBytes(change.plainBytes, 5);
    WriteBytes(source, change.encrypt ? plain : CodedFileOf(plain));
    const Bytes extra = RandomBytes(change.appendBytes, 6);
    FaultyFileSystem files;
    files.BeforeCall(FileCall::Read, change.changeBeforeRead, [&] {
        if (change.appendBytes)
            Append(source, extra);
        else
            fs::resize_file(source, change.shrinkTo);
    });
    const commands::Command& command = CommandFor(change.encrypt);
    const std::string shown = RunOn(command, source, files);
    EXPECT_EQ(shown, change.failure ? std::string("Fatal error: ") + change.failure
                                    : commands::SuccessText(command, source));

    const Bytes output = ReadBytes(source + command.outputSuffix);
    if (!change.encrypt)
        EXPECT_EQ(output, ReferenceDecode(ReadBytes(source)).output) << "not decoded as it was when read";
    else if (change.failure)
        EXPECT_TRUE(output.empty());
    else
        EXPECT_TRUE(IsCodingOf(output, plain)) << "not coded as it was at the start";
}

constexpr const char* kReadBeyond = "Read beyond end of file";

INSTANTIATE_TEST_SUITE_P(
    Hostile, SourceChangesWhileRead,
    ::testing::Values(ChangingSourceCase{"encryptShrinks", true, 200'000, 2, 150'000, 0, kReadBeyond},
                      ChangingSourceCase{"encryptShrinksToNothing", true, 100, 1, 0, 0, kReadBeyond},
                      ChangingSourceCase{"encryptGrows", true, 40'000, 1, 0, 1'000, nullptr},
                      ChangingSourceCase{"decryptShrinksInAUnit", false, 100, 1, 4 + 48 * 40 + 20, 0, kReadBeyond},
                      ChangingSourceCase{"decryptShrinksToAUnitEnd", false, 100, 1, 4 + 48 * 40, 0, nullptr},
                      // The end was tested before the source shrank, so a cell is missing.
                      ChangingSourceCase{"decryptShrinksToItsCount", false, 100, 1, 4, 0, kReadBeyond},
                      ChangingSourceCase{"decryptGrows", false, 100, 1, 0, 48 * 7, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Sources that are not plain files, reached through a link beside which
// the output can be written.
struct SpecialSourceCase {
    const char* name;
    const char* target;  // nullptr: a FIFO made for the test
    bool encrypt;
    const char* failure;  // nullptr: success with an empty result
};

class SpecialFileAsSource : public ::testing::TestWithParam<SpecialSourceCase> {};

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

class FolderAsSource : public ::testing::TestWithParam<bool> {};

TEST_P(FolderAsSource, IsRefusedAndNothingIsWritten) {
    TempDir dir;
    const std::string folder = dir.File("folder");
    fs::create_directory(folder);
    const commands::Command& command = CommandFor(GetParam());
    EXPECT_EQ(RunOn(command, folder), "Fatal error: File access denied");
    EXPECT_FALSE(Exists(folder + command.outputSuffix));
}

INSTANTIATE_TEST_SUITE_P(Hostile, FolderAsSource, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "encrypt" : "decrypt"); });

struct NameCase {
    const char* name;
    std::string fileName;
};

class AwkwardName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AwkwardName, RoundTripsAndIsNamedExactlyInTheBoxes) {
    TempDir dir;
    const std::string source = dir.File(GetParam().fileName);
    const Bytes plain = RandomBytes(300, 8);
    WriteBytes(source, plain);
    EXPECT_EQ(RunOn(commands::EncryptCommand(), source), commands::SuccessText(commands::EncryptCommand(), source));
    const std::string coded = source + "_coded";
    EXPECT_EQ(RunOn(commands::DecryptCommand(), coded), commands::SuccessText(commands::DecryptCommand(), coded));
    EXPECT_EQ(ReadBytes(coded + "_decoded"), plain);
    EXPECT_EQ(ReadBytes(source), plain);
}

INSTANTIATE_TEST_SUITE_P(Hostile, AwkwardName,
                         ::testing::Values(NameCase{"spaces", " a file  with spaces "},
                                           NameCase{"cyrillic", "Отчёт за год.txt"},
                                           NameCase{"newlines", "line one\nline two\n"},
                                           NameCase{"invalidUtf8", "bad\xff\xfe\xc3(bytes"},
                                           NameCase{"leadingDash", "-rf"}),
                         [](const auto& info) { return std::string(info.param.name); });

class NameTooLong : public ::testing::TestWithParam<bool> {};

TEST_P(NameTooLong, WhenTheSuffixPassesTheNameLimitIsAnInvalidFilename) {
    TempDir dir;
    const long limit = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 8);
    const std::string source = dir.File(std::string(static_cast<std::size_t>(limit) - 5, 'n'));
    const Bytes sourceBytes = CodedFileOf(RandomBytes(10, 9));
    WriteBytes(source, sourceBytes);
    const commands::Command& command = CommandFor(GetParam());
    EXPECT_EQ(RunOn(command, source), "Fatal error: Invalid filename");
    EXPECT_EQ(ReadBytes(source), sourceBytes);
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
    EXPECT_TRUE(fs::is_symlink(output));
    if (placeCase.encrypt)
        EXPECT_TRUE(IsCodingOf(ReadBytes(target), plain));
    else
        EXPECT_EQ(ReadBytes(target), plain);
}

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

// A small file system of its own, made read-only once the files are in it.
class ReadOnlyMount : public ::testing::Test {
protected:
    void SetUp() override {
        mountPoint_ = dir_.File("mount");
        fs::create_directory(mountPoint_);
        if (::mount("morvek-test", mountPoint_.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a file system here";
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    void MakeReadOnly() {
        ASSERT_EQ(::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }

    TempDir dir_;
    std::string mountPoint_;
    bool mounted_ = false;
};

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
