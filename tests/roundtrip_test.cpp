/*
 * Encrypts a file and decrypts the result through RunCommand with a scripted window, then checks
 * the messages shown, the coded length, the bytes recovered and the files left in the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "tests/support/ConsoleRuns.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

using testing_support::PrintTo;

struct RoundTripCase {
    const char* name;
    Bytes source;
};

// Each of the 256 byte values once, in order.
Bytes AllByteValues() {
    Bytes bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Each output's name is its source's whole name with the suffix, and
// nothing else is left beside them.
TEST_P(RoundTrip, DecryptingTheCodedFileGivesTheSourceBack) {
    TempDir dir;
    const std::string source = dir.File("data.bin");
    WriteBytes(source, GetParam().source);
    ScriptedWindow window;
    // The encrypt command takes the first choice, the source; the decrypt command takes the
    // second, the coded file.
    window.WillChoose(source);
    window.WillChoose(source + "_coded");
    commands::RunCommand(commands::EncryptCommand(), rtl::SystemFileSystem(), window);
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);

    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[0].text, "Файл " + source + " успешно зашифрован :)!");
    EXPECT_EQ(window.shown[1].text, "Файл " + source + "_coded успешно расшифрован :)!");
    // The coded file's size is the one CodedLength gives for the source size.
    EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(source + "_coded")),
              commands::coded::CodedLength(GetParam().source.size()));
    EXPECT_EQ(ReadBytes(source + "_coded_decoded"), GetParam().source);
    // Only the source and the two outputs are in the folder afterwards.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"data.bin", "data.bin_coded", "data.bin_coded_decoded"}));
}

// Runs from an empty source up to one of three mebibytes plus five bytes.
INSTANTIATE_TEST_SUITE_P(Sources, RoundTrip,
                         ::testing::Values(RoundTripCase{"empty", {}}, RoundTripCase{"oneByte", {65}},
                                           RoundTripCase{"allByteValues", AllByteValues()},
                                           RoundTripCase{"random", RandomBytes(200'003, 7)},
                                           RoundTripCase{"severalMegabytes", RandomBytes((3 << 20) + 5, 8)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
