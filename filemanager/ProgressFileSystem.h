// A file system that passes every call on to another, follows how much of
// the command's source has been read, and stops the command once its
// cancellation is requested: from then on nothing more is opened, created,
// read, written or forced to the disk, and each such call fails, so that
// the command ends at its next block through its usual failure path. What
// the frame then does to take back its output (emptying, closing, removing)
// still passes. Reads may come from several threads at once (the decrypt's
// block readers); the progress may be asked for from another thread while
// the command runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "commands/Cancellation.h"
#include "platform/rtl/FileSystem.h"

namespace filemanager {

// The code a refused call reports: Windows' "operation aborted".
inline constexpr int kCancelledCode = 995;

class ProgressFileSystem final : public rtl::FileSystem {
public:
    ProgressFileSystem(rtl::FileSystem& inner, const commands::Cancellation& cancellation)
        : inner_(inner), cancellation_(cancellation) {}

    // The share of the source read so far, from 0 to 1.
    double DoneFraction() const;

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
    int Status(rtl::FileHandle file, rtl::FileStatus& status) override;
    int Truncate(rtl::FileHandle file, std::uint64_t length) override;
    int Sync(rtl::FileHandle file) override;
    void StartWriteBack(rtl::FileHandle file, std::uint64_t offset, std::uint64_t length) override;
    int SyncAhead(rtl::FileHandle file) override;
    int SyncFolderEntry(const std::string& path) override;
    int Close(rtl::FileHandle file) override;
    int Remove(const std::string& path) override;

private:
    bool Stopped() const { return cancellation_.Requested(); }
    void CountRead(rtl::FileHandle file, std::size_t transferred);

    // Where the source was, once closed: no handle of the system, so that a
    // file opened later is never taken for it.
    static constexpr rtl::FileHandle kClosedFile = -2;

    rtl::FileSystem& inner_;
    const commands::Cancellation& cancellation_;
    // Set by the command's calls, on any of its threads; read by DoneFraction.
    std::atomic<rtl::FileHandle> source_ = rtl::kNoFile;
    std::atomic<std::uint64_t> sourceBytes_ = 0;
    std::atomic<std::uint64_t> readBytes_ = 0;
};

}  // namespace filemanager
