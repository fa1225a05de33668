// A file of fixed-size records (1 or 4 bytes). Position and size count whole
// records, so a trailing part-record is not counted. Every failing operation
// raises EInOutError. Writes are buffered; Flush, Sync and Close store them,
// and a failure never leaves a part-record behind what was stored before it:
// later writes follow the whole records kept. Where the part-record cannot
// be cut off, the failure to cut it is the one raised. A standard stream is never
// truncated: what reached it stays, as what lies before it is not ours.
// Reads at positions of their own (ReadRecordsAt) may run on several threads
// at once. A file is opened through the file system it is given, which
// serves it to its end.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/BackgroundSync.h"
#include "platform/rtl/FileSystem.h"

namespace rtl {

class RecordFile {
public:
    // Opens an existing file for reading only; a folder is refused.
    static RecordFile OpenForReading(FileSystem& files, const std::string& path, unsigned recordSize);

    // Creates `path`, or truncates an existing file, for writing only.
    // Refuses, before truncating anything, when `path` is `source` itself
    // or one of `busy` (files open elsewhere in the program), through a link
    // or not. A new file gets at most the permission bits of `source`; an
    // existing one keeps its own.
    static RecordFile Create(FileSystem& files, const std::string& path, unsigned recordSize,
                             const RecordFile& source, const std::vector<const RecordFile*>& busy = {});

    // The process's standard input, for reading.
    static RecordFile OpenStandardInput(FileSystem& files, unsigned recordSize);

    // The process's standard output, for writing. Refuses, before anything
    // is written, when it is a regular file that is `source` itself or one
    // of `busy`, as Create does; a terminal, a pipe or a device never is.
    static RecordFile OpenStandardOutput(FileSystem& files, unsigned recordSize, const RecordFile& source,
                                         const std::vector<const RecordFile*>& busy = {});

    // A new file for writing and then reading back, in the system's folder
    // for temporary files and only its owner's; it is gone once closed.
    static RecordFile CreateTemporary(FileSystem& files, unsigned recordSize);

    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&&) = delete;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // Releases a file still open without reporting; Close reports.
    ~RecordFile();

    unsigned RecordSize() const { return recordSize_; }
    // A standard stream that is not a regular file (a pipe, a terminal, a
    // device): it has no size and cannot seek, and its data ends where
    // reading it ends.
    bool IsStream() const { return isStandardStream_ && !status_.isRegular; }
    // A file on a disk, with a size, that can be read at any position.
    bool IsRegularFile() const { return status_.isRegular; }
    std::uint64_t Size();
    bool AtEnd();
    // Moves to record `record`; a position past the end is allowed.
    void Seek(std::uint64_t record);
    // Moves the handle of a standard input that is a regular file to the
    // end, where reading it through leaves it, for whatever reads on from
    // the same descriptor; on any other file it does nothing.
    void LeaveStandardInputAtEnd();

    // Reads up to `count` whole records into `buffer` and returns how many
    // were read: fewer at the end of the file, or when the system failed
    // after delivering some. A part-record at the end of a stream is
    // dropped. Such a failure is raised by the next read, size
    // query, seek or close, so that the records before it can be used first.
    std::size_t ReadRecords(void* buffer, std::size_t count);

    struct RecordsRead {
        std::size_t records;  // whole records delivered; a part-record at the end is dropped
        int failure;          // the code that stopped the reading; 0 when it stopped at the end
    };
    // Reads up to `count` whole records from record `record` on into
    // `buffer`, whatever the position, which stays as it was. Several
    // threads may call it at once while nothing else is called on the file.
    // Never raises: a failure comes back with the records read before it.
    RecordsRead ReadRecordsAt(std::uint64_t record, void* buffer, std::size_t count) const;

    // Writes the RecordSize() low-order bytes of `value`, least significant first.
    void WriteRecord(std::uint32_t value);
    // Writes `count` records laid out in `buffer` as they are to be stored.
    void WriteRecords(const void* buffer, std::size_t count);

    bool HasPendingWrites() const { return pendingBytes_ > 0; }
    void Flush();
    // Asks the system to start writing to stable storage, without waiting,
    // what was stored since the last call, so that Sync later waits only
    // for the rest. Pending writes are not stored by it. Once every
    // kSyncAheadBytes stored, it also forces what is stored to stable
    // storage on a thread of its own (FileSystem::SyncAhead), one at a time;
    // a failure of that is raised by Sync. Otherwise it reports nothing,
    // and it does nothing for a file that is not a regular file.
    void StartWriteBack();
    static constexpr std::uint64_t kSyncAheadBytes = std::uint64_t{4} << 20;
    // Stores what is pending and forces it to stable storage, with the
    // folder entry of a file that Create made, once a sync ahead still
    // running is over; once that succeeded, a Sync with nothing stored
    // since has nothing to force. A pipe or a terminal has no
    // storage to force: for them this is Flush.
    void Sync();
    // Drops what was written so far: the file is left empty. Of a standard
    // stream only what is not stored yet is dropped.
    void DiscardContents();
    void Close();
    // Closes the file and takes back what Create did to it, for a command
    // that was cancelled, always through the handle, so that it is the file
    // written, wherever its name leads by now: a file that Create made is
    // removed (FileSystem::CloseAndRemove) from the folder it was made in,
    // so that a link which led there stays, and a file moved onto its name
    // since stays too; an existing file that it emptied is emptied again.
    // Pending writes are dropped; a standard stream keeps what reached it.
    // Raises the first failure once the file is closed.
    void Abandon();
    bool IsOpen() const { return file_ != kNoFile; }

private:
    RecordFile(FileSystem& files, FileHandle file, unsigned recordSize, const FileStatus& status,
               std::string createdPath = {});
    static RecordFile OnStandardStream(FileSystem& files, FileHandle file, unsigned recordSize,
                                       const FileStatus& status);
    // Closes `file` and refuses it, before anything is written to it, when
    // it is `source` or one of `busy`.
    static void RefuseFileInUse(FileSystem& files, FileHandle file, const FileStatus& status,
                                const RecordFile& source, const std::vector<const RecordFile*>& busy);

    void AppendPending(const std::uint8_t* bytes, std::size_t count);
    void StoreBytes(const std::uint8_t* bytes, std::size_t count);
    void PlaceFileOffset();
    [[noreturn]] void FailAfterPartialStore(int code, std::size_t stored);
    void RaiseDeferredReadFailure();

    // Everything below is the thread's that owns the file, but for what
    // ReadRecordsAt reads (files_, file_, recordSize_, status_) and
    // fileOffsetMoved_: the decrypt's reading threads use those while the
    // owner calls nothing on the file but reads them too.
    FileSystem* files_;            // the file system that opened the file
    FileHandle file_;
    unsigned recordSize_;
    FileStatus status_;            // as found when opened; never changed, so other commands may compare it
    bool isStandardStream_ = false;
    std::string createdPath_;      // the folder entry that Create made, else empty
    std::uint64_t position_ = 0;   // bytes, always a whole number of records
    std::uint64_t fileOffset_ = 0; // where the handle's own offset stands
    std::unique_ptr<std::uint8_t[]> pending_;  // written, not yet stored
    std::size_t pendingBytes_ = 0;
    int deferredReadFailure_ = 0;  // a code that ReadRecords has yet to raise
    std::uint64_t writeBackFrom_ = 0;  // where the stored bytes not yet offered to StartWriteBack begin
    BackgroundSync syncAhead_;
    std::uint64_t syncedAheadTo_ = 0;  // what the last sync ahead started covers
    bool synced_ = false;  // nothing stored or cut since the last Sync succeeded
    // Set by ReadRecordsAt on any thread, which may move the handle's
    // offset; taken back by the owner before its next positioned call.
    mutable std::atomic<bool> fileOffsetMoved_ = false;
};

}  // namespace rtl
