// A plain decoder that follows the decrypt algorithm record by record, for
// comparing the real, buffered one against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/TestFiles.h"

namespace testing_support {

struct DecodeOutcome {
    Bytes output;
    std::string failure;  // the failure's message; empty on success
};

// A write of the output that fails: the one of byte `position`, with `message`.
struct WriteFailure {
    std::uint64_t position;
    std::string message;
};

DecodeOutcome ReferenceDecode(const Bytes& codedFile, const std::optional<WriteFailure>& writeFailure = {});

}  // namespace testing_support
