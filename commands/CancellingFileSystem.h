// A file system layer that stops a command once its cancellation is
// requested: from then on nothing more is opened, created, read, written,
// positioned, emptied or forced to the disk, and each such call fails, so
// that the command ends at its next call through its usual failure path.
// What still passes: a status (it changes nothing, and lets a create that
// was already under way hand its new file to the frame, which takes it
// back), the folder's sync that ends a final sync already begun, closing,
// and what the frame does to take its output back: removing a file the
// command made, and emptying again a file that the command itself had
// emptied before the request. A file the command had not yet emptied is
// never emptied after it, so an earlier output stays as it was.
#pragma once

#include <set>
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
    int Seek(rtl::FileHandle file, std::uint64_t offset) override;
    int Truncate(rtl::FileHandle file, std::uint64_t length) override;
    int Sync(rtl::FileHandle file) override;
    void StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) override;
    int SyncAhead(rtl::FileHandle file) override;
    int Close(rtl::FileHandle file) override;
    int CloseAndRemove(rtl::FileHandle file) override;

private:
    bool Stopped() const { return cancellation_.Requested(); }

    const Cancellation& cancellation_;
    // The open files that this layer let be emptied. Only the thread that
    // owns a command's files empties and closes them.
    std::set<rtl::FileHandle> emptied_;
};

}  // namespace commands
