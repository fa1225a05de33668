#pragma once

#include "platform/rtl/RecordFile.h"

namespace commands {

// The file is checked byte by byte, so that a part-cell at its end counts.
constexpr unsigned kCheckedRecordSize = 1;

// Checks that `source` (records of kCheckedRecordSize, just opened) is a
// coded file as the encrypt command writes it: 4 + 48 x S bytes, up to 3
// more at the end allowed; a count cell of 12 x S; every noise cell in
// 0..8; and the digit cells of every unit spelling a byte. Raises the first fault in file
// order as "Not a coded file at offset N: ...", and read failures as they
// come. Reads in blocks; memory use does not grow with the file.
void CheckCodedFile(rtl::RecordFile& source);

}  // namespace commands
