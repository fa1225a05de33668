/*
 * Tests rtl::RecordFile: how it counts, seeks and reads whole records, stores values in fixed-size
 * records, recovers from a store that breaks off, refuses an output that is the source or is open
 * elsewhere, syncs ahead on its own thread, and reports failed opens with codes and messages. Most
 * tests use the real system file system. The others pass a FaultyFileSystem, which fails or
 * shortens chosen calls and records every call it serves, so a test can see which calls were made
 * and in what order. Each output is made by Create from an already opened source file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"
#include "platform/rtl/RecordFile.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/SystemCases.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

// ---- size, end and seek count whole records ----

struct SizeCase {
    // How many random bytes the file is given before it is opened.
    std::size_t fileBytes;
    unsigned recordSize;
    // Whole records expected: fileBytes divided by recordSize, rounded down, so 11 bytes in
    // records of 4 gives 2.
    std::uint64_t records;
};

// Names a case in gtest's output by its length and record size.
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.fileBytes << " bytes in records of " << c.recordSize;
}

class RecordCounting : public ::testing::TestWithParam<SizeCase> {};

// A trailing part-record is never counted or read, and a read that asks past the end returns only
// the records that are there.
TEST_P(RecordCounting, SizeAndEndCountOnlyWholeRecords) {
    TempDir dir;
    const std::string path = dir.File("records");
    // Only the length matters here; seed 3 just fills the file.
    WriteBytes(path, RandomBytes(GetParam().fileBytes, 3));
    auto file = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), path, GetParam().recordSize);

    EXPECT_EQ(file.Size(), GetParam().records);
    EXPECT_EQ(file.AtEnd(), GetParam().records == 0);
    // Room for one record more than the file holds, so the read can ask past the end.
    Bytes buffer((GetParam().records + 1) * GetParam().recordSize);
    // With 11 bytes in records of 4, this asks for 3 and gets 2; the last 3 bytes are left unread.
    EXPECT_EQ(file.ReadRecords(buffer.data(), GetParam().records + 1), GetParam().records);
    EXPECT_TRUE(file.AtEnd());
    // At the end a read returns zero rather than raising.
    EXPECT_EQ(file.ReadRecords(buffer.data(), 1), 0u);
}

// {3, 4, 0} shows a file shorter than one record counting as empty and at its end from the start;
// {10, 1, 10} shows one-byte records counting every byte.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordCounting,
                         ::testing::Values(SizeCase{0, 4, 0}, SizeCase{3, 4, 0}, SizeCase{8, 4, 2},
                                           SizeCase{10, 4, 2}, SizeCase{11, 4, 2}, SizeCase{0, 1, 0},
                                           SizeCase{10, 1, 10}));

TEST(RecordFile, SeekMovesByWholeRecordsAndPastTheEndGivesNoRecord) {
    TempDir dir;
    const std::string path = dir.File("cells");
    // Three 4-byte records holding 1, 2 and 3 least significant byte first, then a lone byte 9
    // that makes only part of a record.
    WriteBytes(path, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9});
    auto file = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), path, 4);
    std::uint8_t cell[4];

    // Seek takes a record index, so 2 lands on byte 8 and reads the record holding 3.
    file.Seek(2);
    ASSERT_EQ(file.ReadRecords(cell, 1), 1u);
    EXPECT_EQ(cell[0], 3);
    // Seeking back to the start works after a read.
    file.Seek(0);
    ASSERT_EQ(file.ReadRecords(cell, 1), 1u);
    EXPECT_EQ(cell[0], 1);

    // Record 10 lies past the three whole records; the seek does not raise, but nothing can be
    // read from there.
    file.Seek(10);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.ReadRecords(cell, 1), 0u);
}

// ---- writing ----

struct WriteCase {
    // Size of each output record in bytes.
    unsigned recordSize;
    // The two values written, in order.
    std::uint32_t first, second;
    // The bytes the output file is expected to hold afterwards.
    Bytes stored;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << "records of " << c.recordSize; }

class RecordWriting : public ::testing::TestWithParam<WriteCase> {};

// WriteRecord keeps only the low recordSize bytes of a value and stores them least significant
// first.
TEST_P(RecordWriting, StoresTheLowOrderBytesLeastSignificantFirst) {
    TempDir dir;
    const std::string sourcePath = dir.File("source");
    // Create needs an opened source file, here an empty one read in one-byte records.
    WriteBytes(sourcePath, {});
    auto source = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), sourcePath, 1);
    auto output = rtl::RecordFile::Create(rtl::SystemFileSystem(), dir.File("output"), GetParam().recordSize, source);
    output.WriteRecord(GetParam().first);
    output.WriteRecord(GetParam().second);
    // Close stores the buffered records, so the file is read back only after it.
    output.Close();
    EXPECT_EQ(ReadBytes(dir.File("output")), GetParam().stored);
}

// In one-byte records, 0x11223344 keeps only 0x44 and 0x1FF keeps only 0xFF; in four-byte records,
// 0xFFFFFFFE is stored as FE FF FF FF.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RecordWriting,
    ::testing::Values(WriteCase{1, 0x11223344, 0x1FF, {0x44, 0xFF}},
                      WriteCase{4, 0x11223344, 0xFFFFFFFE, {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF}}));

// Create truncates: the output's 1000 earlier bytes give way to the four bytes of the one record
// written.
TEST(RecordFile, CreateEmptiesAnExistingFile) {
    TempDir dir;
    WriteBytes(dir.File("source"), {});
    WriteBytes(dir.File("output"), RandomBytes(1000, 5));
    auto source = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), dir.File("source"), 1);
    auto output = rtl::RecordFile::Create(rtl::SystemFileSystem(), dir.File("output"), 4, source);
    output.WriteRecord(7);
    output.Close();
    // Nothing of the earlier content is left after the new record.
    EXPECT_EQ(ReadBytes(dir.File("output")), (Bytes{7, 0, 0, 0}));
}

struct BrokenStoreCase {
    const char* name;
    // The calls that FaultyFileSystem makes fail or store short, each given by call kind and its
    // count.
    std::vector<Fault> faults;
    // The error code the Flush is expected to raise.
    int raised;
};

class BrokenStore : public ::testing::TestWithParam<BrokenStoreCase> {};

// A store that breaks off inside a record keeps the whole records before it;
// a later write carries on right after them, not where the broken store
// left the file's offset. Where the part-record cannot be cut off, that
// failure is the one raised, as it is what the file then shows.
TEST_P(BrokenStore, WritesAfterItFollowTheKeptRecords) {
    TempDir dir;
    WriteBytes(dir.File("source"), {});
    // A file is served by the file system that opened it.
    FaultyFileSystem files(GetParam().faults);
    auto source = rtl::RecordFile::OpenForReading(files, dir.File("source"), 1);
    auto output = rtl::RecordFile::Create(files, dir.File("output"), 4, source);
    // Three 4-byte records, twelve bytes in all, are buffered before the Flush.
    output.WriteRecord(0x04030201);
    output.WriteRecord(0x08070605);
    output.WriteRecord(0x0C0B0A09);
    try {
        output.Flush();  // stores 7 of the 12 bytes, then fails: one record kept
        FAIL() << "no failure raised";
    } catch (const rtl::EInOutError& failure) {
        // The code comes from the failed second write, or from the failed truncate when that also
        // breaks.
        EXPECT_EQ(failure.ErrorCode(), GetParam().raised);
    }
    // Every planned fault must have been struck, so the case really went down the path it names.
    EXPECT_EQ(files.Struck().size(), GetParam().faults.size());
    output.WriteRecord(0x14131211);
    output.Close();
    // Record one is kept and the new record follows it straight away. Records two and three, and
    // the stray bytes of the broken store, are gone, even in the case where cutting off the
    // part-record failed.
    EXPECT_EQ(ReadBytes(dir.File("output")), (Bytes{1, 2, 3, 4, 0x11, 0x12, 0x13, 0x14}));
}

using testing_support::PrintTo;

// In both cases the first write stores short and the second fails with a device error. The second
// case also fails the truncate with access denied, so that code is the one raised.
INSTANTIATE_TEST_SUITE_P(
    Stores, BrokenStore,
    ::testing::Values(BrokenStoreCase{"partRecordCutOff",
                                      {{FileCall::Write, 1, FaultKind::Short},
                                       {FileCall::Write, 2, FaultKind::Fail, rtl::io::kDeviceError}},
                                      rtl::io::kDeviceError},
                      BrokenStoreCase{"partRecordNotCutOff",
                                      {{FileCall::Write, 1, FaultKind::Short},
                                       {FileCall::Write, 2, FaultKind::Fail, rtl::io::kDeviceError},
                                       {FileCall::Truncate, 1, FaultKind::Fail, rtl::io::kAccessDenied}},
                                      rtl::io::kAccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the same file, and files open elsewhere ----

struct SameFileCase {
    const char* name;
    // Whether the output path is the source's own path.
    bool outputIsSource;
    // Whether the file system tells the source's identity; false makes it tell none.
    bool sourceIdentityKnown;
    bool outputIdentityKnown;
    // Whether Create is expected to refuse the pair.
    bool refused;
};

class SameFile : public ::testing::TestWithParam<SameFileCase> {};

// A file whose identity the system does not tell is taken for no other:
// not even two such files are one.
TEST_P(SameFile, IsRefusedOnlyWhenBothIdentitiesAreKnownAndEqual) {
    const SameFileCase& c = GetParam();
    TempDir dir;
    const std::string sourcePath = dir.File("source");
    // The same path for output as for source when the case asks for it.
    const std::string outputPath = c.outputIsSource ? sourcePath : dir.File("output");
    WriteBytes(sourcePath, {1, 2, 3, 4});
    FaultyFileSystem files;
    // TellNoIdentityOf makes the file system answer without an identity for that path.
    if (!c.sourceIdentityKnown) files.TellNoIdentityOf(sourcePath);
    if (!c.outputIdentityKnown) files.TellNoIdentityOf(outputPath);
    auto source = rtl::RecordFile::OpenForReading(files, sourcePath, 1);
    try {
        // Close is reached only when Create did not refuse.
        rtl::RecordFile::Create(files, outputPath, 4, source).Close();
        EXPECT_FALSE(c.refused);
    } catch (const rtl::Exception& refusal) {
        EXPECT_TRUE(c.refused);
        EXPECT_EQ(refusal.Message(), "Source and output are the same file");
        // A refused Create has not truncated or written the source.
        EXPECT_EQ(ReadBytes(sourcePath), (Bytes{1, 2, 3, 4}));
    }
}

// Only the pair whose identities are both known and equal is refused; in every other case the
// output is created.
INSTANTIATE_TEST_SUITE_P(Identities, SameFile,
                         ::testing::Values(SameFileCase{"knownAndEqual", true, true, true, true},
                                           SameFileCase{"knownAndDifferent", false, true, true, false},
                                           SameFileCase{"bothUnknown", false, false, false, false},
                                           SameFileCase{"sourceUnknown", false, false, true, false},
                                           SameFileCase{"outputUnknown", false, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file open elsewhere in the program is refused as an output before
// anything is written to it.
TEST(RecordFile, CreateRefusesAFileOpenElsewhereAndLeavesItUntouched) {
    TempDir dir;
    WriteBytes(dir.File("source"), {});
    WriteBytes(dir.File("busy"), {9, 8, 7});
    auto source = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), dir.File("source"), 1);
    // Opening "busy" for reading makes it a file open elsewhere in the program.
    auto busy = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), dir.File("busy"), 1);
    try {
        // The last argument lists the files already open, which Create checks the output against.
        rtl::RecordFile::Create(rtl::SystemFileSystem(), dir.File("busy"), 4, source, {&busy});
        FAIL() << "not refused";
    } catch (const rtl::Exception& refusal) {
        EXPECT_EQ(refusal.Message(), "Output file is already open");
    }
    // The three bytes are still there, so the refusal came before any truncation.
    EXPECT_EQ(ReadBytes(dir.File("busy")), (Bytes{9, 8, 7}));
}

// ---- syncs ahead while the output is written ----

// Stores `bytes` bytes in writes of a mebibyte, each followed by the
// write-back hint, as a decrypt does.
void StoreWithWriteBacks(rtl::RecordFile& output, std::uint64_t bytes) {
    // A mebibyte of a single repeated value, reused for each write.
    const Bytes mebibyte(1 << 20, 0x5A);
    for (std::uint64_t stored = 0; stored < bytes;) {
        // Each chunk is a full mebibyte except the last, which takes whatever is left.
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(mebibyte.size(), bytes - stored));
        // The output uses one-byte records, so the chunk's byte count is also its record count.
        output.WriteRecords(mebibyte.data(), chunk);
        output.Flush();
        // The write-back hint follows each flush, so the file sees stored bytes before the hint.
        output.StartWriteBack();
        stored += chunk;
    }
}

// Collects the recorded calls of one kind, in the order they were made.
std::vector<CallRecord> CallsOf(const FaultyFileSystem& files, FileCall kind) {
    std::vector<CallRecord> found;
    for (const CallRecord& call : files.Calls())
        if (call.call == kind) found.push_back(call);
    return found;
}

class SyncAhead : public ::testing::Test {
protected:
    // The source is written empty and then opened; the optional lets it be built in the
    // constructor body after its file exists.
    SyncAhead() {
        WriteBytes(dir.File("source"), {});
        source.emplace(rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), dir.File("source"), 1));
    }

    // The output gets one-byte records and the given file system, while the source stays on the
    // system file system.
    rtl::RecordFile CreateOutput(rtl::FileSystem& files) {
        return rtl::RecordFile::Create(files, dir.File("output"), 1, *source);
    }

    TempDir dir;
    std::optional<rtl::RecordFile> source;
};

// The stored bytes are forced to storage on another thread, and the final
// Sync waits for that before its own.
TEST_F(SyncAhead, RunsOnAThreadOfItsOwnOnceEnoughIsStoredAndSyncWaitsForIt) {
    // Three bytes past the threshold, so enough is stored for one sync ahead.
    const std::uint64_t bytes = rtl::RecordFile::kSyncAheadBytes + 3;
    FaultyFileSystem files;
    std::thread::id syncedOn;
    std::atomic<bool> syncAheadOver = false;
    bool overBeforeSync = false;
    // Before the first sync ahead this notes its thread and sleeps 100 ms, so a Sync that did not
    // wait would find the flag still false.
    files.BeforeCall(FileCall::SyncAhead, 1, [&] {
        syncedOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        syncAheadOver = true;
    });
    // Before the first real sync this notes whether the sync ahead had already ended.
    files.BeforeCall(FileCall::Sync, 1, [&] { overBeforeSync = syncAheadOver; });
    {
        rtl::RecordFile output = CreateOutput(files);
        StoreWithWriteBacks(output, bytes);
        output.Sync();
        output.Close();
    }
    const std::vector<CallRecord> syncsAhead = CallsOf(files, FileCall::SyncAhead);
    // Exactly one sync ahead is expected for just over one threshold of bytes.
    ASSERT_EQ(syncsAhead.size(), 1u);
    EXPECT_EQ(syncsAhead[0].path, dir.File("output"));
    // The sync ahead was made only once at least the threshold had been stored.
    EXPECT_GE(syncsAhead[0].offset, rtl::RecordFile::kSyncAheadBytes);
    EXPECT_NE(syncedOn, std::this_thread::get_id());
    EXPECT_TRUE(overBeforeSync) << "Sync did not wait for the sync ahead";
    // All bytes reach the file, including the three past the threshold.
    EXPECT_EQ(ReadBytes(dir.File("output")).size(), bytes);
}

// One byte short of the threshold starts no sync ahead, though the hint follows every write.
TEST_F(SyncAhead, IsNotStartedForLessThanItsShare) {
    FaultyFileSystem files;
    {
        rtl::RecordFile output = CreateOutput(files);
        StoreWithWriteBacks(output, rtl::RecordFile::kSyncAheadBytes - 1);
        output.Sync();
        output.Close();
    }
    EXPECT_TRUE(CallsOf(files, FileCall::SyncAhead).empty());
}

// The data of a failed sync ahead may never reach the disk, and the system
// tells that once: Sync raises it, and no more syncs ahead are started.
TEST_F(SyncAhead, AFailureIsRaisedBySyncAndEndsTheSyncsAhead) {
    // The first sync ahead fails with a device error.
    FaultyFileSystem files({{FileCall::SyncAhead, 1, FaultKind::Fail, rtl::io::kDeviceError}});
    {
        rtl::RecordFile output = CreateOutput(files);
        // Three thresholds' worth would start further syncs ahead if the failure did not end them.
        StoreWithWriteBacks(output, 3 * rtl::RecordFile::kSyncAheadBytes);
        try {
            output.Sync();
            FAIL() << "the failure was not raised";
        } catch (const rtl::EInOutError& failure) {
            EXPECT_EQ(failure.ErrorCode(), rtl::io::kDeviceError);
        }
        output.Close();
    }
    // Only the failed sync ahead was made.
    EXPECT_EQ(CallsOf(files, FileCall::SyncAhead).size(), 1u);
    // Sync raised the earlier failure without calling the system's own sync.
    EXPECT_TRUE(CallsOf(files, FileCall::Sync).empty());
    // Close after the failure still releases every handle the file system opened.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

// ---- failing opens, with real files ----

std::string FileUsedAsFolder(const TempDir& dir) {
    // A plain file is written, and the path returned lies beneath it, where a folder should be.
    WriteBytes(dir.File("plain"), {1});
    return dir.File("plain/inner");
}

// Makes a real folder and returns its path, so it is opened as if it were a file.
std::string Folder(const TempDir& dir) {
    std::filesystem::create_directory(PathFromUtf8(dir.File("folder")));
    return dir.File("folder");
}

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// A failed open raises the code and message of the case and leaves the path existing or absent
// just as before.
TEST_P(OpenFailure, RaisesTheCodeAndMessageOfTheTable) {
    TempDir dir;
    WriteBytes(dir.File("source"), {1, 2, 3});
    auto source = rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), dir.File("source"), 1);
    const std::string path = GetParam().path(dir);
    // Taken before the open, so the check after it can show that a failed Create made no file.
    const bool existedBefore = Exists(path);

    try {
        if (GetParam().create)
            rtl::RecordFile::Create(rtl::SystemFileSystem(), path, 4, source);
        else
            rtl::RecordFile::OpenForReading(rtl::SystemFileSystem(), path, 4);
        FAIL() << "no failure raised";
    } catch (const rtl::EInOutError& failure) {
        EXPECT_EQ(failure.ErrorCode(), GetParam().code);
        EXPECT_EQ(failure.Message(), GetParam().message);
    }
    // A failed Create leaves no new file behind, and an existing folder is still there.
    EXPECT_EQ(Exists(path), existedBefore);
}

// Codes 2, 3 and 5 stand for file not found, invalid filename and access denied; the table adds
// the cases each system has of its own.
std::vector<OpenFailureCase> OpenFailures() {
    std::vector<OpenFailureCase> cases = {
        {"missingFile", [](const TempDir& d) { return d.File("absent"); }, false, 2, "File not found"},
        {"missingFolder", [](const TempDir& d) { return d.File("absent/file"); }, false, 3, "Invalid filename"},
        {"createInMissingFolder", [](const TempDir& d) { return d.File("absent/file"); }, true, 3,
         "Invalid filename"},
        {"fileUsedAsFolder", FileUsedAsFolder, false, 3, "Invalid filename"},
        {"createUnderAFile", FileUsedAsFolder, true, 3, "Invalid filename"},
        {"folderRead", Folder, false, 5, "File access denied"},
        {"folderCreated", Folder, true, 5, "File access denied"},
    };
    // The system's own cases run after the shared ones.
    for (OpenFailureCase& systemCase : SystemOpenFailures()) cases.push_back(std::move(systemCase));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenFailure, ::testing::ValuesIn(OpenFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the messages ----

struct MessageCase {
    // The error code looked up.
    int code;
    // The text expected for that code.
    const char* message;
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << "code " << c.code; }

class IoErrorMessages : public ::testing::TestWithParam<MessageCase> {};

// IoErrorMessage and an EInOutError built from the same code give the same text.
TEST_P(IoErrorMessages, MatchTheCode) {
    EXPECT_EQ(rtl::IoErrorMessage(GetParam().code), GetParam().message);
    const rtl::EInOutError failure(GetParam().code);
    EXPECT_EQ(failure.ErrorCode(), GetParam().code);
    EXPECT_EQ(failure.Message(), GetParam().message);
}

// A code with no text of its own is shown as "I/O error" and its number, as 32 and 1117 show.
INSTANTIATE_TEST_SUITE_P(Table, IoErrorMessages,
                         ::testing::Values(MessageCase{2, "File not found"}, MessageCase{3, "Invalid filename"},
                                           MessageCase{4, "Too many open files"},
                                           MessageCase{5, "File access denied"},
                                           MessageCase{100, "Read beyond end of file"},
                                           MessageCase{101, "Disk full"}, MessageCase{32, "I/O error 32"},
                                           MessageCase{1117, "I/O error 1117"}));

}  // namespace
