// A file system layer that stops a command once its cancellation is
// requested: from then on nothing more is opened, created, read, written or
// forced to the disk, and each such call fails, so that the command ends at
// its next block through its usual failure path. What the frame then does
// to take back its output (emptying, closing, removing) still passes.
#pragma once

#include <string>

#include "commands/Cancellation.h"
#include "platform/rtl/ForwardingFileSystem.h"

namespace commands {

// The code a refused call reports: Windows' "operation aborted".
inline constexpr int kCancelledCode = 995;

class CancellingFileSystem final : public rtl::ForwardingFileSystem {
public:
    CancellingFileSystem(rtl::FileSystem& inner, const Cancellation& cancellation)
        : ForwardingFileSystem(inner), cancellation_(cancellation) {}

    int OpenForReading(const std::string& path, rtl::FileHandle& file) override;
    int OpenForWriting(const std::string& path, unsigned permissions, rtl::FileHandle& file,
                       std::string& newEntry) override;
    int OpenStandardStream(rtl::StandardStream stream, rtl::FileHandle& file) override;
    int CreateTemporaryFile(rtl::FileHandle& file) override;
    int Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) override;
    int Write(rtl::FileHandle file, const void* buffer, std::size_t count, std::size_t& transferred) override;
    int ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& transferred) override;
    int Status(rtl::FileHandle file, rtl::FileStatus& status) override;
    int Sync(rtl::FileHandle file) override;
    void StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) override;
    int SyncAhead(rtl::FileHandle file) override;

private:
    bool Stopped() const { return cancellation_.Requested(); }

    const Cancellation& cancellation_;
};

}  // namespace commands
