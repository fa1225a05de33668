// Explorer starts a file verb once for each file of a selection, all at the
// same moment. The first of those programs to create this user's gathering
// pipe for the command takes the others' files through it until none came
// for a while, closes it and runs them all; each other program hands its
// files over, waits for the first to confirm, and exits. A program that
// finds no pipe, or one that closes before it confirms, tries to be the
// first itself, so a later selection is a job of its own.
#include "filemanager/Selection.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <memory>

#include "platform/rtl/win32/Utf16.h"

namespace filemanager {
namespace {

// The pause after the last program arrived before the gathering ends: at
// least kQuietMinimum, and as long as this program took to start (up to
// kQuietMaximum), as the others started with it take about as long to
// arrive. The whole gathering never lasts longer than kGatheringLimit.
constexpr ULONGLONG kQuietMinimum = 400;
constexpr ULONGLONG kQuietMaximum = 3000;
constexpr ULONGLONG kGatheringLimit = 10'000;
// How long the first program waits for one that connected to send its
// files or to close after the confirmation.
constexpr DWORD kHandOverTimeout = 5000;
// How long a program waits for a busy pipe, and how often it tries to be
// the first or to hand over before it runs its files itself.
constexpr DWORD kBusyTimeout = 5000;
constexpr int kAttempts = 5;
constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr char kTaken = 'T';

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The user this program runs as, and the pipe that gathers this user's
// selections of one command in this session.
struct Gathering {
    std::vector<BYTE> tokenUser;  // a TOKEN_USER
    std::wstring pipeName;
    std::wstring userOnly;  // a security descriptor that lets this user alone in

    PSID User() const { return reinterpret_cast<const TOKEN_USER*>(tokenUser.data())->User.Sid; }
};

std::optional<Gathering> GatheringFor(const std::string& command) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    const Handle tokenHandle(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    Gathering gathering{std::vector<BYTE>(size), {}, {}};
    if (size == 0 || !GetTokenInformation(token, TokenUser, gathering.tokenUser.data(), size, &size))
        return std::nullopt;
    wchar_t* userText = nullptr;
    if (!ConvertSidToStringSidW(gathering.User(), &userText)) return std::nullopt;
    const std::unique_ptr<wchar_t, LocalFreer> userTextMemory(userText);
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
    const std::optional<std::wstring> commandWord = rtl::win32::WideFromUtf8(command);
    if (!commandWord) return std::nullopt;
    gathering.pipeName = L"\\\\.\\pipe\\MorvekCoDec-selection-" + std::to_wstring(session) + L"-" + userText + L"-" +
                         *commandWord;
    gathering.userOnly = L"O:" + std::wstring(userText) + L"D:P(A;;GA;;;" + userText + L")";
    return gathering;
}

ULONGLONG MillisecondsOf(const FILETIME& time) {
    return (ULONGLONG{time.dwHighDateTime} << 32 | time.dwLowDateTime) / 10'000;
}

ULONGLONG QuietTime() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return kQuietMinimum;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG start = MillisecondsOf(created);
    const ULONGLONG startUp = MillisecondsOf(now) > start ? MillisecondsOf(now) - start : 0;
    return std::clamp(startUp, kQuietMinimum, kQuietMaximum);
}

// The first instance of the gathering pipe, or nothing when another
// program has it already.
Handle CreateGatheringPipe(const Gathering& gathering) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(gathering.userOnly.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    const std::unique_ptr<void, LocalFreer> descriptorMemory(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(gathering.pipeName.c_str(),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   1, kPipeBuffer, kPipeBuffer, 0, &attributes);
    return Handle(pipe == INVALID_HANDLE_VALUE ? nullptr : pipe);
}

// One overlapped operation on the gathering pipe at a time, each waited
// for until a given moment (GetTickCount64) and cancelled then.
class PipeOperation {
public:
    explicit PipeOperation(HANDLE pipe) : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    bool Ready() const { return event_ != nullptr; }

    // Waits for the next program to connect.
    bool Connect(ULONGLONG until) {
        DWORD ignored = 0;
        const bool connected = Run([&](OVERLAPPED* overlapped) { return ConnectNamedPipe(pipe_, overlapped); },
                                   until, ignored);
        return connected || GetLastError() == ERROR_PIPE_CONNECTED;
    }

    // One whole message of the program connected.
    std::optional<std::string> ReadMessage() {
        const ULONGLONG until = GetTickCount64() + kHandOverTimeout;
        std::string message;
        for (;;) {
            char chunk[4096];
            DWORD read = 0;
            const bool whole = Run(
                [&](OVERLAPPED* overlapped) { return ReadFile(pipe_, chunk, sizeof chunk, nullptr, overlapped); },
                until, read);
            if (!whole && GetLastError() != ERROR_MORE_DATA) return std::nullopt;
            message.append(chunk, read);
            if (whole) return message;
        }
    }

    bool Write(char byte) {
        DWORD written = 0;
        return Run([&](OVERLAPPED* overlapped) { return WriteFile(pipe_, &byte, 1, nullptr, overlapped); },
                   GetTickCount64() + kHandOverTimeout, written) &&
               written == 1;
    }

    // Whether the program connected closed its end in time.
    bool Closed() {
        char byte = 0;
        DWORD read = 0;
        if (Run([&](OVERLAPPED* overlapped) { return ReadFile(pipe_, &byte, 1, nullptr, overlapped); },
                GetTickCount64() + kHandOverTimeout, read))
            return false;
        return GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_PIPE_NOT_CONNECTED;
    }

private:
    // Starts `call` and waits for it: whether it succeeded, its error
    // otherwise in GetLastError.
    template <class Call>
    bool Run(Call call, ULONGLONG until, DWORD& transferred) {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        if (call(&overlapped_)) return GetOverlappedResult(pipe_, &overlapped_, &transferred, TRUE);
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) return false;
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = now < until ? static_cast<DWORD>(until - now) : 0;
        if (WaitForSingleObject(event_.get(), wait) != WAIT_OBJECT_0) CancelIo(pipe_);
        return GetOverlappedResult(pipe_, &overlapped_, &transferred, TRUE);
    }

    HANDLE pipe_;
    Handle event_;
    OVERLAPPED overlapped_{};
};

// The files of a hand-over message: each followed by a zero byte, which no
// path holds.
std::string MessageOf(const std::vector<std::string>& files) {
    std::string message;
    for (const std::string& file : files) message += file + '\0';
    return message;
}

std::vector<std::string> FilesOf(const std::string& message) {
    std::vector<std::string> files;
    for (std::size_t start = 0; start < message.size();) {
        const std::size_t end = message.find('\0', start);
        if (end == std::string::npos) return {};
        files.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return files;
}

// The connected program's files, once it has read the confirmation and
// closed its end; nothing when it did not, so that it runs them itself.
std::vector<std::string> TakeFiles(PipeOperation& operation) {
    const std::optional<std::string> message = operation.ReadMessage();
    if (!message) return {};
    std::vector<std::string> files = FilesOf(*message);
    if (files.empty() || !operation.Write(kTaken) || !operation.Closed()) return {};
    return files;
}

// This program's files and those that arrive until the gathering ends.
std::vector<std::string> Gather(HANDLE pipe, std::vector<std::string> selection) {
    PipeOperation operation(pipe);
    if (!operation.Ready()) return selection;
    const ULONGLONG quiet = QuietTime();
    const ULONGLONG limit = GetTickCount64() + kGatheringLimit;
    ULONGLONG lastArrival = GetTickCount64();
    while (operation.Connect(std::min(lastArrival + quiet, limit))) {
        const std::vector<std::string> files = TakeFiles(operation);
        selection.insert(selection.end(), files.begin(), files.end());
        DisconnectNamedPipe(pipe);
        lastArrival = GetTickCount64();
    }
    return selection;
}

// Whether the pipe was made by this user, so that no other user's program
// that took the name first gets the files.
bool OwnedBy(HANDLE pipe, PSID user) {
    DWORD size = 0;
    GetKernelObjectSecurity(pipe, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    return size != 0 && GetKernelObjectSecurity(pipe, OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size) &&
           GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) && owner && EqualSid(owner, user);
}

enum class HandOver { Taken, NoGathering, Refused };

HandOver HandOverFiles(const Gathering& gathering, const std::vector<std::string>& files) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (;;) {
        opened = CreateFileW(gathering.pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (opened != INVALID_HANDLE_VALUE) break;
        if (GetLastError() != ERROR_PIPE_BUSY) return HandOver::NoGathering;
        if (!WaitNamedPipeW(gathering.pipeName.c_str(), kBusyTimeout)) return HandOver::NoGathering;
    }
    const Handle pipe(opened);
    if (!OwnedBy(pipe.get(), gathering.User())) return HandOver::Refused;
    const std::string message = MessageOf(files);
    DWORD written = 0;
    if (!WriteFile(pipe.get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr) ||
        written != message.size())
        return HandOver::NoGathering;
    char reply = 0;
    DWORD read = 0;
    if (!ReadFile(pipe.get(), &reply, 1, &read, nullptr) || read != 1 || reply != kTaken)
        return HandOver::NoGathering;
    return HandOver::Taken;
}

}  // namespace

std::optional<std::vector<std::string>> GatherSelection(const std::string& command,
                                                        const std::vector<std::string>& files) {
    const std::optional<Gathering> gathering = GatheringFor(command);
    if (!gathering) return files;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (const Handle pipe = CreateGatheringPipe(*gathering)) return Gather(pipe.get(), files);
        switch (HandOverFiles(*gathering, files)) {
        case HandOver::Taken: return std::nullopt;
        case HandOver::Refused: return files;
        case HandOver::NoGathering: break;
        }
    }
    return files;
}

}  // namespace filemanager
