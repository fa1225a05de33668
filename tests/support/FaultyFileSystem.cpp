#include "tests/support/FaultyFileSystem.h"

#include <algorithm>

namespace testing_support {
namespace {

rtl::FileSystem& Real() { return rtl::SystemFileSystem(); }

// A few bytes, fewer than asked when that can be, and never a whole cell,
// so that a short transfer also splits a record.
std::size_t ShortCount(std::size_t count) { return count < 2 ? count : std::min<std::size_t>(7, count - 1); }

}  // namespace

std::string CallName(FileCall call) {
    switch (call) {
    case FileCall::OpenForReading: return "openForReading";
    case FileCall::OpenForWriting: return "openForWriting";
    case FileCall::OpenStandardStream: return "openStandardStream";
    case FileCall::CreateTemporaryFile: return "createTemporaryFile";
    case FileCall::Read: return "read";
    case FileCall::Write: return "write";
    case FileCall::Seek: return "seek";
    case FileCall::Status: return "status";
    case FileCall::Truncate: return "truncate";
    case FileCall::Sync: return "sync";
    case FileCall::SyncFolderEntry: return "syncFolderEntry";
    case FileCall::Close: return "close";
    }
    return "?";
}

void FaultyFileSystem::BeforeCall(FileCall call, int occurrence, std::function<void()> action) {
    actions_[{call, occurrence}] = std::move(action);
}

const Fault* FaultyFileSystem::Enter(FileCall call, const std::string& path, rtl::FileHandle file) {
    const int occurrence = ++counts_[call];
    const auto offset = offsets_.find(file);
    calls_.push_back({call, occurrence, path, offset == offsets_.end() ? 0 : offset->second});
    if (const auto action = actions_.find({call, occurrence}); action != actions_.end()) action->second();
    for (const Fault& fault : faults_) {
        if (fault.call == call && fault.occurrence == occurrence) {
            struck_.push_back(calls_.back());
            return &fault;
        }
    }
    return nullptr;
}

std::string FaultyFileSystem::PathOf(rtl::FileHandle file) const {
    const auto found = paths_.find(file);
    return found == paths_.end() ? std::string() : found->second;
}

void FaultyFileSystem::Opened(rtl::FileHandle file, const std::string& path) {
    paths_[file] = path;
    offsets_[file] = 0;
}

int FaultyFileSystem::PassOn(FileCall call, rtl::FileHandle file,
                             const std::function<int(rtl::FileSystem&)>& real) {
    if (const Fault* fault = Enter(call, PathOf(file), file)) return fault->code;
    return real(Real());
}

int FaultyFileSystem::Transfer(FileCall call, rtl::FileHandle file, std::size_t count, std::size_t& transferred,
                               const std::function<int(std::size_t count)>& real) {
    const Fault* fault = Enter(call, PathOf(file), file);
    int code = 0;
    if (!fault) {
        code = real(count);
    } else {
        switch (fault->kind) {
        case FaultKind::Fail: return fault->code;
        case FaultKind::Short: code = real(ShortCount(count)); break;
        case FaultKind::Nothing: transferred = 0; return 0;
        }
    }
    if (code == 0) offsets_[file] += transferred;
    return code;
}

int FaultyFileSystem::OpenForReading(const std::string& path, rtl::FileHandle& file) {
    if (const Fault* fault = Enter(FileCall::OpenForReading, path, rtl::kNoFile)) return fault->code;
    const int code = Real().OpenForReading(path, file);
    if (code == 0) Opened(file, path);
    return code;
}

int FaultyFileSystem::OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                                     bool& created) {
    if (const Fault* fault = Enter(FileCall::OpenForWriting, path, rtl::kNoFile)) return fault->code;
    const int code = Real().OpenForWriting(path, permissions, file, created);
    if (code == 0) Opened(file, path);
    return code;
}

int FaultyFileSystem::OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) {
    const std::string name = stream == rtl::StandardStream::Input ? "<standard input>" : "<standard output>";
    if (const Fault* fault = Enter(FileCall::OpenStandardStream, name, rtl::kNoFile)) return fault->code;
    const int code = Real().OpenStandardStream(stream, file);
    if (code == 0) Opened(file, name);
    return code;
}

int FaultyFileSystem::CreateTemporaryFile(rtl::FileHandle& file) {
    const std::string name = "<temporary file>";
    if (const Fault* fault = Enter(FileCall::CreateTemporaryFile, name, rtl::kNoFile)) return fault->code;
    const int code = Real().CreateTemporaryFile(file);
    if (code == 0) Opened(file, name);
    return code;
}

int FaultyFileSystem::Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) {
    return Transfer(FileCall::Read, file, count, transferred, [&](std::size_t asked) {
        return Real().Read(file, buffer, asked, transferred);
    });
}

int FaultyFileSystem::Write(rtl::FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) {
    return Transfer(FileCall::Write, file, count, transferred, [&](std::size_t asked) {
        if (storeLimit_) {
            const std::uint64_t offset = offsets_[file];
            if (offset >= storeLimit_->offset) return storeLimit_->code;
            asked = static_cast<std::size_t>(std::min<std::uint64_t>(asked, storeLimit_->offset - offset));
        }
        return Real().Write(file, buffer, asked, transferred);
    });
}

int FaultyFileSystem::Seek(rtl::FileHandle file, std::uint64_t offset) {
    const int code = PassOn(FileCall::Seek, file, [&](rtl::FileSystem& real) { return real.Seek(file, offset); });
    if (code == 0) offsets_[file] = offset;
    return code;
}

int FaultyFileSystem::Status(rtl::FileHandle file, rtl::FileStatus& status) {
    const int code = PassOn(FileCall::Status, file, [&](rtl::FileSystem& real) { return real.Status(file, status); });
    if (code == 0 && withoutIdentity_.contains(PathOf(file))) status.identity.reset();
    return code;
}

int FaultyFileSystem::Truncate(rtl::FileHandle file, std::uint64_t length) {
    return PassOn(FileCall::Truncate, file, [&](rtl::FileSystem& real) { return real.Truncate(file, length); });
}

int FaultyFileSystem::Sync(rtl::FileHandle file) {
    return PassOn(FileCall::Sync, file, [&](rtl::FileSystem& real) { return real.Sync(file); });
}

int FaultyFileSystem::SyncFolderEntry(const std::string& path) {
    if (const Fault* fault = Enter(FileCall::SyncFolderEntry, path, rtl::kNoFile)) return fault->code;
    return Real().SyncFolderEntry(path);
}

int FaultyFileSystem::Close(rtl::FileHandle file) {
    const Fault* fault = Enter(FileCall::Close, PathOf(file), file);
    paths_.erase(file);
    offsets_.erase(file);
    // Like the real call, a failing close still releases the handle.
    const int code = Real().Close(file);
    return fault ? fault->code : code;
}

}  // namespace testing_support
