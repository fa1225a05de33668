// A command reports success only once its output is on stable storage, and
// a failure to get it there is a failure of the command.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/CommandFrame.h"
#include "platform/rtl/FileSystem.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

using testing_support::PrintTo;

// Notes, when a text is shown, which file calls had been made by then.
class CallNotingWindow : public ScriptedWindow {
public:
    // Holds a reference to files, which must outlive the window.
    explicit CallNotingWindow(const FaultyFileSystem& files) : files_(files) {}

    void ShowText(const std::string& text, commands::MessageKind kind) override {
        ScriptedWindow::ShowText(text, kind);
        // A copy of the call log at show time, so calls made afterwards are not counted.
        callsWhenShown = files_.Calls();
    }

    std::vector<CallRecord> callsWhenShown;

private:
    const FaultyFileSystem& files_;
};

struct DurabilityCase {
    const char* name;
    bool encrypt;
    bool outputExists;  // an output of an earlier run is overwritten
};


// Each command, either writing a new output or writing over one from an earlier run.
const DurabilityCase kCases[] = {
    {"encryptNewOutput", true, false},
    {"encryptOverOldOutput", true, true},
    {"decryptNewOutput", false, false},
    {"decryptOverOldOutput", false, true},
};

struct CommandFiles {
    // command is declared first, so its outputSuffix is ready for output, and dir precedes source,
    // so its path exists. A decrypt source is the coded form of plain, so both commands succeed.
    explicit CommandFiles(const DurabilityCase& c)
        : command(c.encrypt ? commands::EncryptCommand() : commands::DecryptCommand()),
          plain(RandomBytes(5000, 4)),
          source(dir.File("source")),
          output(source + command.outputSuffix) {
        WriteBytes(source, c.encrypt ? plain : CodedFileOf(plain));
        if (c.outputExists) WriteBytes(output, {1, 2, 3});
    }

    const commands::Command& command;
    TempDir dir;
    Bytes plain;
    std::string source, output;
};

class Durability : public ::testing::TestWithParam<DurabilityCase> {};

TEST_P(Durability, TheOutputIsSyncedAfterItsLastWriteAndBeforeTheSuccessIsShown) {
    CommandFiles setup(GetParam());
    FaultyFileSystem files;
    CallNotingWindow window(files);
    window.WillChoose(setup.source);
    {
        commands::RunCommand(setup.command, files, window);
    }
    ASSERT_EQ(window.shown.size(), 1u);
    ASSERT_EQ(window.shown[0].kind, commands::MessageKind::Information) << window.shown[0].text;

    const auto& calls = window.callsWhenShown;
    // Returns the index, counted from the front, of the last call of that kind on the output, or
    // -1 when there is none. A match at rbegin gives rend − found − 1 = size − 1.
    const auto lastOutputCall = [&](FileCall kind) {
        const auto found = std::find_if(calls.rbegin(), calls.rend(), [&](const CallRecord& call) {
            return call.call == kind && call.path == setup.output;
        });
        return found == calls.rend() ? -1 : static_cast<int>(calls.rend() - found - 1);
    };
    const int lastWrite = lastOutputCall(FileCall::Write);
    const int sync = lastOutputCall(FileCall::Sync);
    ASSERT_GE(lastWrite, 0);
    EXPECT_GT(sync, lastWrite) << "the output was not synced after its last write";
    // Only a newly created file needs its folder entry synced.
    if (!GetParam().outputExists) {
        EXPECT_GT(lastOutputCall(FileCall::SyncFolderEntry), lastWrite) << "the new file's folder entry was not synced";
    }
    // Nothing about the source needs forcing: it is never written.
    for (const CallRecord& call : calls) {
        if (call.call == FileCall::Sync) {
            EXPECT_EQ(call.path, setup.output);
        }
    }
}

TEST_P(Durability, AFailingSyncIsReportedAsTheCommandsFailureNeverAsSuccess) {
    for (const FileCall failing : {FileCall::Sync, FileCall::SyncFolderEntry}) {
        // Skipped for an existing output; a folder-entry sync is expected above only for a new
        // file.
        if (failing == FileCall::SyncFolderEntry && GetParam().outputExists) continue;
        SCOPED_TRACE(CallName(failing));
        CommandFiles setup(GetParam());
        // The error that write-back reports when the disk could not take the data.
        FaultyFileSystem files({{failing, 1, FaultKind::Fail, rtl::io::kDeviceError}});
        ScriptedWindow window;
        window.WillChoose(setup.source);
        {
            commands::RunCommand(setup.command, files, window);
        }
        ASSERT_EQ(window.shown.size(), 1u);
        // A failed sync turns the single message into the error, and no handle remains open.
        EXPECT_EQ(window.shown[0].text, "Fatal error: I/O error 1117");
        EXPECT_EQ(window.shown[0].kind, commands::MessageKind::Error);
        EXPECT_EQ(files.OpenHandles(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, Durability, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
