// A disk that fills up while the output is written: "Disk full", and the
// output keeps what was stored before it.
#include <gtest/gtest.h>

#include "commands/CommandFrame.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FrameScene.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty Unavailable() text means the small disk could not be set up, so the test is
        // skipped with that text as its reason.
        if (!disk_.Unavailable().empty()) GTEST_SKIP() << disk_.Unavailable();
    }

    SmallDisk disk_;
};

TEST_F(FullDisk, EncryptKeepsTheCountCellAndTheWholeCellsStoredBeforeIt) {
    const Bytes sourceBytes = RandomBytes(64 * 1024, 13);
    const std::string source = disk_.File("source");
    WriteBytes(source, sourceBytes);

    // The 64 KiB source needs more room than the disk has, so the encrypt stops part way and must
    // show exactly one message, with every file already closed when it is shown.
    const FrameOutcome outcome = RunFrame(commands::EncryptCommand(), source);

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: Disk full");
    EXPECT_EQ(outcome.filesOpenWhenShown, 0u);
    const Bytes coded = ReadBytes(source + "_coded");
    // More than 4 bytes means something past the count cell was kept.
    EXPECT_GT(coded.size(), 4u);
    EXPECT_TRUE(IsCutShortCoding(coded, sourceBytes));
}

TEST_F(FullDisk, DecryptKeepsEveryByteStoredBeforeIt) {
    const Bytes sourceBytes = RandomBytes(16 * 1024, 14);
    const std::string source = disk_.File("source");
    WriteBytes(source, sourceBytes);
    ASSERT_EQ(RunFrame(commands::EncryptCommand(), source).shown.at(0).kind, commands::MessageKind::Information);
    // The disk is filled only after the encrypt has succeeded, so the coded file fits, while the 8
    // KiB left cannot hold the 16 KiB decoded output.
    disk_.FillLeaving(8 * 1024);

    const FrameOutcome outcome = RunFrame(commands::DecryptCommand(), source + "_coded");

    ASSERT_EQ(outcome.shown.size(), 1u);
    EXPECT_EQ(outcome.shown[0].text, "Fatal error: Disk full");
    EXPECT_EQ(outcome.filesOpenWhenShown, 0u);
    EXPECT_TRUE(IsCutShortCopy(ReadBytes(source + "_coded_decoded"), sourceBytes));
}

}  // namespace
