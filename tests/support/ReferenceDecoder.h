// A plain decoder that follows the decrypt algorithm record by record, for
// comparing the real, buffered one against.
#pragma once

#include <string>

#include "tests/support/TestFiles.h"

namespace testing_support {

struct DecodeOutcome {
    Bytes output;
    std::string failure;  // the failure's message; empty on success
};

DecodeOutcome ReferenceDecode(const Bytes& codedFile);

}  // namespace testing_support
