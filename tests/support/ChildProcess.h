// A program that a test starts, with its standard streams in files. Each
// system has its own implementation in a folder of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    // Starts `program` with `arguments` in the folder `workDir` (this
    // process's own when empty): standard input empty, standard output and
    // standard error into the files `outPath` and `errPath`. A program
    // named without a folder is looked for beside the test program on
    // Windows; on POSIX it is given by its path.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& workDir,
                 const std::string& outPath, const std::string& errPath);
    // Ends the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return process_ != kNone; }
    // Waits for the program to end: its exit status, or -1 when it did not
    // start or did not exit by itself.
    int Wait();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t process_ = kNone;  // a process id, or a Windows handle
};

}  // namespace testing_support
