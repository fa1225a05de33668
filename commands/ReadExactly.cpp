/*
 * Keeps reading until `count` bytes have arrived, since a read may return fewer; only a read of
 * zero is taken as the end.
 */
#include "commands/ReadExactly.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IoErrors.h"

namespace commands {

void ReadExactly(rtl::RecordFile& source, std::uint8_t* bytes, std::size_t count) {
    for (std::size_t got = 0; got < count;) {
        const std::size_t read = source.ReadRecords(bytes + got, count - got);
        if (read == 0) throw rtl::EInOutError(rtl::io::kReadBeyondEndOfFile);
        got += read;
    }
}

}  // namespace commands
