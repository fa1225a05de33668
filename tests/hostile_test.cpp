// Odd and hostile inputs on every system: sources that change while they
// are read, a folder as the source, awkward names. Each ends in a clear
// message or the expected result.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/FrameScene.h"
#include "tests/support/ReferenceDecoder.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

using testing_support::RunOn;

// A source whose length changes just before the chosen read.
struct ChangingSourceCase {
    const char* name;
    bool encrypt;
    std::size_t plainBytes;
    // Which Read call, counted as BeforeCall counts them, the change runs just before.
    int changeBeforeRead;
    std::size_t shrinkTo;     // the source's new length, unless bytes are appended
    // When non-zero, that many bytes are appended and shrinkTo is ignored.
    std::size_t appendBytes;
    const char* failure;      // nullptr: success
};

class SourceChangesWhileRead : public ::testing::TestWithParam<ChangingSourceCase> {};

TEST_P(SourceChangesWhileRead, CodesTheSourceAsFoundOrReportsItsEnd) {
    const ChangingSourceCase& change = GetParam();
    TempDir dir;
    const std::string source = dir.File("changing");
    const Bytes plain = RandomBytes(change.plainBytes, 5);
    // A decrypt case stores the coding of plain, so plainBytes always counts plain bytes, not
    // coded ones.
    WriteBytes(source, change.encrypt ? plain : CodedFileOf(plain));
    const Bytes extra = RandomBytes(change.appendBytes, 6);
    FaultyFileSystem files;
    // The lambda runs just before the chosen read and changes the real file that the command has
    // open.
    files.BeforeCall(FileCall::Read, change.changeBeforeRead, [&] {
        if (change.appendBytes)
            Append(source, extra);
        else
            fs::resize_file(PathFromUtf8(source), change.shrinkTo);
    });
    const commands::Command& command = CommandFor(change.encrypt);
    const std::string shown = RunOn(command, source, files);
    // When a failure is expected, the shown text is that fatal error; otherwise it is the
    // command's success text.
    EXPECT_EQ(shown, change.failure ? std::string("Fatal error: ") + change.failure
                                    : commands::SuccessText(command, source));

    const Bytes output = ReadBytes(source + command.outputSuffix);
    // A decrypt's output must match a reference decode of the source as it is after the change,
    // whether the command failed or not. An encrypt that failed stores nothing, and one that
    // succeeded codes only the bytes present at the start, not those appended.
    if (!change.encrypt)
        EXPECT_EQ(output, ReferenceDecode(ReadBytes(source)).output) << "not decoded as it was when read";
    else if (change.failure)
        EXPECT_TRUE(output.empty());
    else
        EXPECT_TRUE(IsCodingOf(output, plain)) << "not coded as it was at the start";
}

constexpr const char* kReadBeyond = "Read beyond end of file";
using commands::coded::CodedLength;

// Worked case: a 100-byte plain source codes to 100 units. Shrinking it to CodedLength(40) + 20
// leaves 40 whole units and 20 bytes of the next, so the read runs past the end. Shrinking it to
// exactly CodedLength(40) decodes to 40 bytes with no failure.
INSTANTIATE_TEST_SUITE_P(
    Hostile, SourceChangesWhileRead,
    ::testing::Values(ChangingSourceCase{"encryptShrinks", true, 200'000, 2, 150'000, 0, kReadBeyond},
                      ChangingSourceCase{"encryptShrinksToNothing", true, 100, 1, 0, 0, kReadBeyond},
                      ChangingSourceCase{"encryptGrows", true, 40'000, 1, 0, 1'000, nullptr},
                      ChangingSourceCase{"decryptShrinksInAUnit", false, 100, 1, CodedLength(40) + 20, 0, kReadBeyond},
                      ChangingSourceCase{"decryptShrinksToAUnitEnd", false, 100, 1, CodedLength(40), 0, nullptr},
                      // The end was tested before the source shrank, so a cell is missing.
                      ChangingSourceCase{"decryptShrinksToItsCount", false, 100, 1, 4, 0, kReadBeyond},
                      ChangingSourceCase{"decryptGrows", false, 100, 1, 0, 7 * commands::coded::kUnitBytes, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class FolderAsSource : public ::testing::TestWithParam<bool> {};

// The parameter true selects encrypt through CommandFor, as in the cases above.
TEST_P(FolderAsSource, IsRefusedAndNothingIsWritten) {
    TempDir dir;
    const std::string folder = dir.File("folder");
    fs::create_directory(PathFromUtf8(folder));
    const commands::Command& command = CommandFor(GetParam());
    // Both commands refuse a folder with the same access error, and neither may create an output
    // beside it.
    EXPECT_EQ(RunOn(command, folder), "Fatal error: File access denied");
    EXPECT_FALSE(Exists(folder + command.outputSuffix));
}

INSTANTIATE_TEST_SUITE_P(Hostile, FolderAsSource, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "encrypt" : "decrypt"); });

class AwkwardName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AwkwardName, RoundTripsAndIsNamedExactlyInTheBoxes) {
    TempDir dir;
    // dir.File joins the awkward name to the temporary folder, so each name is used just as given:
    // spaces, a leading dash and non-ASCII letters included.
    const std::string source = dir.File(GetParam().fileName);
    const Bytes plain = RandomBytes(300, 8);
    WriteBytes(source, plain);
    EXPECT_EQ(RunOn(commands::EncryptCommand(), source), commands::SuccessText(commands::EncryptCommand(), source));
    const std::string coded = source + "_coded";
    // The coded file gets its own success text, so the box must name the longer name exactly.
    EXPECT_EQ(RunOn(commands::DecryptCommand(), coded), commands::SuccessText(commands::DecryptCommand(), coded));
    EXPECT_EQ(ReadBytes(coded + "_decoded"), plain);
    // Neither command may change its source.
    EXPECT_EQ(ReadBytes(source), plain);
}

std::vector<NameCase> AwkwardNames() {
    std::vector<NameCase> names = {
        {"spaces", "a file  with spaces"},
        {"cyrillic", "Отчёт за год.txt"},
        // Letters that the Cyrillic code page has no room for.
        {"beyondCodePage1251", "Ωμέγα 日本語 ✓.txt"},
        {"leadingDash", "-rf"},
    };
    // System-specific cases from SystemAwkwardNames are moved onto the end of the fixed list.
    for (NameCase& systemName : SystemAwkwardNames()) names.push_back(std::move(systemName));
    return names;
}

// Each test is named by its case's name field, because the file names hold spaces and characters
// that test names cannot.
INSTANTIATE_TEST_SUITE_P(Hostile, AwkwardName, ::testing::ValuesIn(AwkwardNames()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
