// The decrypt of a coded file that is a regular file, on several threads:
// the workers of a DecoderPool read its blocks of whole units at positions
// of their own and decode them, and the calling thread, the ordered writer,
// writes the blocks in order and is the only one to let the window in. The
// output is the same as decoding unit by unit, and so is what it holds
// after a failure.
//
// The failure-order rule: the failure reported is the first in the order
// of the records, whichever thread met it first, and every byte decoded
// before it is written first. The writer enforces it by taking the blocks
// strictly in order and raising a block's failure only after writing the
// units read before it (WriteBlocksAsDecoded in OrderedWriter.cpp); a
// worker's block ends where its reading stopped, with the failure that
// stopped it (DecoderPool::Decode); a write failure raised by the output
// (RecordFile::StoreBytes) comes first as it is met before any later block
// is taken; and the frame stores what the body left pending before the
// failure is shown (Guarded in CommandFrame.cpp).
#pragma once

#include "commands/DecoderPool.h"
#include "commands/DispatchPacer.h"
#include "platform/rtl/RecordFile.h"

namespace commands {

// The threads a decrypt uses: one per core, a few at most.
unsigned DecodeThreadCount();

// Writes to `output` one byte per twelve-cell unit of `source` after its
// count cell, decoded by `threads` threads (one at least; as many as
// `start` can start) in blocks cut as `shape` says (kBlockShape but in
// tests). Fails as the unit-by-unit decoder would, with the failure met
// first in the order of the file, after every byte decoded before it. Lets
// the window handle its events through `pacer` before the first read and
// then at every interval, also while a read is slow to come back and while
// it waits for the threads to end. Raises NoDecoderStarted, having read
// and written nothing, when not one thread can be started.
void WriteDecodedInOrder(rtl::RecordFile& source, rtl::RecordFile& output, DispatchPacer& pacer, unsigned threads,
                         BlockShape shape, const ThreadStart& start = StartSystemThread);

}  // namespace commands
