#include "platform/rtl/win32/Utf16.h"

#include <windows.h>

namespace rtl::win32 {
namespace {

std::optional<std::wstring> Widen(std::string_view utf8, DWORD flags) {
    if (utf8.empty()) return std::wstring();
    const int length = static_cast<int>(utf8.size());
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, nullptr, 0);
    if (wideLength == 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, wide.data(), wideLength);
    return wide;
}

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view utf8) { return Widen(utf8, MB_ERR_INVALID_CHARS); }

std::wstring WideForDisplay(std::string_view utf8) { return Widen(utf8, 0).value_or(std::wstring()); }

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

}  // namespace rtl::win32
