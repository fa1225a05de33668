#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "console/ConsoleFrontEnd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kUsageStart = "Usage: morvekcodec-cli encrypt FILE...\n";

struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the console program with `args` in the folder `workDir`, standard
// output and standard error captured apart.
CliRun RunCli(const TempDir& workDir, const std::vector<std::string>& args) {
    TempDir captures;
    const std::string outPath = captures.File("out"), errPath = captures.File("err");
    ChildProcess program(MORVEK_CLI, args, Utf8FromPath(workDir.Path()), outPath, errPath);
    if (!program.Started()) {
        ADD_FAILURE() << "cannot start " << MORVEK_CLI;
        return {};
    }
    CliRun run;
    run.status = program.Wait();
    const Bytes out = ReadBytes(outPath), err = ReadBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

// "morvekcodec-cli" and a version such as 1.0.0, on one line.
bool IsVersionLine(const std::string& text) {
    const std::string prefix = "morvekcodec-cli ";
    if (text.rfind(prefix, 0) != 0 || text.size() < prefix.size() + 2 || text.back() != '\n') return false;
    const std::string version = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    return std::isdigit(static_cast<unsigned char>(version.front())) &&
           version.find_first_not_of("0123456789.") == std::string::npos;
}

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ConsoleProgram, EncryptsAndDecryptsEachFileReportingSuccessOnStandardOutput) {
    TempDir dir;
    const Bytes first = RandomBytes(1000, 1), second = {};
    WriteBytes(dir.File("first"), first);
    WriteBytes(dir.File("second"), second);

    const CliRun encrypt = RunCli(dir, {"encrypt", "first", "second"});
    EXPECT_EQ(encrypt.status, 0);
    EXPECT_EQ(encrypt.out, "Файл first успешно зашифрован :)!\nФайл second успешно зашифрован :)!\n");
    EXPECT_EQ(encrypt.err, "");

    const CliRun decrypt = RunCli(dir, {"decrypt", "first_coded", "second_coded"});
    EXPECT_EQ(decrypt.status, 0);
    EXPECT_EQ(decrypt.out, "Файл first_coded успешно расшифрован :)!\nФайл second_coded успешно расшифрован :)!\n");
    EXPECT_EQ(decrypt.err, "");
    EXPECT_EQ(ReadBytes(dir.File("first_coded_decoded")), first);
    EXPECT_EQ(ReadBytes(dir.File("second_coded_decoded")), second);
}

TEST(ConsoleProgram, NamesOutsideTheAnsiCodePageArriveAndAreShownAsUtf8) {
    TempDir dir;
    const std::string name = "Отчёт Ωμέγα 日本.txt";
    const Bytes plain = RandomBytes(500, 2);
    WriteBytes(dir.File(name), plain);

    const CliRun encrypt = RunCli(dir, {"encrypt", name});
    EXPECT_EQ(encrypt.status, 0) << encrypt.err;
    EXPECT_EQ(encrypt.out, "Файл " + name + " успешно зашифрован :)!\n");
    const CliRun decrypt = RunCli(dir, {"decrypt", name + "_coded"});
    EXPECT_EQ(decrypt.status, 0) << decrypt.err;
    EXPECT_EQ(ReadBytes(dir.File(name + "_coded_decoded")), plain);
}

TEST(ConsoleProgram, AFailedFileGivesStatusOneOnStandardErrorAndTheOthersStillRun) {
    TempDir dir;
    WriteBytes(dir.File("first"), {1});
    WriteBytes(dir.File("last"), {2});
    const CliRun run = RunCli(dir, {"encrypt", "first", "absent", "last"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Файл first успешно зашифрован :)!\nФайл last успешно зашифрован :)!\n");
    EXPECT_EQ(run.err, "Fatal error: File not found\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"first", "first_coded", "last", "last_coded"}));
}

TEST(ConsoleProgram, NoArgumentsIsAUsageError) {
    TempDir dir;
    const CliRun run = RunCli(dir, {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(kUsageStart), std::string::npos) << run.err;
}

TEST(ConsoleProgram, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    const CliRun help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(kUsageStart, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const CliRun version = RunCli(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(IsVersionLine(version.out)) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(Names(dir).empty());
}

TEST(ConsoleProgram, DoubleDashLetsAFileNamedLikeAnOptionThrough) {
    TempDir dir;
    WriteBytes(dir.File("-x"), {42});
    const CliRun run = RunCli(dir, {"encrypt", "--", "-x"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Файл -x успешно зашифрован :)!\n");
    EXPECT_EQ(fs::file_size(dir.File("-x_coded")), 4u + 48u);
}

// ---- argument handling, in this process ----

struct FrontEndRun {
    int status;
    std::string out, err;
};

FrontEndRun RunInProcess(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = console::RunFrontEnd(args, out, err, false);
    return {status, out.str(), err.str()};
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* problem;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, GivesStatusTwoTheProblemAndTheUsageTextAndTouchesNothing) {
    TempDir dir;
    const std::string existing = dir.File("existing");
    WriteBytes(existing, {1, 2});
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args)
        if (arg == "EXISTING") arg = existing;

    const FrontEndRun run = RunInProcess(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(std::string("morvekcodec-cli: ") + GetParam().problem + "\n" + kUsageStart, 0), 0u)
        << run.err;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"existing"});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(UsageCase{"none", {}, "no command given"},
                      UsageCase{"unknownCommand", {"scramble", "EXISTING"}, "unknown command 'scramble'"},
                      UsageCase{"unknownOption", {"encrypt", "-x", "EXISTING"}, "unknown option '-x'"},
                      UsageCase{"optionAfterAFile", {"decrypt", "EXISTING", "--force"}, "unknown option '--force'"},
                      UsageCase{"noFile", {"encrypt"}, "no FILE given"},
                      UsageCase{"onlyDoubleDash", {"decrypt", "--"}, "no FILE given"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleFrontEnd, ASuccessLineThatCannotBeWrittenGivesStatusOne) {
    TempDir dir;
    const std::string file = dir.File("data");
    WriteBytes(file, {7});
    std::ostream unwritable(nullptr);
    std::ostringstream err;
    EXPECT_EQ(console::RunFrontEnd({"encrypt", file}, unwritable, err, false), 1);
}

TEST(ConsoleFrontEnd, ReportsEachFileOnItsOwnLineInOrder) {
    TempDir dir;
    const std::string good = dir.File("good"), folder = dir.File("folder");
    WriteBytes(good, {7});
    fs::create_directory(folder);
    const FrontEndRun run = RunInProcess({"encrypt", folder, good, good + "_coded"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Файл " + good + " успешно зашифрован :)!\nФайл " + good + "_coded успешно зашифрован :)!\n");
    EXPECT_EQ(run.err, "Fatal error: File access denied\n");
    EXPECT_EQ(fs::file_size(good + "_coded_coded"), 4 + 48 * fs::file_size(good + "_coded"));
}

}  // namespace
