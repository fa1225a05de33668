// Explorer starts a file verb once for each file of a selection, one
// program after another. The first of those programs to create this
// user's job pipe for the command runs the job: it begins on its own files
// at once, and a thread of its own takes the files of the programs that
// arrive while the job runs, through the gathering pipe, until the job's
// files are done and none arrived for a quiet time. Each other program hands its files over and
// exits once the first has confirmed that it took them; from then on they
// are the job's. A program that finds no pipe, or one that closes before
// it confirms, tries to be the first itself, so a program that comes after
// the job has ended starts a job of its own.
#include "filemanager/Selection.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "filemanager/WholeSelection.h"
#include "filemanager/win32/GatheringPipe.h"
#include "platform/rtl/win32/Utf16.h"

namespace filemanager {
namespace {

// How long the job waits, once its files are done, for another program to
// arrive: three times the longest pause seen between two arrivals, or
// three times as long as this program took to start (the others start at
// about that pace, which varies much on a busy machine), within these
// bounds.
constexpr ULONGLONG kQuietFactor = 3;
constexpr ULONGLONG kQuietMinimum = 1000;
constexpr ULONGLONG kQuietMaximum = 10'000;
// How long the job waits for a program that connected to send its files,
// and at its end for those it confirmed to close their end.
constexpr DWORD kHandOverTimeout = 5000;
// How long a program waits for a busy pipe, how long it goes on trying to
// run the job or to hand its files over (the job's program may not have
// made the gathering pipe yet, or be closing its pipes) before it runs
// its files itself, and how long it pauses between two tries.
constexpr DWORD kBusyTimeout = 5000;
constexpr ULONGLONG kTryingTime = 15'000;
constexpr DWORD kRetryPause = 50;
constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr DWORD kPollInterval = 50;
constexpr char kTaken = 'T';

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The user this program runs as, and the pipes of this user's selections
// of one command in this session: the job pipe, which only the program
// that runs the job has (one instance, which nobody connects to), and the
// gathering pipe, to which the other programs hand their files (an
// instance for each program that connects).
struct Gathering {
    std::vector<BYTE> tokenUser;  // a TOKEN_USER
    std::wstring pipeName;        // the gathering pipe
    std::wstring jobPipeName;
    std::wstring userOnly;  // a security descriptor that lets this user alone in

    PSID User() const { return reinterpret_cast<const TOKEN_USER*>(tokenUser.data())->User.Sid; }
};

std::optional<Gathering> GatheringFor(const std::string& command) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    const Handle tokenHandle(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    Gathering gathering{std::vector<BYTE>(size), {}, {}, {}};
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
    gathering.jobPipeName = gathering.pipeName + L"-job";
    gathering.userOnly = L"O:" + std::wstring(userText) + L"D:P(A;;GA;;;" + userText + L")";
    return gathering;
}

ULONGLONG MillisecondsOf(const FILETIME& time) {
    return (ULONGLONG{time.dwHighDateTime} << 32 | time.dwLowDateTime) / 10'000;
}

// How long this program took from its start to now.
ULONGLONG StartUpTime() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG start = MillisecondsOf(created);
    return MillisecondsOf(now) > start ? MillisecondsOf(now) - start : 0;
}

enum class Instance { Job, FirstGathering, NextGathering };

// An instance of one of the gathering's pipes. The job pipe has one at
// most, whoever made it, so that exactly one program runs the job however
// close together they start; the gathering pipe, one for each program
// that connects to the job.
Handle CreatePipeInstance(const Gathering& gathering, Instance instance) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(gathering.userOnly.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    const std::unique_ptr<void, LocalFreer> descriptorMemory(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool job = instance == Instance::Job;
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                           (instance == Instance::NextGathering ? 0 : FILE_FLAG_FIRST_PIPE_INSTANCE);
    HANDLE pipe = CreateNamedPipeW((job ? gathering.jobPipeName : gathering.pipeName).c_str(), openMode,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   job ? 1 : PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, &attributes);
    return Handle(pipe == INVALID_HANDLE_VALUE ? nullptr : pipe);
}

// One overlapped operation at a time on an instance of the gathering pipe.
class PipeOperation {
public:
    explicit PipeOperation(HANDLE pipe) : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    bool Ready() const { return event_ != nullptr; }

    // Waits for the next program to connect: false once `stop` is set.
    bool Connect(HANDLE stop) {
        for (;;) {
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.get();
            if (ConnectNamedPipe(pipe_, &overlapped_) || GetLastError() == ERROR_PIPE_CONNECTED) return true;
            if (GetLastError() == ERROR_IO_PENDING) {
                const HANDLE events[] = {stop, event_.get()};
                if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) CancelIo(pipe_);
                DWORD ignored = 0;
                return GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
            }
            // A program that connected and closed again before it was
            // waited for: the instance is free for the next once
            // disconnected.
            if (GetLastError() != ERROR_NO_DATA || !DisconnectNamedPipe(pipe_)) return false;
        }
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

private:
    // Starts `call` and waits for it until `until` (GetTickCount64),
    // cancelling it then: whether it succeeded, its error otherwise in
    // GetLastError.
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

// Whether the program at the other end of an instance has closed it.
bool ClosedByItsProgram(const Handle& instance) {
    return !PeekNamedPipe(instance.get(), nullptr, 0, nullptr, nullptr, nullptr) &&
           GetLastError() == ERROR_BROKEN_PIPE;
}

// The selection of the program that runs the job: it has the job pipe,
// and the gathering pipe's first instance.
class GatheredSelection final : public Selection {
public:
    GatheredSelection(const Gathering& gathering, Handle job, Handle first, std::vector<std::string> files)
        : gathering_(gathering),
          job_(std::move(job)),
          files_(std::move(files)),
          startUp_(StartUpTime()),
          lastArrival_(GetTickCount64()),
          stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        try {
            if (stop_) server_ = std::thread([this, pipe = std::move(first)]() mutable { Serve(std::move(pipe)); });
        } catch (const std::system_error&) {
            // No thread to take the others' files: the pipe closes with
            // `first`, and the job is this program's files alone.
        }
        if (!server_.joinable()) {
            ended_ = true;
            job_.reset();
        }
    }

    ~GatheredSelection() override { End(); }

    std::size_t Count() const override {
        const std::lock_guard lock(mutex_);
        return files_.size();
    }

    std::string File(std::size_t index) const override {
        const std::lock_guard lock(mutex_);
        return files_[index];
    }

    bool CanGrow() const override {
        const std::lock_guard lock(mutex_);
        return !ended_;
    }

    bool AwaitMore(std::size_t count) override {
        std::unique_lock lock(mutex_);
        const ULONGLONG doneAt = GetTickCount64();
        while (!ended_ && files_.size() <= count) {
            const ULONGLONG endsAt = std::max(lastArrival_, doneAt) + QuietTime();
            const ULONGLONG now = GetTickCount64();
            if (now >= endsAt) {
                ended_ = true;
                break;
            }
            arrived_.wait_for(lock, std::chrono::milliseconds(endsAt - now));
        }
        const bool more = files_.size() > count;
        lock.unlock();
        if (!more) End();
        return more;
    }

private:
    ULONGLONG QuietTime() const {
        return std::clamp(kQuietFactor * std::max(startUp_, longestPause_), kQuietMinimum, kQuietMaximum);
    }

    // Adds the files of a program that arrived, unless the job has ended:
    // whether they are the job's now.
    bool Take(const std::vector<std::string>& files) {
        const std::lock_guard lock(mutex_);
        if (ended_) return false;
        files_.insert(files_.end(), files.begin(), files.end());
        const ULONGLONG now = GetTickCount64();
        longestPause_ = std::max(longestPause_, now - lastArrival_);
        lastArrival_ = now;
        arrived_.notify_all();
        return true;
    }

    // Ends the job, if AwaitMore has not, and closes the pipes once the
    // server thread is done with them: no program hands files over from
    // then on, and the next one to come starts a job of its own.
    void End() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        if (stop_) SetEvent(stop_.get());
        if (server_.joinable()) server_.join();
        job_.reset();
    }

    // The server thread: takes each program that connects, on an instance
    // of the pipe of its own, while the next can connect to a new one,
    // until the job ends.
    void Serve(Handle listening) {
        std::vector<Handle> confirmed;
        while (listening) {
            PipeOperation operation(listening.get());
            if (!operation.Ready() || !operation.Connect(stop_.get())) break;
            Handle connected = std::move(listening);
            listening = CreatePipeInstance(gathering_, Instance::NextGathering);
            if (TakeFilesOf(connected.get())) confirmed.push_back(std::move(connected));
            std::erase_if(confirmed, ClosedByItsProgram);
        }
        listening.reset();
        LetConfirmedClose(confirmed);
    }

    // Whether the connected program's files were taken and confirmed;
    // when not, it runs them itself.
    bool TakeFilesOf(HANDLE instance) {
        PipeOperation operation(instance);
        if (!operation.Ready()) return false;
        const std::optional<std::string> message = operation.ReadMessage();
        if (!message) return false;
        const std::vector<std::string> files = FilesOf(*message);
        // Taken first, so that a confirmed file is always the job's; a
        // confirmation that cannot be written means the program is gone.
        return !files.empty() && Take(files) && operation.Write(kTaken);
    }

    // Closing an instance before its program has read the confirmation
    // would throw the confirmation away, so each confirmed instance stays
    // until its program has closed its end, or kHandOverTimeout at most.
    static void LetConfirmedClose(std::vector<Handle>& confirmed) {
        const ULONGLONG until = GetTickCount64() + kHandOverTimeout;
        for (;;) {
            std::erase_if(confirmed, ClosedByItsProgram);
            if (confirmed.empty() || GetTickCount64() >= until) return;
            Sleep(kPollInterval);
        }
    }

    const Gathering gathering_;
    Handle job_;  // the job pipe's one instance, until the job has ended
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    // Under mutex_: the server thread adds to them as programs arrive, and
    // the job's thread ends the job.
    std::vector<std::string> files_;
    const ULONGLONG startUp_;
    ULONGLONG lastArrival_;
    ULONGLONG longestPause_ = 0;
    bool ended_ = false;
    const Handle stop_;  // set as the job ends
    std::thread server_;
};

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

std::optional<std::wstring> GatheringPipeName(const std::string& command) {
    const std::optional<Gathering> gathering = GatheringFor(command);
    if (!gathering) return std::nullopt;
    return gathering->pipeName;
}

std::unique_ptr<Selection> GatherSelection(const std::string& command, const std::vector<std::string>& files) {
    const std::optional<Gathering> gathering = GatheringFor(command);
    if (!gathering) return std::make_unique<WholeSelection>(files);
    for (const ULONGLONG until = GetTickCount64() + kTryingTime; GetTickCount64() < until;) {
        if (Handle job = CreatePipeInstance(*gathering, Instance::Job)) {
            Handle first = CreatePipeInstance(*gathering, Instance::FirstGathering);
            if (!first) return std::make_unique<WholeSelection>(files);
            return std::make_unique<GatheredSelection>(*gathering, std::move(job), std::move(first), files);
        }
        switch (HandOverFiles(*gathering, files)) {
        case HandOver::Taken: return nullptr;
        case HandOver::Refused: return std::make_unique<WholeSelection>(files);
        case HandOver::NoGathering: Sleep(kRetryPause); break;
        }
    }
    return std::make_unique<WholeSelection>(files);
}

}  // namespace filemanager
