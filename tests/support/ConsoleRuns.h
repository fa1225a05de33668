// The console program run as a process, and what a run leaves: its exit
// status, its texts, the names in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace testing_support {

struct CliRun {
    int status = -1;
    Bytes out;
    std::string err;
};

// The console program started with `args` in the folder `workDir` (this
// process's own when empty), standard input empty, standard output and
// standard error captured apart.
class RunningCli {
public:
    RunningCli(const std::string& workDir, const std::vector<std::string>& args);

    // Waits for the program to end: its exit status and what it wrote.
    CliRun Finish();

private:
    TempDir captures_;
    ChildProcess program_;
};

// Runs the console program with `args` in the folder `workDir` to its end.
CliRun RunCli(const TempDir& workDir, const std::vector<std::string>& args);

// The names in `folder`, sorted; none when there is no such folder.
std::vector<std::string> Names(const std::filesystem::path& folder);

// Bytes a program wrote, as text.
std::string Text(const Bytes& bytes);

}  // namespace testing_support
