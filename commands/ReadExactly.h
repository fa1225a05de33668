#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/RecordFile.h"

namespace commands {

// Reads exactly `count` bytes from `source`, a file of 1-byte records, into
// `bytes`. A source that ends first, as one that shrank since its size was
// taken, raises "Read beyond end of file".
void ReadExactly(rtl::RecordFile& source, std::uint8_t* bytes, std::size_t count);

}  // namespace commands
