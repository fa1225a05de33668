// Standard streams through real pipes on Windows: the console program with
// both standard input and standard output a pipe, in both directions; the
// end of a pipe whose writer closed it (ERROR_BROKEN_PIPE) read as its end;
// the temporary copy of a piped source gone when the command ends; and a
// piped source longer than the command takes.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "commands/CommandFrame.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/ScriptedWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/support/win32/Wide.h"

using namespace testing_support;

namespace {

// Sets the variable TMP, which names the folder for temporary files, to
// `folder` until destroyed.
class TemporaryFolderSetTo {
public:
    explicit TemporaryFolderSetTo(const std::string& folder) {
        wchar_t previous[MAX_PATH + 1];
        const DWORD length = ::GetEnvironmentVariableW(L"TMP", previous, MAX_PATH + 1);
        if (length > 0 && length <= MAX_PATH) previous_ = previous;
        ::SetEnvironmentVariableW(L"TMP", Wide(folder).c_str());
    }
    ~TemporaryFolderSetTo() { ::SetEnvironmentVariableW(L"TMP", previous_ ? previous_->c_str() : nullptr); }
    TemporaryFolderSetTo(const TemporaryFolderSetTo&) = delete;
    TemporaryFolderSetTo& operator=(const TemporaryFolderSetTo&) = delete;

private:
    std::optional<std::wstring> previous_;
};

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe of which a child process inherits the read end, or the write end.
Pipe MakePipe(bool readEndInherited) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Pipe pipe;
    if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) return {};
    ::SetHandleInformation(readEndInherited ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// Writes `bytes` to `pipe`, then closes it, as a program before ours in a
// pipeline does.
void WriteAndClose(HANDLE pipe, const Bytes& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!::WriteFile(pipe, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
            break;
        done += written;
    }
    ::CloseHandle(pipe);
}

// Writes to `pipe` for as long as anyone reads it, then closes it.
void WriteUntilTheReaderIsGone(HANDLE pipe) {
    const Bytes block(1 << 16, 0);
    DWORD written = 0;
    while (::WriteFile(pipe, block.data(), static_cast<DWORD>(block.size()), &written, nullptr)) {
    }
    ::CloseHandle(pipe);
}

// Reads `pipe` until its writer has closed it.
Bytes ReadToEnd(HANDLE pipe) {
    Bytes bytes;
    std::uint8_t block[1 << 16];
    DWORD read = 0;
    while (::ReadFile(pipe, block, sizeof block, &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), block, block + read);
    return bytes;
}

// Starts the console program with `arguments` and the inheritable handles
// `input` and `output` as its standard input and output; nothing when it
// did not start.
std::optional<PROCESS_INFORMATION> StartConsoleProgram(const std::vector<std::wstring>& arguments, HANDLE input,
                                                       HANDLE output) {
    std::wstring commandLine = Wide(MORVEK_CLI);
    for (const std::wstring& argument : arguments) commandLine += L" " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started))
        return std::nullopt;
    return started;
}

// Waits for the program `started` to end: its exit status.
int ExitStatusOf(const PROCESS_INFORMATION& started) {
    DWORD status = 0;
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::GetExitCodeProcess(started.hProcess, &status);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    return static_cast<int>(status);
}

struct PipedRun {
    int exitStatus = -1;
    Bytes output;
};

// Runs the console program with `arguments`, `input` written to its
// standard input through a pipe and its standard output read from another.
PipedRun RunPiped(const std::vector<std::wstring>& arguments, const Bytes& input) {
    PipedRun run;
    const Pipe in = MakePipe(true);
    const Pipe out = MakePipe(false);
    const std::optional<PROCESS_INFORMATION> started = StartConsoleProgram(arguments, in.read, out.write);
    // Only the child holds these ends now, so each pipe ends when its writer closes it.
    ::CloseHandle(in.read);
    ::CloseHandle(out.write);
    if (!started) {
        ::CloseHandle(in.write);
        ::CloseHandle(out.read);
        return run;
    }
    std::thread writer(WriteAndClose, in.write, std::cref(input));
    run.output = ReadToEnd(out.read);
    writer.join();
    ::CloseHandle(out.read);
    run.exitStatus = ExitStatusOf(*started);
    return run;
}

const Bytes kPlain = RandomBytes(200'000, 21);

TEST(PipedConsoleProgram, EncryptsFromAPipeToAPipeAndLeavesNoCopyBehind) {
    TempDir temporaryFolder;
    PipedRun run;
    {
        TemporaryFolderSetTo temporary(Utf8FromPath(temporaryFolder.Path()));
        run = RunPiped({L"-q", L"encrypt", L"-"}, kPlain);
    }
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(IsCodingOf(run.output, kPlain));
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder.Path()));
}

TEST(PipedConsoleProgram, DecryptsFromAPipeToAPipeAsItComes) {
    TempDir temporaryFolder;
    PipedRun run;
    {
        TemporaryFolderSetTo temporary(Utf8FromPath(temporaryFolder.Path()));
        run = RunPiped({L"-q", L"decrypt", L"-"}, CodedFileOf(kPlain));
    }
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, kPlain);
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder.Path()));
}

// The file `path` opened with `access` and `flags`, for a child to inherit.
HANDLE InheritableHandleOn(const std::string& path, DWORD access, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                         flags, nullptr);
}

// Standard output on the source itself, as `1<>FILE` or `>>FILE` gives it:
// refused before anything is written.
TEST(ConsoleProgramOnFiles, RefusesAStandardOutputThatIsTheSource) {
    const Bytes coded = CodedFileOf(kPlain);
    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        TempDir dir;
        const std::string source = dir.File("source");
        const Bytes before = encrypt ? kPlain : coded;
        WriteBytes(source, before);
        const HANDLE output = InheritableHandleOn(source, GENERIC_WRITE);
        ASSERT_NE(output, INVALID_HANDLE_VALUE);
        const std::optional<PROCESS_INFORMATION> started = StartConsoleProgram(
            {L"-q", encrypt ? L"encrypt" : L"decrypt", L"-c", L"\"" + Wide(source) + L"\""}, nullptr, output);
        ::CloseHandle(output);
        ASSERT_TRUE(started);
        EXPECT_EQ(ExitStatusOf(*started), 1);
        EXPECT_TRUE(ReadBytes(source) == before) << "the source was written";
    }
}

// Puts `handle` in place of this process's standard stream `which` until
// destroyed.
class StandardHandleSetTo {
public:
    StandardHandleSetTo(DWORD which, HANDLE handle) : which_(which), saved_(::GetStdHandle(which)) {
        ::SetStdHandle(which, handle);
    }
    ~StandardHandleSetTo() { ::SetStdHandle(which_, saved_); }
    StandardHandleSetTo(const StandardHandleSetTo&) = delete;
    StandardHandleSetTo& operator=(const StandardHandleSetTo&) = delete;

private:
    DWORD which_;
    HANDLE saved_;
};

const commands::Endpoints kStandardStreams{commands::SourceEndpoint::StandardInput,
                                           commands::OutputEndpoint::StandardOutput};

// A parent may hand over a disk file opened for overlapped use as standard
// input: its reads are waited for, never left pending.
TEST(StandardInput, OpenedForOverlappedUseIsDecodedWhole) {
    TempDir dir;
    const Bytes plain = RandomBytes(300'000, 23);
    const std::string coded = dir.File("coded");
    const std::string output = dir.File("output");
    WriteBytes(coded, CodedFileOf(plain));
    WriteBytes(output, {});
    const HANDLE input = InheritableHandleOn(coded, GENERIC_READ, FILE_FLAG_OVERLAPPED);
    const HANDLE outputFile = InheritableHandleOn(output, GENERIC_WRITE);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    ASSERT_NE(outputFile, INVALID_HANDLE_VALUE);
    ScriptedWindow window;
    window.WillChoose("-");
    {
        StandardHandleSetTo standardInput(STD_INPUT_HANDLE, input);
        StandardHandleSetTo standardOutput(STD_OUTPUT_HANDLE, outputFile);
        commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window, kStandardStreams);
    }
    ::CloseHandle(input);
    ::CloseHandle(outputFile);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, commands::SuccessText(commands::DecryptCommand(), "-"));
    EXPECT_TRUE(ReadBytes(output) == plain);
}

struct LimitCase {
    const char* name;
    std::size_t bytes;  // written to the pipe before it is closed; 0: written until the reader stops
    bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class PipedSourceLimit : public ::testing::TestWithParam<LimitCase> {};

// The copy of a piped source stops once it is longer than the command
// takes: "File too large", even for a pipe that never ends, and no copy is
// left.
TEST_P(PipedSourceLimit, TakesTheLargestSourceAndStopsCopyingPastIt) {
    constexpr std::uint64_t kLargest = 100'000;
    commands::Command command = commands::EncryptCommand();
    command.largestSource = kLargest;
    const LimitCase& c = GetParam();
    const Bytes input = RandomBytes(c.bytes, 22);
    TempDir dir, temporaryFolder;
    const std::string output = dir.File("output");
    const HANDLE outputFile = ::CreateFileW(Wide(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(outputFile, INVALID_HANDLE_VALUE);
    const Pipe pipe = MakePipe(false);
    std::thread writer([&] {
        if (c.bytes > 0)
            WriteAndClose(pipe.write, input);
        else
            WriteUntilTheReaderIsGone(pipe.write);
    });
    ScriptedWindow window;
    window.WillChoose("-");
    {
        TemporaryFolderSetTo temporary(Utf8FromPath(temporaryFolder.Path()));
        StandardHandleSetTo standardInput(STD_INPUT_HANDLE, pipe.read);
        StandardHandleSetTo standardOutput(STD_OUTPUT_HANDLE, outputFile);
        commands::RunCommand(command, rtl::SystemFileSystem(), window, kStandardStreams);
    }
    // The writer of a pipe that never ends stops once its reader is gone.
    ::CloseHandle(pipe.read);
    writer.join();
    ::CloseHandle(outputFile);

    ASSERT_EQ(window.shown.size(), 1u);
    if (c.accepted) {
        EXPECT_EQ(window.shown[0].text, commands::SuccessText(command, "-"));
        EXPECT_TRUE(IsCodingOf(ReadBytes(output), input));
    } else {
        EXPECT_EQ(window.shown[0].text, "Fatal error: File too large");
        EXPECT_EQ(ReadBytes(output), Bytes{});
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder.Path()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, PipedSourceLimit,
                         ::testing::Values(LimitCase{"largest", 100'000, true},
                                           LimitCase{"oneByteMore", 100'001, false},
                                           LimitCase{"endless", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
