// The console program as a process, on every system: its commands, its
// texts in UTF-8 and its exit status. Its standard streams as pipes and
// terminals are in the system's own folder.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/support/CodedFiles.h"
#include "tests/support/ConsoleRuns.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;

namespace {

// "morvekcodec-cli" and a version such as 1.0.0, on one line.
bool IsVersionLine(const std::string& text) {
    // For "morvekcodec-cli 1.0.0\n" the version taken is "1.0.0", which must start with a digit
    // and hold only digits and dots. The size check ensures at least one character before the
    // newline, so front() has something to read.
    const std::string prefix = "morvekcodec-cli ";
    if (text.rfind(prefix, 0) != 0 || text.size() < prefix.size() + 2 || text.back() != '\n') return false;
    const std::string version = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    return std::isdigit(static_cast<unsigned char>(version.front())) &&
           version.find_first_not_of("0123456789.") == std::string::npos;
}

// The empty second file still yields a success line and a coded file, decoding restores both files
// exactly, and nothing goes to standard error.
TEST(ConsoleProgram, EncryptsAndDecryptsEachFileReportingSuccessOnStandardOutput) {
    TempDir dir;
    const Bytes first = RandomBytes(1000, 1), second = {};
    WriteBytes(dir.File("first"), first);
    WriteBytes(dir.File("second"), second);

    const CliRun encrypt = RunCli(dir, {"encrypt", "first", "second"});
    EXPECT_EQ(encrypt.status, 0);
    EXPECT_EQ(Text(encrypt.out), "Файл first успешно зашифрован :)!\nФайл second успешно зашифрован :)!\n");
    EXPECT_EQ(encrypt.err, "");

    const CliRun decrypt = RunCli(dir, {"decrypt", "first_coded", "second_coded"});
    EXPECT_EQ(decrypt.status, 0);
    EXPECT_EQ(Text(decrypt.out),
              "Файл first_coded успешно расшифрован :)!\nФайл second_coded успешно расшифрован :)!\n");
    EXPECT_EQ(decrypt.err, "");
    EXPECT_EQ(ReadBytes(dir.File("first_coded_decoded")), first);
    EXPECT_EQ(ReadBytes(dir.File("second_coded_decoded")), second);
}

// A missing file makes the exit status 1 and adds one error line naming it, yet the files before
// and after it are still encrypted; the folder then holds just the four names listed.
TEST(ConsoleProgram, AFailureLineNamesItsFileOnStandardErrorAndTheOthersStillRun) {
    TempDir dir;
    WriteBytes(dir.File("first"), {1});
    WriteBytes(dir.File("last"), {2});
    const CliRun run = RunCli(dir, {"encrypt", "first", "absent", "last"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Text(run.out), "Файл first успешно зашифрован :)!\nФайл last успешно зашифрован :)!\n");
    EXPECT_EQ(run.err, "morvekcodec-cli: absent: Fatal error: File not found\n");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"first", "first_coded", "last", "last_coded"}));
}

// With no command the program exits with status 2 and writes nothing to standard output.
TEST(ConsoleProgram, NoArgumentsIsAShortUsageError) {
    TempDir dir;
    const CliRun run = RunCli(dir, {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Text(run.out), "");
    EXPECT_EQ(run.err, "morvekcodec-cli: no command given\nTry 'morvekcodec-cli --help'\n");
}

// Both exit with status 0, leave standard error empty and create no file.
TEST(ConsoleProgram, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    const CliRun help = RunCli(dir, {"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(Text(help.out).rfind("Usage: morvekcodec-cli ", 0), 0u) << Text(help.out);
    EXPECT_EQ(help.err, "");

    const CliRun version = RunCli(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(IsVersionLine(Text(version.out))) << Text(version.out);
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// After "--", "-x" is taken as a file name and coded.
TEST(ConsoleProgram, DoubleDashLetsAFileNamedLikeAnOptionThrough) {
    TempDir dir;
    WriteBytes(dir.File("-x"), {42});
    const CliRun run = RunCli(dir, {"encrypt", "--", "-x"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Text(run.out), "Файл -x успешно зашифрован :)!\n");
    EXPECT_TRUE(IsCodingOf(ReadBytes(dir.File("-x_coded")), {42}));
}

// Arguments arrive as the system gives them (UTF-16 on Windows) and the
// texts leave as UTF-8, whatever the system's code page.
TEST(ConsoleProgram, NamesOutsideTheAnsiCodePageArriveAndAreShownAsUtf8) {
    // The name mixes Cyrillic, Greek and Japanese letters; it must survive the arguments, the
    // success line and both the coded and the decoded file names.
    TempDir dir;
    const std::string name = "Отчёт Ωμέγα 日本.txt";
    const Bytes plain = RandomBytes(500, 2);
    WriteBytes(dir.File(name), plain);

    const CliRun encrypt = RunCli(dir, {"encrypt", name});
    EXPECT_EQ(encrypt.status, 0) << encrypt.err;
    EXPECT_EQ(Text(encrypt.out), "Файл " + name + " успешно зашифрован :)!\n");
    const CliRun decrypt = RunCli(dir, {"decrypt", name + "_coded"});
    EXPECT_EQ(decrypt.status, 0) << decrypt.err;
    EXPECT_EQ(ReadBytes(dir.File(name + "_coded_decoded")), plain);
}

}  // namespace
