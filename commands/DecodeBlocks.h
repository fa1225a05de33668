// The decrypt of a coded file that is a regular file, on several threads:
// they read its blocks of whole units at positions of their own and decode
// them, and the calling thread writes the blocks in order and is the only
// one to let the window in. The output is the same as decoding unit by unit,
// and so is what it holds after a failure.
#pragma once

#include "commands/BlockDecoders.h"
#include "commands/WindowOperations.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

// The threads a decrypt uses: one per core, a few at most.
unsigned DecodeThreadCount();

// Writes to `output` one byte per twelve-cell unit of `source` after its
// count cell, decoded by `threads` threads (one at least) in blocks cut as
// `shape` says (kBlockShape but in tests). Fails as the
// unit-by-unit decoder would, with the failure met first in the order of
// the file, after every byte decoded before it. Lets `window` handle its events
// before the first read and then at short intervals, also while a read is
// slow to come back.
void DecodeBlocks(rtl::RecordFile& source, rtl::RecordFile& output, WindowOperations& window, unsigned threads,
                  BlockShape shape);

}  // namespace commands
