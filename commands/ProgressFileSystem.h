// A file system layer that follows how much of a command's source has been
// read, for a front end to show: the first file opened for reading is the
// source, its status tells its size, and the bytes read from it are
// counted. Reads may come from several threads at once (the decrypt's
// block readers); the progress may be asked for from another thread while
// the command runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/rtl/ForwardingFileSystem.h"

namespace commands {

class ProgressFileSystem final : public rtl::ForwardingFileSystem {
public:
    explicit ProgressFileSystem(rtl::FileSystem& inner) : ForwardingFileSystem(inner) {}

    // The share of the source read so far, from 0 to 1.
    double DoneFraction() const;

    int OpenForReading(const std::string& path, rtl::FileHandle& file) override;
    int Read(rtl::FileHandle file, void* buffer, std::size_t count, std::size_t& transferred) override;
    int ReadAt(rtl::FileHandle file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& transferred) override;
    int Status(rtl::FileHandle file, rtl::FileStatus& status) override;
    int Close(rtl::FileHandle file) override;

private:
    void CountRead(rtl::FileHandle file, std::size_t transferred);

    // Where the source was, once closed: no handle of the system, so that a
    // file opened later is never taken for it.
    static constexpr rtl::FileHandle kClosedFile = -2;

    // Written by the command's calls, on any of its threads; read by
    // DoneFraction on the front end's.
    std::atomic<rtl::FileHandle> source_ = rtl::kNoFile;
    std::atomic<std::uint64_t> sourceBytes_ = 0;
    std::atomic<std::uint64_t> readBytes_ = 0;
};

}  // namespace commands
