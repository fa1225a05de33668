/*
 * Runs a program as a child through posix_spawn, with its input from /dev/null and its output and
 * errors truncated into two files. process_ holds the pid only when the spawn succeeded. Wait sets
 * it to kNone before waiting, and the destructor kills and reaps a child that was never waited
 * for.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workDir, const std::string& outPath, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty workDir the child keeps this process's folder.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The program is taken as a path, with no search of PATH. On failure process_ keeps its
    // earlier value.
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) process_ = child;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (!Started()) return;
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    ::waitpid(static_cast<pid_t>(process_), nullptr, 0);
}

int ChildProcess::Wait() {
    if (!Started()) return -1;
    int status = 0;
    const pid_t child = static_cast<pid_t>(process_);
    // Cleared first, so a second Wait returns -1 and the destructor leaves the reaped child alone.
    process_ = kNone;
    if (::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal gives -1, as does a failed waitpid.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
