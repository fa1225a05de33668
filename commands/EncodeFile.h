#pragma once

#include "platform/rtl/RecordFile.h"

namespace commands {

// Writes the coded form of `source` (1-byte records, just opened) to
// `output` (4-byte records, just created). A failure while reading leaves
// `output` empty; a failure while writing leaves the cells stored before it.
void EncodeFile(rtl::RecordFile& source, rtl::RecordFile& output);

}  // namespace commands
