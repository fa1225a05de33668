#pragma once

#include "commands/WindowOperations.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

// Writes one byte to `output` (1-byte records, just created) for every
// twelve-cell unit of `source` (4-byte records, just opened) after its count
// cell. An unfinished last unit fails with "Read beyond end of file" after
// every complete byte has been written. A regular file is read and decoded
// by several threads at once (WriteDecodedInOrder); a stream
// (RecordFile::IsStream) is read as it comes, to its end. Leaves the output synced to stable
// storage. Lets `window` handle its events before the first read and then
// at short intervals, also while it waits for its threads or for the sync,
// always on the calling thread.
void DecodeFile(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window);

}  // namespace commands
