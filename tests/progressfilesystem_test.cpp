// The file manager's file system: how far the source has been read, Cancel
// stopping a command through its failure path, and which output counts as
// the command's own.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/CommandFrame.h"
#include "filemanager/ProgressFileSystem.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
using filemanager::ProgressFileSystem;

namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;

// Enough for many blocks of either command, and for several decrypt threads.
constexpr std::size_t kSourceBytes = 600'000;

struct CommandCase {
    const char* name;
    bool encrypt;
};

const CommandCase kCommands[] = {{"encrypt", true}, {"decrypt", false}};

// The file the command reads: plain bytes, or the coded form of them.
std::string PrepareSource(const TempDir& dir, bool encrypt, const Bytes& bytes) {
    const std::string plain = dir.File("data.bin");
    if (encrypt) {
        WriteBytes(plain, bytes);
        return plain;
    }
    return WriteCodedFile(plain, bytes);
}

const commands::Command& CommandOf(bool encrypt) {
    return encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
}

class ProgressOfCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ProgressOfCommand, ReachesTheWholeSourceAndNamesTheOutput) {
    TempDir dir;
    const Bytes bytes = RandomBytes(kSourceBytes, 5);
    const std::string source = PrepareSource(dir, GetParam().encrypt, bytes);
    const commands::Command& command = CommandOf(GetParam().encrypt);
    ProgressFileSystem files(rtl::ActiveFileSystem());
    ScriptedWindow window;
    window.WillChoose(source);
    EXPECT_EQ(files.DoneFraction(), 0);
    {
        const rtl::ScopedFileSystem scope(files);
        commands::RunCommand(command, window);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].kind, commands::MessageKind::Information) << window.shown[0].text;
    // All but the count cell, which the decrypt never reads.
    EXPECT_NEAR(files.DoneFraction(), 1, 1e-5);
    EXPECT_EQ(files.BegunOutput(), std::optional<std::string>(source + command.outputSuffix));
    if (!GetParam().encrypt) {
        EXPECT_EQ(ReadBytes(source + command.outputSuffix), bytes);
    }
}

TEST_P(ProgressOfCommand, CancelStopsItAtTheNextReadWithTheSourceUntouched) {
    TempDir dir;
    const std::string source = PrepareSource(dir, GetParam().encrypt, RandomBytes(kSourceBytes, 6));
    const Bytes before = ReadBytes(source);
    FaultyFileSystem inner;
    ProgressFileSystem files(inner);
    // Cancel comes while the command is reading its third block.
    inner.BeforeCall(FileCall::Read, 3, [&] { files.Cancel(); });
    ScriptedWindow window;
    window.WillChoose(source);
    {
        const rtl::ScopedFileSystem scope(files);
        commands::RunCommand(CommandOf(GetParam().encrypt), window);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].kind, commands::MessageKind::Error);
    EXPECT_EQ(window.shown[0].text, "Fatal error: I/O error " + std::to_string(filemanager::kCancelledCode));
    EXPECT_TRUE(files.Cancelled());
    EXPECT_LT(files.DoneFraction(), 1);
    EXPECT_EQ(inner.OpenHandles(), 0u);
    EXPECT_EQ(ReadBytes(source), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, ProgressOfCommand, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

struct OutputCase {
    const char* name;
    void (*prepare)(const std::string& source, const std::string& output);
    bool begun;
};

const OutputCase kOutputs[] = {
    {"newFile", [](const std::string&, const std::string&) {}, true},
    {"existingFileEmptied", [](const std::string&, const std::string& output) { WriteBytes(output, {1, 2, 3}); },
     true},
    {"theSourceItself",
     [](const std::string& source, const std::string& output) {
         fs::create_hard_link(PathFromUtf8(source), PathFromUtf8(output));
     },
     false},
    {"aFolder", [](const std::string&, const std::string& output) { fs::create_directory(PathFromUtf8(output)); },
     false},
};

class OutputOfCommand : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputOfCommand, IsTheCommandsOwnOnlyWhenItCreatedOrEmptiedIt) {
    TempDir dir;
    const std::string source = dir.File("data.bin");
    const std::string output = source + "_coded";
    WriteBytes(source, RandomBytes(100, 7));
    GetParam().prepare(source, output);
    ProgressFileSystem files(rtl::ActiveFileSystem());
    ScriptedWindow window;
    window.WillChoose(source);
    {
        const rtl::ScopedFileSystem scope(files);
        commands::RunCommand(commands::EncryptCommand(), window);
    }
    EXPECT_EQ(files.BegunOutput().has_value(), GetParam().begun);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputOfCommand, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
