#include "commands/EncodeFile.h"

#include <algorithm>
#include <vector>

#include "commands/CodedFormat.h"
#include "commands/ReadExactly.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Random.h"

namespace commands {
namespace {

constexpr std::size_t kBytesPerBlock = 1 << 15;

// Reads exactly `count` bytes; on any failure the output is emptied first,
// as nothing of a source that could not be read is worth keeping.
void ReadBlock(rtl::RecordFile& source, rtl::RecordFile& output, std::uint8_t* bytes, std::size_t count) {
    try {
        ReadExactly(source, bytes, count);
    } catch (const rtl::Exception&) {
        try {
            output.DiscardContents();
        } catch (const rtl::Exception&) {
            // The read failure is the one to report.
        }
        throw;
    }
}

}  // namespace

void EncodeFile(rtl::RecordFile& source, rtl::RecordFile& output) {
    // The count cell comes first, so the length is fixed before reading; a
    // source that grows meanwhile is coded as it was at the start.
    const std::uint64_t sourceBytes = source.Size();
    if (sourceBytes > coded::kLargestSource) throw rtl::Exception(coded::kFileTooLarge);
    output.WriteRecord(static_cast<std::uint32_t>(sourceBytes * coded::kCellsPerByte));

    std::vector<std::uint8_t> bytes(kBytesPerBlock);
    std::vector<std::uint8_t> cells(kBytesPerBlock * coded::kUnitBytes);
    for (std::uint64_t remaining = sourceBytes; remaining > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kBytesPerBlock));
        ReadBlock(source, output, bytes.data(), count);
        coded::EncodeBytes(bytes.data(), count, rtl::GlobalRandom(), cells.data());
        output.WriteRecords(cells.data(), count * coded::kCellsPerByte);
        // The disk takes the output as it comes, so that the final sync is short.
        output.StartWriteBack();
        remaining -= count;
    }
}

}  // namespace commands
