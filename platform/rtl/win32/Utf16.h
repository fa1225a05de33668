// Text is UTF-8 inside the program and UTF-16 at the Windows API, so that
// every name works whatever the system's ANSI code page: a code page cannot
// hold every name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rtl::win32 {

// The UTF-16 form of `utf8`; nothing when `utf8` is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// The UTF-16 form of `utf8` for showing: each invalid byte becomes U+FFFD.
std::wstring WideForDisplay(std::string_view utf8);

// The UTF-8 form of `wide`; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace rtl::win32
