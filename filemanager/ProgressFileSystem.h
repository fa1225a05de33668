// A file system that passes every call on to another, follows how much of
// the command's source has been read, and can stop the command: once
// cancelled, every read and write fails, so the command ends at its next
// block through its usual failure path. Reads may come from several threads
// at once (the decrypt's block readers); the progress may be asked for from
// another thread while the command runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/rtl/FileSystem.h"

namespace filemanager {

// The code a cancelled read or write reports: Windows' "operation aborted".
inline constexpr int kCancelledCode = 995;

class ProgressFileSystem final : public rtl::FileSystem {
public:
    explicit ProgressFileSystem(rtl::FileSystem& inner) : inner_(inner) {}

    // The share of the source read so far, from 0 to 1.
    double DoneFraction() const;
    // Makes every later read and write fail with kCancelledCode.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // The output the command has begun: a file it created, or an existing
    // file it emptied. Nothing when it touched no output, as when it refused
    // the source itself or a file that another command has open.
    std::optional<std::string> BegunOutput() const;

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

private:
    void CountRead(rtl::FileHandle file, std::size_t transferred);

    // Where the source or the output was, once closed: no handle of the
    // system, so that a file opened later is never taken for either.
    static constexpr rtl::FileHandle kClosedFile = -2;

    rtl::FileSystem& inner_;
    std::atomic<bool> cancelled_ = false;
    std::atomic<rtl::FileHandle> source_ = rtl::kNoFile;
    std::atomic<std::uint64_t> sourceBytes_ = 0;
    std::atomic<std::uint64_t> readBytes_ = 0;

    mutable std::mutex outputLock_;
    rtl::FileHandle output_ = rtl::kNoFile;
    std::string outputPath_;
    bool outputBegun_ = false;
};

}  // namespace filemanager
