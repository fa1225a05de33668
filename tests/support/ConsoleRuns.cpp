/*
 * Runs the console program as a child process whose standard output and error go to files in a
 * private temporary folder, then reads those files back into a CliRun once it exits. RunCli is the
 * one-call form. Names and Text turn what a run leaves into values that are easy to compare.
 */
#include "tests/support/ConsoleRuns.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <system_error>

namespace testing_support {

RunningCli::RunningCli(const std::string& workDir, const std::vector<std::string>& args)
    : program_(MORVEK_CLI, args, workDir, captures_.File("out"), captures_.File("err")) {}

CliRun RunningCli::Finish() {
    if (!program_.Started()) {
        ADD_FAILURE() << "cannot start " << MORVEK_CLI;
        return {};
    }
    CliRun run;
    run.status = program_.Wait();
    run.out = ReadBytes(captures_.File("out"));
    run.err = Text(ReadBytes(captures_.File("err")));
    return run;
}

CliRun RunCli(const TempDir& workDir, const std::vector<std::string>& args) {
    return RunningCli(Utf8FromPath(workDir.Path()), args).Finish();
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error code turns a missing folder into an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace testing_support
