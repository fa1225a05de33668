/*
 * Checks the decrypt command against a record-by-record reference decoder. The inputs cover
 * lengths around unit and block boundaries, write failures injected at chosen output positions,
 * and digit cells whose values wrap; a further check is that window events are dispatched before
 * the first read. Input files are built from random cells, seeded by their length. Each run writes
 * the source, scripts the window to choose it and runs DecryptCommand through the given file
 * system. The window captures the decoded file as it is when the single message is shown, so bytes
 * decoded before a failure are compared too.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>

#include "commands/CommandFrame.h"
#include "commands/DecoderPool.h"
#include "platform/rtl/FileSystem.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ReferenceDecoder.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

using testing_support::PrintTo;

// The decoder hands this many twelve-cell units from thread to thread;
// lengths around its multiples cross from one block to the next.
constexpr std::size_t kDecoderBlockUnits = commands::kBlockShape.UnitsPerBlock();

// One input length: whole four-byte cells, the first being the count cell, plus 0 to 3 bytes that
// do not make a cell.
struct DecodeCase {
    std::string name;
    std::size_t cells;     // whole cells, the count cell included
    std::size_t trailing;  // bytes after the last whole cell, 0..3
};


// Names a case after its shape, so Shaped(13, 2) is "cells13_trailing2".
DecodeCase Shaped(std::size_t cells, std::size_t trailing) {
    return {"cells" + std::to_string(cells) + "_trailing" + std::to_string(trailing), cells, trailing};
}

// Every trailing count is tried for empty, count-only and whole-unit inputs; 37 units give 1 + 444
// = 445 cells.
std::vector<DecodeCase> LengthClasses() {
    std::vector<DecodeCase> cases;
    for (std::size_t trailing = 0; trailing < 4; ++trailing) {
        cases.push_back(Shaped(0, trailing));  // less than one cell
        cases.push_back(Shaped(1, trailing));  // the count cell alone
        for (std::size_t units : {1, 2, 37}) cases.push_back(Shaped(1 + 12 * units, trailing));
    }
    // One to eleven extra cells leave an unfinished unit after zero or five whole ones. For
    // example, 5 units and 3 extra cells make 64 cells.
    for (std::size_t units : {0, 5})
        for (std::size_t extraCells : {1, 3, 4, 8, 11})
            for (std::size_t trailing : {0, 2}) cases.push_back(Shaped(1 + 12 * units + extraCells, trailing));
    // Cell counts within thirteen of one or three block ends, so the last unit falls just before,
    // on or just after a block boundary.
    for (std::size_t blocks : {1, 3})
        for (long delta : {-13L, -12L, -1L, 0L, 1L, 12L, 13L})
            cases.push_back(Shaped(1 + 12 * kDecoderBlockUnits * blocks + delta, blocks == 1 ? 0 : 3));
    return cases;
}

// Half the cells hold a digit-like value, half any 32-bit value.
Bytes CellFile(const DecodeCase& shape) {
    // Seeded by the file's byte length, so a given shape always gets the same file.
    std::mt19937 generator(static_cast<std::uint32_t>(shape.cells * 4 + shape.trailing));
    Bytes file;
    file.reserve(shape.cells * 4 + shape.trailing);
    for (std::size_t i = 0; i < shape.cells; ++i) {
        // The condition draws first and the chosen branch draws again. Values below ten look like
        // digits; the others can be any 32-bit value.
        const std::uint32_t value = generator() % 2 ? generator() % 10 : generator();
        // Least significant byte first.
        for (int byte = 0; byte < 4; ++byte) file.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
    }
    for (std::size_t i = 0; i < shape.trailing; ++i) file.push_back(static_cast<std::uint8_t>(generator()));
    return file;
}

// Where two long byte strings first differ, for a readable failure.
::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
    // The common prefix is compared first, so a length mismatch is reported only when all shared
    // bytes agree.
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i << ": " << int(actual[i])
                                                 << " instead of " << int(expected[i]);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
    return ::testing::AssertionSuccess();
}

// Reads the output as it is on disk when the result is shown: every byte
// decoded before a failure must be there by then. Counts its dispatches
// where any thread can read them.
class OutputReadingWindow : public ScriptedWindow {
public:
    explicit OutputReadingWindow(std::string outputPath) : outputPath_(std::move(outputPath)) {}

    // The count is raised after the base handling. It is atomic because a file-system hook may
    // read it from another thread.
    void ProcessMessages() override {
        ScriptedWindow::ProcessMessages();
        ++dispatchesSoFar;
    }
    std::atomic<int> dispatchesSoFar = 0;

    void ShowText(const std::string& text, commands::MessageKind kind) override {
        ScriptedWindow::ShowText(text, kind);
        // Snapshot of the output at show time; a later show would replace it.
        outputWhenShown = ReadBytes(outputPath_);
    }

    Bytes outputWhenShown;

private:
    std::string outputPath_;
};

// path is declared before window, so it is initialised first and window's "_decoded" path can be
// built from it.
struct DecryptRun {
    explicit DecryptRun(const TempDir& dir) : path(dir.File("input")), window(path + "_decoded") {}

    std::string path;
    OutputReadingWindow window;
};

// Writes the source, scripts the window to choose it, and runs DecryptCommand to completion
// through files.
void Decrypt(DecryptRun& run, const Bytes& codedFile, rtl::FileSystem& files = rtl::SystemFileSystem()) {
    WriteBytes(run.path, codedFile);
    run.window.WillChoose(run.path);
    commands::RunCommand(commands::DecryptCommand(), files, run.window);
}

class DecoderAgreement : public ::testing::TestWithParam<DecodeCase> {};

// Exactly one text is shown. Its wording, its kind and the output on disk at that moment must all
// match the reference, and the source must be unchanged.
TEST_P(DecoderAgreement, MatchesTheRecordByRecordDecoder) {
    TempDir dir;
    DecryptRun run(dir);
    const Bytes input = CellFile(GetParam());
    Decrypt(run, input);
    const DecodeOutcome expected = ReferenceDecode(input);

    ASSERT_EQ(run.window.shown.size(), 1u);
    if (expected.failure.empty()) {
        EXPECT_EQ(run.window.shown[0].text, "Файл " + run.path + " успешно расшифрован :)!");
        EXPECT_EQ(run.window.shown[0].kind, commands::MessageKind::Information);
    } else {
        EXPECT_EQ(run.window.shown[0].text, "Fatal error: " + expected.failure);
        EXPECT_EQ(run.window.shown[0].kind, commands::MessageKind::Error);
    }
    EXPECT_TRUE(SameBytes(run.window.outputWhenShown, expected.output));
    EXPECT_TRUE(SameBytes(ReadBytes(run.path), input));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DecoderAgreement, ::testing::ValuesIn(LengthClasses()),
                         [](const auto& info) { return info.param.name; });

// The output positions at which a write is made to fail for a source of
// `units` whole units: every one for a small source, and around the ends of
// the decoder's blocks for a large one; one past the last, where no write
// fails, included.
std::vector<std::uint64_t> FailingWritePositions(std::uint64_t units) {
    std::vector<std::uint64_t> positions;
    // For example, 3 units give positions 0, 1, 2 and 3. For a large source a position may repeat,
    // which only reruns that case.
    if (units <= 64) {
        for (std::uint64_t position = 0; position <= units; ++position) positions.push_back(position);
        return positions;
    }
    for (std::uint64_t position : {std::uint64_t{0}, std::uint64_t{1}, units / 2, units - 1, units})
        positions.push_back(position);
    for (std::uint64_t end = kDecoderBlockUnits; end < units; end += kDecoderBlockUnits)
        for (std::uint64_t position : {end - 1, end, end + 1}) positions.push_back(position);
    return positions;
}

struct WriteFailureClass {
    int code;
    const char* message;
};

// Each injected error code is paired with the message the reference must expect.
const WriteFailureClass kWriteFailures[] = {
    {rtl::io::kDiskFull, "Disk full"},        // the disk fills
    {rtl::io::kDeviceError, "I/O error 1117"},  // the system refuses the write
};

class DecoderAgreementWithFailingWrites : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecoderAgreementWithFailingWrites, ReportsTheFailureMetFirstAndKeepsWhatItImplies) {
    const Bytes input = CellFile(GetParam());
    // Whole units after the count cell. For example, 445 cells with 2 trailing bytes is 1782
    // bytes: 1782 / 4 = 445, minus 1 is 444, and 444 / 12 = 37. Under four bytes there is no unit.
    const std::uint64_t units = input.size() < 4 ? 0 : (input.size() / 4 - 1) / 12;
    for (const WriteFailureClass& failureClass : kWriteFailures) {
        for (std::uint64_t position : FailingWritePositions(units)) {
            SCOPED_TRACE(std::string(failureClass.message) + " at output byte " + std::to_string(position));
            TempDir dir;
            DecryptRun run(dir);
            FaultyFileSystem files;
            // The reference gets the same position and message, so both must agree on whether the
            // write failure or a read failure is met first.
            files.StoreNothingFrom(position, failureClass.code);
            Decrypt(run, input, files);
            const DecodeOutcome expected = ReferenceDecode(input, WriteFailure{position, failureClass.message});

            ASSERT_EQ(run.window.shown.size(), 1u);
            const std::string expectedText = expected.failure.empty()
                                                 ? "Файл " + run.path + " успешно расшифрован :)!"
                                                 : "Fatal error: " + expected.failure;
            EXPECT_EQ(run.window.shown[0].text, expectedText);
            EXPECT_TRUE(SameBytes(run.window.outputWhenShown, expected.output));
            // Every handle is closed, whatever failed.
            EXPECT_EQ(files.OpenHandles(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DecoderAgreementWithFailingWrites, ::testing::ValuesIn(LengthClasses()),
                         [](const auto& info) { return info.param.name; });

// 1 + 36 + 7 cells are three whole units and seven cells of a fourth. One byte per whole unit is
// on disk before the failure is shown.
TEST(DecoderAgreement, FailsWithReadBeyondEndOfFileOnAnUnfinishedUnitAfterWritingTheWholeOnes) {
    TempDir dir;
    DecryptRun run(dir);
    const Bytes input = CellFile(Shaped(1 + 12 * 3 + 7, 0));
    Decrypt(run, input);
    ASSERT_EQ(run.window.shown.size(), 1u);
    EXPECT_EQ(run.window.shown[0].text, "Fatal error: Read beyond end of file");
    EXPECT_EQ(run.window.outputWhenShown.size(), 3u);
}

// Three digit cells and the byte they must decode to.
struct DigitCase {
    std::array<std::uint32_t, 3> digits;
    std::uint8_t byte;
};

// Lets gtest print a case as its three digits.
void PrintTo(const DigitCase& c, std::ostream* out) {
    *out << c.digits[0] << "," << c.digits[1] << "," << c.digits[2];
}

class DigitCells : public ::testing::TestWithParam<DigitCase> {};

TEST_P(DigitCells, AreTakenAsTheyAreAndWrapInThirtyTwoBits) {
    TempDir dir;
    DecryptRun run(dir);
    // 52 bytes are thirteen cells: the count cell and one unit. The digits sit in cells 4, 8 and
    // 12, and every other cell is zero.
    Bytes input(4 + 48, 0);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t byte = 0; byte < 4; ++byte)
            input[16 * (k + 1) + byte] = static_cast<std::uint8_t>(GetParam().digits[k] >> (8 * byte));
    Decrypt(run, input);
    EXPECT_EQ(ReadBytes(run.path + "_decoded"), Bytes{GetParam().byte});
}

// Each expected byte is the low byte of 100·first + 10·second + third modulo 2^32. For example,
// 3,0,0 gives 300, low byte 44; 0xFFFFFFFF,0,0 gives 2^32 − 100, low byte 156.
INSTANTIATE_TEST_SUITE_P(Values, DigitCells,
                         ::testing::Values(DigitCase{{3, 0, 0}, 44}, DigitCase{{2, 5, 6}, 0},
                                           DigitCase{{0, 26, 0}, 4}, DigitCase{{0, 0, 0x1234}, 0x34},
                                           DigitCase{{0xFFFFFFFF, 0, 0}, 156},
                                           DigitCase{{0x80000000, 0x80000000, 0xFFFFFFFF}, 0xFF}));

struct DispatchCase {
    const char* name;
    std::size_t cells;
};


class DecodeDispatch : public ::testing::TestWithParam<DispatchCase> {};

// The hook records how many dispatches preceded the first read. The count starts at -1, so a read
// that never happens also fails the check.
TEST_P(DecodeDispatch, LetsTheWindowHandleItsEventsBeforeTheFirstRead) {
    TempDir dir;
    DecryptRun run(dir);
    FaultyFileSystem files;
    std::atomic<int> beforeTheFirstRead = -1;
    files.BeforeCall(FileCall::Read, 1, [&] { beforeTheFirstRead = run.window.dispatchesSoFar.load(); });
    Decrypt(run, CellFile(Shaped(GetParam().cells, 0)), files);
    EXPECT_GE(beforeTheFirstRead.load(), 1);
}

// Thirteen cells are exactly one whole unit; two cells are fewer than one unit.
INSTANTIATE_TEST_SUITE_P(Inputs, DecodeDispatch,
                         ::testing::Values(DispatchCase{"oneUnit", 13}, DispatchCase{"failingFirstRead", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
