/*
 * Starts a program on Windows with CreateProcessW. The command line quotes each argument so that
 * the usual parser gives it back unchanged. Inheritable handles on NUL and on two files become its
 * standard streams. The process handle is kept in process_ as an integer. Wait clears it before
 * waiting, and the destructor terminates and closes a process still held.
 */
#include "tests/support/ChildProcess.h"

#include <windows.h>

#include "tests/support/win32/Wide.h"

namespace testing_support {
namespace {

// `argument` quoted so that the program's command-line parser gives it
// back unchanged: backslashes count only before a quote.
std::wstring Quoted(const std::wstring& argument) {
    // A non-empty argument with no space, tab or quote needs no quotes. An empty one still gets ""
    // so that it stays an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes before a quote is doubled and one more escapes the quote, so a\"b
        // becomes a\\\"b; backslashes before any other character stay as they are.
        quoted.append(character == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(character);
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// A handle that the program inherits.
HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    // bInheritHandle TRUE lets the child use the handle. Shared read and write let others open the
    // file while the child holds it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workDir, const std::string& outPath, const std::string& errPath) {
    std::wstring commandLine = Quoted(Wide(program));
    for (const std::string& argument : arguments) commandLine += L" " + Quoted(Wide(argument));
    const HANDLE input = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE output = Inheritable(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE error = Inheritable(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION started{};
    const std::wstring folder = Wide(workDir);
    // CreateProcessW may change the command line in place, hence the writable data(). Passing TRUE
    // makes the child inherit the three handles.
    if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE &&
        ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        ::CloseHandle(started.hThread);
        // Stored as an integer; the thread handle is already closed and not needed.
        process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    }
    // This process's copies close whether or not the start worked, so the files close once the
    // child ends or was never started.
    for (const HANDLE handle : {input, output, error})
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

ChildProcess::~ChildProcess() {
    if (!Started()) return;
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
}

int ChildProcess::Wait() {
    if (!Started()) return -1;
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    // Cleared before waiting, so the destructor will not terminate a process that Wait has dealt
    // with.
    process_ = kNone;
    DWORD status = 0;
    // -1 when the wait or the reading of the exit code fails.
    const bool exited = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    return exited ? static_cast<int>(status) : -1;
}

}  // namespace testing_support
