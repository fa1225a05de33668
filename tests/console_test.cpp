// The console front end driven in this process: arguments, options and the
// lines it reports. Runs of the real program are in console_program_test.cpp,
// and those with its standard streams in posix/console_program_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "commands/CodedFormat.h"
#include "console/ConsoleFrontEnd.h"
#include "platform/rtl/IoErrors.h"
#include "tests/support/CodedFiles.h"
#include "tests/support/ConsoleRuns.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using testing_support::PrintTo;

// The hint line that closes every usage error and every terminal refusal; each test compares
// standard error against it byte for byte.
const std::string kTryHelp = "Try 'morvekcodec-cli --help'\n";

// What one in-process run leaves behind: the exit status and everything written to each stream.
struct FrontEndRun {
    int status;
    std::string out, err;
};

// Runs the front end on the real file system, with string streams as standard output and error so
// both texts can be compared whole; the default Terminals are used unless a case passes its own.
FrontEndRun RunInProcess(const std::vector<std::string>& args, console::Terminals terminals = {}) {
    std::ostringstream out, err;
    const int status = console::RunFrontEnd(args, out, err, terminals, rtl::SystemFileSystem());
    return {status, out.str(), err.str()};
}

// Replaces the word EXISTING in `args` with the path of a file that exists.
std::vector<std::string> WithExisting(std::vector<std::string> args, const std::string& existing) {
    // Every argument equal to EXISTING is replaced and the others are kept. The list is taken by
    // value, so a case's own arguments stay unchanged for its next run.
    for (std::string& arg : args)
        if (arg == "EXISTING") arg = existing;
    return args;
}

// One rejected command line. The name becomes the test's suffix, args may hold EXISTING, and
// problem is the text that must follow the program prefix on standard error.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* problem;
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// A real file is present, so the cases that name a file fail on their arguments rather than on a
// missing file. The directory listing afterwards shows that no output was created next to it.
TEST_P(UsageError, GivesStatusTwoTheProblemAndWhereToFindHelpAndTouchesNothing) {
    TempDir dir;
    const std::string existing = dir.File("existing");
    WriteBytes(existing, {1, 2});

    const FrontEndRun run = RunInProcess(WithExisting(GetParam().args, existing));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Standard error must be exactly two lines: the prefix with the problem, then the help hint.
    EXPECT_EQ(run.err, std::string("morvekcodec-cli: ") + GetParam().problem + "\n" + kTryHelp);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"existing"});
}

// Covered: a missing command even when options are given, an unknown or empty command, a bad
// letter inside grouped short options, an option carrying a value, no file or only the "--"
// separator, and -c with test.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(
        UsageCase{"none", {}, "no command given"},
        UsageCase{"onlyOptions", {"-q", "-c"}, "no command given"},
        UsageCase{"unknownCommand", {"scramble", "EXISTING"}, "unknown command 'scramble'"},
        UsageCase{"emptyCommand", {"", "EXISTING"}, "unknown command ''"},
        UsageCase{"unknownOption", {"encrypt", "-x", "EXISTING"}, "unknown option '-x'"},
        UsageCase{"unknownLetterAmongShortOptions", {"encrypt", "-qx", "EXISTING"}, "unknown option '-x'"},
        UsageCase{"optionWithAValue", {"encrypt", "--stdout=yes", "EXISTING"}, "unknown option '--stdout=yes'"},
        UsageCase{"optionAfterAFile", {"decrypt", "EXISTING", "--force"}, "unknown option '--force'"},
        UsageCase{"noFile", {"encrypt"}, "no FILE given"},
        UsageCase{"onlyDoubleDash", {"decrypt", "--"}, "no FILE given"},
        UsageCase{"standardOutputForACheck", {"test", "-c", "EXISTING"},
                  "option '--stdout' does not go with test, which writes nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reference text comes from --help alone. It must begin with the usage line and mention each
// command, each option, the "--" line, and the options and exit-status sections.
TEST(ConsoleFrontEnd, ShortAndLongHelpAnywhereGiveTheSameTextNamingEveryCommandAndOption) {
    const FrontEndRun help = RunInProcess({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind starting at position 0 can only match at the very start, so this is a prefix check.
    EXPECT_EQ(help.out.rfind("Usage: morvekcodec-cli ", 0), 0u) << help.out;
    for (const char* word : {"encrypt", "decrypt", "test", "-c, --stdout", "-q, --quiet", "-h, --help", "--version",
                             "\n  --  ", "Options:", "Exit status:"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    // Each variant must print the same text with status 0. Status 0 after encrypt with an absent
    // file means no failure was reported for it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-h"}, {"encrypt", "-h", "absent"}, {"-qh"}, {"test", "--help"}}) {
        const FrontEndRun run = RunInProcess(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, help.out) << args[0];
    }
}

// Files are handled in argument order, and a failure does not stop the rest. good_coded exists
// only because good was encrypted just before it.
TEST(ConsoleFrontEnd, EachFailureLineNamesItsFileAndTheOthersStillRun) {
    TempDir dir;
    const std::string good = dir.File("good"), folder = dir.File("folder"), absent = dir.File("absent");
    WriteBytes(good, {7});
    fs::create_directory(folder);
    const FrontEndRun run = RunInProcess({"encrypt", folder, good, absent, good + "_coded"});
    // One failing file is enough for status 1, even though two files succeeded.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Файл " + good + " успешно зашифрован :)!\nФайл " + good + "_coded успешно зашифрован :)!\n");
    // Each failure line carries the prefix, the path and the error text, in the order the files
    // were given.
    EXPECT_EQ(run.err, "morvekcodec-cli: " + folder + ": Fatal error: File access denied\n" +
                           "morvekcodec-cli: " + absent + ": Fatal error: File not found\n");
    // good_coded_coded having the coded length of good_coded shows that the fourth argument really
    // was encrypted.
    EXPECT_EQ(fs::file_size(good + "_coded_coded"), commands::coded::CodedLength(fs::file_size(good + "_coded")));
}

// -q is tried before the command, --quiet after it, and -q between files. Each time the success or
// OK line vanishes, while the failure line and status 1 remain.
TEST(ConsoleFrontEnd, QuietLeavesOutTheSuccessLinesOnly) {
    TempDir dir;
    const std::string plain = dir.File("plain"), coded = dir.File("coded"), absent = dir.File("absent");
    WriteBytes(plain, {1, 2, 3});
    WriteBytes(coded, CodedFileOf({4, 5}));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-q", "encrypt", plain, absent}, {"encrypt", "--quiet", plain, absent}, {"test", coded, "-q", absent}}) {
        const FrontEndRun run = RunInProcess(args);
        EXPECT_EQ(run.status, 1) << args[1];
        EXPECT_EQ(run.out, "") << args[1];
        EXPECT_EQ(run.err, "morvekcodec-cli: " + absent + ": Fatal error: File not found\n") << args[1];
    }
    // Both encrypt runs wrote plain_coded, and it still holds the coding of the three bytes.
    EXPECT_TRUE(IsCodingOf(ReadBytes(plain + "_coded"), {1, 2, 3}));
}

TEST(ConsoleFrontEnd, TestSaysOkForACodedFileAndNamesTheFirstFaultOfAnotherWritingNothing) {
    TempDir dir;
    const std::string good = dir.File("good"), damaged = dir.File("damaged");
    const Bytes coded = CodedFileOf({65, 66});
    WriteBytes(good, coded);
    Bytes bad = coded;
    bad[4 * 5] = 9;  // the first noise cell of the second digit group
    WriteBytes(damaged, bad);

    // good is named twice, so a check after the failing file is seen to run. The OK lines come in
    // argument order.
    const FrontEndRun run = RunInProcess({"test", good, damaged, good});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, good + ": OK\n" + good + ": OK\n");
    EXPECT_EQ(run.err, "morvekcodec-cli: " + damaged +
                           ": Fatal error: Not a coded file at offset 20: noise cell 9, not in 0..8\n");
    // Only the two inputs remain, so test creates no file.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"damaged", "good"}));
    EXPECT_EQ(RunInProcess({"test", good}).status, 0);
}

TEST(ConsoleFrontEnd, ASuccessLineThatCannotBeWrittenGivesStatusOne) {
    TempDir dir;
    const std::string file = dir.File("data");
    WriteBytes(file, {7});
    // A std::ostream built on a null buffer has badbit set, so every write to it fails. The
    // encryption itself can succeed; only its success line is lost.
    std::ostream unwritable(nullptr);
    std::ostringstream err;
    EXPECT_EQ(console::RunFrontEnd({"encrypt", file}, unwritable, err, {}, rtl::SystemFileSystem()), 1);
}

// A command line run with standard output marked as a terminal; problem is null when the command
// must succeed.
struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    const char* problem;  // nothing when the command runs
};

class OutputOnATerminal : public ::testing::TestWithParam<TerminalCase> {};

// The real terminal is in posix/console_program_test.cpp; here the front
// end is only told that standard output is one.
TEST_P(OutputOnATerminal, RefusesCodedAndDecodedDataBeforeTouchingAnything) {
    TempDir dir;
    const std::string existing = dir.File("existing");
    WriteBytes(existing, CodedFileOf({1}));
    const FrontEndRun run = RunInProcess(WithExisting(GetParam().args, existing), {.output = true, .error = false});
    if (GetParam().problem) {
        // A refusal gives status 1 rather than the usage status 2, yet ends with the same hint,
        // and the listing shows nothing was written.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("morvekcodec-cli: ") + GetParam().problem + "\n" + kTryHelp);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"existing"});
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

// "-" is standard input. With EXISTING before "-", the whole line is still refused and EXISTING is
// left unencrypted. Encrypting to a file, and test, both run.
INSTANTIATE_TEST_SUITE_P(
    Commands, OutputOnATerminal,
    ::testing::Values(
        TerminalCase{"encryptToStandardOutput", {"encrypt", "-c", "EXISTING"}, "coded data not written to a terminal"},
        TerminalCase{"decryptToStandardOutput", {"decrypt", "--stdout", "EXISTING"},
                     "decoded data not written to a terminal"},
        TerminalCase{"encryptStandardInputAfterAFile", {"encrypt", "EXISTING", "-"},
                     "coded data not written to a terminal"},
        TerminalCase{"decryptStandardInput", {"decrypt", "-"}, "decoded data not written to a terminal"},
        TerminalCase{"encryptToAFile", {"encrypt", "EXISTING"}, nullptr},
        TerminalCase{"testWritesNoData", {"test", "EXISTING"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The console's commands, and the progress it follows, work through the
// file system it is given: a read that fails there is the file's failure.
TEST(ConsoleFrontEnd, WorksThroughTheFileSystemItIsGiven) {
    TempDir dir;
    const std::string file = dir.File("data.bin");
    WriteBytes(file, RandomBytes(1000, 4));
    // The single fault makes the first read through files fail with the device-error code.
    FaultyFileSystem files({{FileCall::Read, 1, FaultKind::Fail, rtl::io::kDeviceError}});
    std::ostringstream out, err;
    EXPECT_EQ(console::RunFrontEnd({"encrypt", file}, out, err, {.error = true}, files), 1);
    EXPECT_EQ(err.str(), "morvekcodec-cli: " + file + ": Fatal error: I/O error 1117\n");
    // Exactly one struck call, on the data file, shows that the command's read went through the
    // given file system.
    ASSERT_EQ(files.Struck().size(), 1u);
    EXPECT_EQ(files.Struck()[0].path, file);
}

}  // namespace
