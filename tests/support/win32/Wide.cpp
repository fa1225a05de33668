/*
 * Converts UTF-8 names to wide strings for Windows calls, throwing when a name has no wide form,
 * and turns a path that starts with a slash into a drive path.
 */
#include "tests/support/win32/Wide.h"

#include <stdexcept>

#include "platform/rtl/win32/Utf16.h"

namespace testing_support {

std::wstring Wide(const std::string& utf8) {
    const auto wide = rtl::win32::WideFromUtf8(utf8);
    if (!wide) throw std::invalid_argument("no Windows name: " + utf8);
    return *wide;
}

std::filesystem::path WindowsPathOf(const std::string& path) {
    // A path that starts with "/" gets "Z:" put in front, so "/tmp/a" becomes Z:\tmp\a after
    // make_preferred.
    return std::filesystem::path(Wide(path.starts_with('/') ? "Z:" + path : path)).make_preferred();
}

}  // namespace testing_support
