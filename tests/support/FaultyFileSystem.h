// A file system for tests that passes every call on to the real one, keeps a
// record of each, and makes chosen calls fail, come up short, or run an
// action first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/FileSystem.h"

namespace testing_support {

enum class FileCall { Open, Read, Write, Seek, Status, PathStatus, Truncate, Close };

std::string CallName(FileCall call);

struct CallRecord {
    FileCall call;
    int occurrence;        // 1 for the first call of its kind
    std::string path;      // the file the call concerns
    std::uint64_t offset;  // the descriptor's offset before the call; 0 without one
};

// Short and Nothing are for reads and writes only.
enum class FaultKind {
    Fail,     // the call does nothing and reports `error`
    Short,    // a read or write moves fewer bytes than asked, but at least one
    Nothing,  // a read or write moves no bytes and reports success
};

struct Fault {
    FileCall call;
    int occurrence;  // which call of that kind, from 1
    FaultKind kind = FaultKind::Fail;
    int error = 0;
};

class FaultyFileSystem final : public rtl::FileSystem {
public:
    explicit FaultyFileSystem(std::vector<Fault> faults = {}) : faults_(std::move(faults)) {}

    // Runs `action` just before the chosen call is passed on.
    void BeforeCall(FileCall call, int occurrence, std::function<void()> action);

    int Open(const std::string& path, rtl::OpenMode mode, unsigned permissions, int& descriptor) override;
    int Read(int descriptor, void* buffer, std::size_t count, std::size_t& transferred) override;
    int Write(int descriptor, const void* buffer, std::size_t count, std::size_t& transferred) override;
    int Seek(int descriptor, std::uint64_t offset) override;
    int Status(int descriptor, rtl::FileStatus& status) override;
    int PathStatus(const std::string& path, rtl::FileStatus& status) override;
    int Truncate(int descriptor, std::uint64_t length) override;
    int Close(int descriptor) override;

    // Every call so far, in order.
    const std::vector<CallRecord>& Calls() const { return calls_; }
    // The calls that a fault struck, in order.
    const std::vector<CallRecord>& Struck() const { return struck_; }
    // Descriptors opened through this object and not yet closed.
    std::size_t OpenDescriptors() const { return paths_.size(); }

private:
    // Records the call; the fault that strikes it, if any.
    const Fault* Enter(FileCall call, const std::string& path, int descriptor);
    std::string PathOf(int descriptor) const;

    std::vector<Fault> faults_;
    std::map<std::pair<FileCall, int>, std::function<void()>> actions_;
    std::map<FileCall, int> counts_;
    std::map<int, std::string> paths_;
    std::vector<CallRecord> calls_;
    std::vector<CallRecord> struck_;
};

}  // namespace testing_support
