// Record files where only Windows can take them: names that no Windows file
// can have.
#include "tests/support/SystemCases.h"

namespace testing_support {

std::vector<OpenFailureCase> SystemOpenFailures() {
    const auto notUtf8 = [](const TempDir& dir) { return dir.File("bad\xff\xfe name"); };
    return {
        {"nameNotUtf8", notUtf8, false, 123, "I/O error 123"},
        {"createNameNotUtf8", notUtf8, true, 123, "I/O error 123"},
    };
}

}  // namespace testing_support
