/*
 * Prints an open-failure case as its name in test listings and failures.
 */
#include "tests/support/SystemCases.h"

namespace testing_support {

void PrintTo(const OpenFailureCase& openCase, std::ostream* out) { *out << openCase.name; }

}  // namespace testing_support
