/*
 * Decodes a coded file one record at a time. It starts past the first cell, then reads groups of
 * three 4-byte cells, least significant byte first, and keeps 100·a + 10·b + c, cut to 8 bits, as
 * one output byte. It stops with a message when a cell lies past the last whole one, or at the
 * chosen failing write.
 */
#include "tests/support/ReferenceDecoder.h"

#include <cstdint>

namespace testing_support {

DecodeOutcome ReferenceDecode(const Bytes& codedFile, const std::optional<WriteFailure>& writeFailure) {
    const std::uint64_t cells = codedFile.size() / 4;
    DecodeOutcome outcome;
    std::uint64_t position = 1;  // the seek past the count cell
    std::uint64_t groupBase = 0;
    while (position < cells) {
        std::uint32_t digits[3];
        for (std::uint64_t k = 1; k <= 3; ++k) {
            // For the first group, k = 1, 2 and 3 give cells 4, 8 and 12; the next group starts at
            // cell 16.
            position = 4 * (groupBase + k);
            if (position >= cells) {
                outcome.failure = "Read beyond end of file";
                return outcome;
            }
            const std::uint8_t* cell = &codedFile[4 * position];
            digits[k - 1] = cell[0] | cell[1] << 8 | cell[2] << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
            ++position;
        }
        groupBase += 3;
        if (writeFailure && outcome.output.size() == writeFailure->position) {
            outcome.failure = writeFailure->message;
            return outcome;
        }
        outcome.output.push_back(static_cast<std::uint8_t>(100u * digits[0] + 10u * digits[1] + digits[2]));
    }
    return outcome;
}

}  // namespace testing_support
