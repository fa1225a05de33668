// The UTF-16 form that the Windows API takes of a test's UTF-8 path or
// text, by the program's own conversion.
#pragma once

#include <string>

namespace testing_support {

// Raises std::invalid_argument for a string that no Windows name has.
std::wstring Wide(const std::string& utf8);

}  // namespace testing_support
