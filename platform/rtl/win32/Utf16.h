// Text is UTF-8 inside the program and UTF-16 at the Windows API, so that
// every name works whatever the system's ANSI code page. Windows names need
// not be valid UTF-16: an unpaired surrogate is allowed in a file name. It
// travels inside the program as the three bytes that UTF-8's scheme gives
// its code point (the form called WTF-8), so that every name converts to
// UTF-8 and back unchanged. This is the one conversion of the program; the
// run-time layer and the component layer both use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rtl::win32 {

// The UTF-16 form of `utf8`; nothing when `utf8` is neither UTF-8 nor the
// form that Utf8FromWide gives an unpaired surrogate. A surrogate pair
// spelled as two such forms is refused too: each name has one spelling.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// The UTF-16 form of `utf8` for showing: as WideFromUtf8, but each byte
// that cannot be read becomes U+FFFD.
std::wstring WideForDisplay(std::string_view utf8);

// The UTF-8 form of `wide`; an unpaired surrogate keeps its code point.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace rtl::win32
