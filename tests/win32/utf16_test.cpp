// The one conversion between the program's UTF-8 and the UTF-16 of the
// Windows API: every name Windows can have converts and comes back
// unchanged, unpaired surrogates included; nothing else is taken for one.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/win32/Utf16.h"

namespace {

struct RoundTripCase {
    const char* name;
    std::wstring wide;
    std::string utf8;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class Utf16RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Utf16RoundTrip, ConvertsBothWaysUnchanged) {
    EXPECT_EQ(rtl::win32::Utf8FromWide(GetParam().wide), GetParam().utf8);
    EXPECT_EQ(rtl::win32::WideFromUtf8(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(rtl::win32::WideForDisplay(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Utf16RoundTrip,
    ::testing::Values(RoundTripCase{"empty", L"", ""}, RoundTripCase{"ascii", L"C:\\data\\a.txt", "C:\\data\\a.txt"},
                      RoundTripCase{"cyrillic", L"\x0424\x0430\x0439\x043B", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB"},
                      RoundTripCase{"pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      RoundTripCase{"loneHigh", L"a\xD800z", "a\xED\xA0\x80z"},
                      RoundTripCase{"loneLowAtTheEnd", L"a\xDFFF", "a\xED\xBF\xBF"},
                      RoundTripCase{"lowBeforeHigh", L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
                      RoundTripCase{"highThenPair", L"\xD800\xD83D\xDE00", "\xED\xA0\x80\xF0\x9F\x98\x80"},
                      RoundTripCase{"replacementCharacter", L"\xFFFD", "\xEF\xBF\xBD"},
                      RoundTripCase{"zero", std::wstring(L"a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string utf8;
    std::wstring shown;  // as WideForDisplay shows it
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class Utf16Refused : public ::testing::TestWithParam<RefusedCase> {};

// Bytes that spell no code point name no file; shown, each is U+FFFD.
TEST_P(Utf16Refused, IsNoNameAndShowsAsReplacementCharacters) {
    EXPECT_EQ(rtl::win32::WideFromUtf8(GetParam().utf8), std::nullopt);
    EXPECT_EQ(rtl::win32::WideForDisplay(GetParam().utf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf16Refused,
    ::testing::Values(RefusedCase{"strayContinuation", "a\x80z", L"a\xFFFDz"},
                      RefusedCase{"invalidByte", "\xFF\xFE", L"\xFFFD\xFFFD"},
                      RefusedCase{"overlong", "\xC0\xAF", L"\xFFFD\xFFFD"},
                      RefusedCase{"overlongThreeBytes", "\xE0\x80\xAF", L"\xFFFD\xFFFD\xFFFD"},
                      RefusedCase{"pastTheLastCodePoint", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
                      RefusedCase{"cutShort", "a\xE2\x82", L"a\xFFFD\xFFFD"},
                      // A pair has one spelling, in four bytes; two halves in three each would be a second one.
                      RefusedCase{"pairAsTwoHalves", "\xED\xA0\xBD\xED\xB8\x80", L"\xD83D\xFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
