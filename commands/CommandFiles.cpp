#include "commands/CommandFiles.h"

#include <memory>

#include "commands/CodedFormat.h"
#include "platform/rtl/Exceptions.h"

namespace commands {
namespace {

constexpr std::size_t kSpoolBlockBytes = 1 << 20;

// A copy of `stream`, read to its end, in a temporary file positioned at its
// start; nothing past `largestBytes` is copied.
rtl::RecordFile SpooledCopy(rtl::FileSystem& files, rtl::RecordFile& stream, std::uint64_t largestBytes) {
    rtl::RecordFile copy = rtl::RecordFile::CreateTemporary(files, stream.RecordSize());
    const std::size_t blockRecords = kSpoolBlockBytes / stream.RecordSize();
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kSpoolBlockBytes);
    std::uint64_t copiedBytes = 0;
    while (const std::size_t read = stream.ReadRecords(block.get(), blockRecords)) {
        copiedBytes += read * stream.RecordSize();
        if (copiedBytes > largestBytes) throw rtl::Exception(coded::kFileTooLarge);
        copy.WriteRecords(block.get(), read);
    }
    stream.Close();
    copy.Seek(0);
    return copy;
}

}  // namespace

rtl::RecordFile OpenSource(rtl::FileSystem& files, const std::string& path, unsigned recordSize,
                           SourceEndpoint endpoint, bool needsSize, std::uint64_t largestSource) {
    if (endpoint == SourceEndpoint::ChosenFile) return rtl::RecordFile::OpenForReading(files, path, recordSize);
    rtl::RecordFile input = rtl::RecordFile::OpenStandardInput(files, recordSize);
    // A stream's size is known only once it has been read to its end.
    if (!input.IsStream() || !needsSize) return input;
    return SpooledCopy(files, input, largestSource);
}

rtl::RecordFile CreateOutput(rtl::FileSystem& files, const std::string& path, unsigned recordSize,
                             const rtl::RecordFile& source, OutputEndpoint endpoint,
                             const std::vector<const rtl::RecordFile*>& busy) {
    if (endpoint == OutputEndpoint::StandardOutput)
        return rtl::RecordFile::OpenStandardOutput(files, recordSize, source, busy);
    return rtl::RecordFile::Create(files, path, recordSize, source, busy);
}

}  // namespace commands
