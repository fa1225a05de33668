// The file manager's program started as Explorer starts a file verb for a
// selection (once for each file, one start after another, from one
// process), and the boxes those programs end with.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One start of `program` with a command word and one file, as the
// installed verb's command line `"…exe" encrypt "%1"` gives it; ended, if
// it still runs, when this goes. Id() is 0 when it did not start.
class Program {
public:
    Program(const std::filesystem::path& program, const std::string& command, const std::string& file);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return process_.dwProcessId; }
    // The exit status once the program ended within `timeout` ms.
    std::optional<DWORD> ExitCode(DWORD timeout) const;

private:
    PROCESS_INFORMATION process_{};
};

using Programs = std::vector<std::unique_ptr<Program>>;

// The programs of one selection, started one after another.
Programs StartSelection(const std::filesystem::path& program, const std::string& command,
                        const std::vector<std::string>& files);

struct Box {
    HWND window;
    DWORD process;
    std::vector<std::wstring> lines;  // of its text, in order
};

// The boxes of `programs` on screen once there are `count` of them, or
// those there are after `timeout` ms.
std::vector<Box> WaitForBoxes(const Programs& programs, std::size_t count, DWORD timeout);

// Closes every box of `programs` until each has ended, for `timeout` ms at
// most: whether they all ended.
bool CloseBoxesUntilEnded(const Programs& programs, DWORD timeout);

}  // namespace testing_support
