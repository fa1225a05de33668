#include "tests/support/FaultyFileSystem.h"

#include <algorithm>
#include <unistd.h>

namespace testing_support {
namespace {

rtl::FileSystem& Real() { return rtl::SystemFileSystem(); }

std::uint64_t OffsetOf(int descriptor) {
    if (descriptor < 0) return 0;
    const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
    return offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
}

// A few bytes, fewer than asked when that can be, and never a whole cell,
// so that a short transfer also splits a record.
std::size_t ShortCount(std::size_t count) { return count < 2 ? count : std::min<std::size_t>(7, count - 1); }

}  // namespace

std::string CallName(FileCall call) {
    switch (call) {
    case FileCall::Open: return "open";
    case FileCall::Read: return "read";
    case FileCall::Write: return "write";
    case FileCall::Seek: return "seek";
    case FileCall::Status: return "status";
    case FileCall::PathStatus: return "pathStatus";
    case FileCall::Truncate: return "truncate";
    case FileCall::Close: return "close";
    }
    return "?";
}

void FaultyFileSystem::BeforeCall(FileCall call, int occurrence, std::function<void()> action) {
    actions_[{call, occurrence}] = std::move(action);
}

const Fault* FaultyFileSystem::Enter(FileCall call, const std::string& path, int descriptor) {
    const int occurrence = ++counts_[call];
    calls_.push_back({call, occurrence, path, OffsetOf(descriptor)});
    if (const auto action = actions_.find({call, occurrence}); action != actions_.end()) action->second();
    for (const Fault& fault : faults_) {
        if (fault.call == call && fault.occurrence == occurrence) {
            struck_.push_back(calls_.back());
            return &fault;
        }
    }
    return nullptr;
}

std::string FaultyFileSystem::PathOf(int descriptor) const {
    const auto found = paths_.find(descriptor);
    return found == paths_.end() ? std::string() : found->second;
}

int FaultyFileSystem::Open(const std::string& path, rtl::OpenMode mode, unsigned permissions, int& descriptor) {
    if (const Fault* fault = Enter(FileCall::Open, path, -1)) return fault->error;
    const int error = Real().Open(path, mode, permissions, descriptor);
    if (error == 0) paths_[descriptor] = path;
    return error;
}

int FaultyFileSystem::Read(int descriptor, void* buffer, std::size_t count, std::size_t& transferred) {
    const Fault* fault = Enter(FileCall::Read, PathOf(descriptor), descriptor);
    if (!fault) return Real().Read(descriptor, buffer, count, transferred);
    switch (fault->kind) {
    case FaultKind::Fail: return fault->error;
    case FaultKind::Short: return Real().Read(descriptor, buffer, ShortCount(count), transferred);
    case FaultKind::Nothing: transferred = 0; return 0;
    }
    return fault->error;
}

int FaultyFileSystem::Write(int descriptor, const void* buffer, std::size_t count, std::size_t& transferred) {
    const Fault* fault = Enter(FileCall::Write, PathOf(descriptor), descriptor);
    if (!fault) return Real().Write(descriptor, buffer, count, transferred);
    switch (fault->kind) {
    case FaultKind::Fail: return fault->error;
    case FaultKind::Short: return Real().Write(descriptor, buffer, ShortCount(count), transferred);
    case FaultKind::Nothing: transferred = 0; return 0;
    }
    return fault->error;
}

int FaultyFileSystem::Seek(int descriptor, std::uint64_t offset) {
    if (const Fault* fault = Enter(FileCall::Seek, PathOf(descriptor), descriptor)) return fault->error;
    return Real().Seek(descriptor, offset);
}

int FaultyFileSystem::Status(int descriptor, rtl::FileStatus& status) {
    if (const Fault* fault = Enter(FileCall::Status, PathOf(descriptor), descriptor)) return fault->error;
    return Real().Status(descriptor, status);
}

int FaultyFileSystem::PathStatus(const std::string& path, rtl::FileStatus& status) {
    if (const Fault* fault = Enter(FileCall::PathStatus, path, -1)) return fault->error;
    return Real().PathStatus(path, status);
}

int FaultyFileSystem::Truncate(int descriptor, std::uint64_t length) {
    if (const Fault* fault = Enter(FileCall::Truncate, PathOf(descriptor), descriptor)) return fault->error;
    return Real().Truncate(descriptor, length);
}

int FaultyFileSystem::Close(int descriptor) {
    const Fault* fault = Enter(FileCall::Close, PathOf(descriptor), descriptor);
    paths_.erase(descriptor);
    // Like the real call, a failing close still releases the descriptor.
    const int error = Real().Close(descriptor);
    return fault ? fault->error : error;
}

}  // namespace testing_support
