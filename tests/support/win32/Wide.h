// The UTF-16 form that the Windows API takes of a test's UTF-8 path or
// text, by the program's own conversion.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// Raises std::invalid_argument for a string that no Windows name has.
std::wstring Wide(const std::string& utf8);

// The Windows path of `path`, which may be given the Unix way under Wine,
// whose drive Z: is the Unix root: how a test program is told which
// program to start.
std::filesystem::path WindowsPathOf(const std::string& path);

}  // namespace testing_support
