// The check of a coded file through the frame: what it accepts, the first
// fault it names with its offset, and the failures of reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

// Writes `value` little-endian into the 4-byte cell numbered `cell`, so cell 35 covers bytes 140
// to 143; the buffer must already reach that far.
void SetCell(Bytes& coded, std::size_t cell, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) coded[4 * cell + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// What the check shows for a file holding `bytes`, which it must leave alone.
ShownText CheckOf(const Bytes& bytes) {
    // Each call gets its own folder, so finding one entry afterwards shows that the check created
    // no file beside the coded one.
    TempDir dir;
    const std::string path = dir.File("coded");
    WriteBytes(path, bytes);
    ScriptedWindow window;
    window.WillChoose(path);
    commands::RunCheck(rtl::SystemFileSystem(), window);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    // Exactly one text is expected; on any other count the test fails and an empty text is
    // returned, so the caller's comparisons fail as well.
    if (window.shown.size() != 1) {
        ADD_FAILURE() << window.shown.size() << " texts shown";
        return {};
    }
    ShownText shown = window.shown[0];
    // The path is the test's own; the rest is what matters.
    if (shown.text.rfind(path, 0) == 0) shown.text.replace(0, path.size(), "FILE");
    return shown;
}

// The coded file of 65, 255, 0: digits 0, 6, 5 in cells 4, 8, 12; 2, 5, 5 in
// cells 16, 20, 24; 0, 0, 0 in cells 28, 32, 36; 148 bytes.
const Bytes kGood = CodedFileOf({65, 255, 0});

// One row: the damage done to a copy of kGood, and the expected fault text, whose leading number
// is the byte offset, four times the cell index.
struct CheckCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* fault;  // after "Fatal error: Not a coded file at offset "; nothing for a sound file
};

class CodedFileCheck : public ::testing::TestWithParam<CheckCase> {};

// kGood is copied so that each row damages its own bytes; a row with no fault must be reported as
// OK with the information kind, and any other row as an error.
TEST_P(CodedFileCheck, AcceptsASoundFileOrNamesTheFirstFaultInFileOrder) {
    Bytes coded = kGood;
    GetParam().damage(coded);
    const ShownText shown = CheckOf(coded);
    if (!GetParam().fault) {
        EXPECT_EQ(shown.text, "FILE: OK");
        EXPECT_EQ(shown.kind, commands::MessageKind::Information);
    } else {
        EXPECT_EQ(shown.text, std::string("Fatal error: Not a coded file at offset ") + GetParam().fault);
        EXPECT_EQ(shown.kind, commands::MessageKind::Error);
    }
}

// After the count cell the length calls for 12 cells per whole 48-byte unit. CodedLength(1)+20 is
// 72 bytes, which holds one whole unit, so the length calls for 12 while the count still says 36.
// Three trailing bytes pass, but four extra bytes at 148 are an unfinished unit. Cell 20 is the
// second byte's tens digit and cell 24 its units digit. Changing 2,5,5 to 2,5,6 or to 2,6,5 is
// reported at 96, the units cell, once all three digits are read.
INSTANTIATE_TEST_SUITE_P(
    Files, CodedFileCheck,
    ::testing::Values(
        CheckCase{"sound", [](Bytes&) {}, nullptr},
        CheckCase{"soundWithThreeTrailingBytes", [](Bytes& c) { c.insert(c.end(), {7, 7, 7}); }, nullptr},
        CheckCase{"soundOfAnEmptySource", [](Bytes& c) { c = {0, 0, 0, 0}; }, nullptr},
        CheckCase{"empty", [](Bytes& c) { c.clear(); }, "0: the count cell is cut short"},
        CheckCase{"threeBytes", [](Bytes& c) { c.resize(3); }, "0: the count cell is cut short"},
        CheckCase{"wrongCount", [](Bytes& c) { SetCell(c, 0, 24); }, "0: the count cell holds 24, the length calls for 36"},
        CheckCase{"cutInAUnit", [](Bytes& c) { c.resize(commands::coded::CodedLength(1) + 20); },
                  "0: the count cell holds 36, the length calls for 12"},
        CheckCase{"unfinishedUnitAfterTheLast", [](Bytes& c) { c.insert(c.end(), {0, 0, 0, 0}); },
                  "148: an unfinished unit of 4 bytes"},
        CheckCase{"noiseOfNine", [](Bytes& c) { SetCell(c, 1, 9); }, "4: noise cell 9, not in 0..8"},
        CheckCase{"noiseInTheHighBytes", [](Bytes& c) { SetCell(c, 35, 0xFFFFFFFF); },
                  "140: noise cell 4294967295, not in 0..8"},
        CheckCase{"hundredsDigitOfThree", [](Bytes& c) { SetCell(c, 4, 3); }, "16: hundreds digit 3, not in 0..2"},
        CheckCase{"tensDigitOfTen", [](Bytes& c) { SetCell(c, 20, 10); }, "80: tens digit 10, not in 0..9"},
        CheckCase{"unitsDigitOfTen", [](Bytes& c) { SetCell(c, 36, 10); }, "144: units digit 10, not in 0..9"},
        CheckCase{"digitsOf256", [](Bytes& c) { SetCell(c, 24, 6); }, "96: digits 2, 5, 6 spell 256, not a byte"},
        CheckCase{"digitsOf265", [](Bytes& c) { SetCell(c, 20, 6); }, "96: digits 2, 6, 5 spell 265, not a byte"},
        CheckCase{"aDigitBeforeANoiseFault",
                  [](Bytes& c) {
                      // Cell 30 is a noise cell in the third byte's unit and cell 16 is the second
                      // byte's hundreds digit. Damaging them in reverse order shows that the fault
                      // at offset 64 is named because of its place in the file.
                      SetCell(c, 30, 9);
                      SetCell(c, 16, 5);
                  },
                  "64: hundreds digit 5, not in 0..2"},
        CheckCase{"aWrongCountBeforeAnyCell",
                  [](Bytes& c) {
                      // The noise fault at offset 4 is made first, yet the count cell is checked
                      // before any unit, so the mismatch of 1 against 36 is what is shown.
                      SetCell(c, 1, 9);
                      SetCell(c, 0, 1);
                  },
                  "0: the count cell holds 1, the length calls for 36"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodedFileCheck, FindsAFaultOnEitherSideOfAReadBlockBoundary) {
    // 20,000 bytes make 20,000 units of 12 cells, so a first block of 16384 units ends at cell
    // 12*16384 and the second block holds the remaining 3616.
    const Bytes plain = RandomBytes(20000, 3);
    const Bytes good = CodedFileOf(plain);
    EXPECT_EQ(CheckOf(good).text, "FILE: OK");
    // The check reads 16384 units at a time.
    struct Damage {
        std::size_t cell;
        std::uint32_t value;
        const char* fault;
    };
    // Cell 12*16384 is the units digit that closes the first block, 12*16384+1 is the noise cell
    // that opens the second, and 12*19999+1 is the first cell of the last unit; the offset shown
    // is four times the cell.
    for (const Damage& damage : {Damage{12 * 16384, 10, "units digit 10, not in 0..9"},
                                 Damage{12 * 16384 + 1, 9, "noise cell 9, not in 0..8"},
                                 Damage{12 * 19999 + 1, 9, "noise cell 9, not in 0..8"}}) {
        // A fresh copy for each damage, so every run holds exactly one fault.
        Bytes coded = good;
        SetCell(coded, damage.cell, damage.value);
        EXPECT_EQ(CheckOf(coded).text, "Fatal error: Not a coded file at offset " + std::to_string(4 * damage.cell) +
                                           ": " + damage.fault);
    }
}

// A chosen path that does not exist fails before any check, and the folder stays empty.
TEST(CodedFileCheck, AMissingFileIsTheFramesFailure) {
    TempDir dir;
    ScriptedWindow window;
    window.WillChoose(dir.File("absent"));
    commands::RunCheck(rtl::SystemFileSystem(), window);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, "Fatal error: File not found");
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// A row for read failures: faults injected by call and by its ordinal, whether the file shrinks
// just before the second read, and the message after "Fatal error: ".
struct ReadFailureCase {
    const char* name;
    std::vector<Fault> faults;
    bool shrinkBeforeTheBlock;
    const char* message;
};

class CodedFileCheckReads : public ::testing::TestWithParam<ReadFailureCase> {};

// Besides the message, both the fake's count and the process's count of open handles must return
// to their starting values, so the file is closed on every failure, including a failed close.
TEST_P(CodedFileCheckReads, FailLikeAnyCommandsAndCloseTheFile) {
    TempDir dir;
    const std::string path = dir.File("coded");
    WriteBytes(path, kGood);
    const std::size_t handlesBefore = OpenHandleCount();
    FaultyFileSystem files(GetParam().faults);
    // The first read takes the count cell, the second the first block of units.
    if (GetParam().shrinkBeforeTheBlock) files.BeforeCall(FileCall::Read, 2, [&] { fs::resize_file(path, 100); });
    ScriptedWindow window;
    window.WillChoose(path);
    {
        commands::RunCheck(files, window);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, std::string("Fatal error: ") + GetParam().message);
    EXPECT_EQ(files.OpenHandles(), 0u);
    EXPECT_EQ(OpenHandleCount(), handlesBefore);
}

// Each message carries the number of the injected error; a close that fails after sound reads
// still fails the check.
INSTANTIATE_TEST_SUITE_P(
    Failures, CodedFileCheckReads,
    ::testing::Values(
        ReadFailureCase{"countCellRead", {{FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}}, false,
                        "I/O error 1117"},
        ReadFailureCase{"blockRead", {{FileCall::Read, 2, FaultKind::Fail, rtl::io::kSharingViolation}}, false,
                        "I/O error 32"},
        ReadFailureCase{"sourceShrankMeanwhile", {}, true, "Read beyond end of file"},
        ReadFailureCase{"close", {{FileCall::Close, 1, FaultKind::Fail, rtl::io::kDeviceError}}, false,
                        "I/O error 1117"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
