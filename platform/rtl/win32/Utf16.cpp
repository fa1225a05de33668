#include "platform/rtl/win32/Utf16.h"

#include <cstdint>

namespace rtl::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point whose UTF-8 form starts at `at`, and moves `at` past it;
// nothing where no such form starts, and `at` moves one byte on. A
// surrogate's code point is read as any other; the caller decides.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& at) {
    const std::size_t lead = at++;
    const auto first = static_cast<unsigned char>(utf8[lead]);
    if (first < 0x80) return first;
    std::size_t length;
    char32_t point;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, point = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, point = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, point = first & 0x07;
    } else {
        return std::nullopt;
    }
    if (utf8.size() - lead < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[lead + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        point = point << 6 | (next & 0x3F);
    }
    // An overlong form, or one past the last code point, spells nothing.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF) return std::nullopt;
    at = lead + length;
    return point;
}

void Append(std::wstring& wide, char32_t point) {
    if (point < 0x10000) {
        wide.push_back(static_cast<wchar_t>(point));
        return;
    }
    point -= 0x10000;
    wide.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
    wide.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
}

// The UTF-16 form of `utf8`; a byte that cannot be read becomes
// `replacement`, or ends the conversion when there is none.
std::optional<std::wstring> Widen(std::string_view utf8, std::optional<char32_t> replacement) {
    std::wstring wide;
    wide.reserve(utf8.size());
    bool afterHighSurrogate = false;
    for (std::size_t at = 0; at < utf8.size();) {
        std::optional<char32_t> point = NextCodePoint(utf8, at);
        // A pair has one spelling, in four bytes: not two halves in three each.
        if (point && afterHighSurrogate && IsLowSurrogate(*point)) point.reset();
        if (!point) {
            if (!replacement) return std::nullopt;
            point = replacement;
        }
        afterHighSurrogate = IsHighSurrogate(*point);
        Append(wide, *point);
    }
    return wide;
}

void AppendUtf8(std::string& utf8, char32_t point) {
    if (point < 0x80) {
        utf8.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | point >> 6));
        utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | point >> 12));
        utf8.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | point >> 18));
        utf8.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view utf8) { return Widen(utf8, std::nullopt); }

std::wstring WideForDisplay(std::string_view utf8) { return *Widen(utf8, kReplacement); }

std::string Utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size(); ++at) {
        char32_t unit = static_cast<std::uint16_t>(wide[at]);
        if (IsHighSurrogate(unit) && at + 1 < wide.size()) {
            const char32_t next = static_cast<std::uint16_t>(wide[at + 1]);
            if (IsLowSurrogate(next)) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++at;
            }
        }
        AppendUtf8(utf8, unit);
    }
    return utf8;
}

}  // namespace rtl::win32
