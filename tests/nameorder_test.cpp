// The order of the file manager's closing box: each pair of names in the
// order a file manager sorts a folder, and never the other way round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "filemanager/NameOrder.h"

using filemanager::ComesFirstByName;

namespace {

struct NamePair {
    const char* first;
    const char* second;
};

// The pair's names with every character but ASCII letters and digits as "_".
std::string Plain(const NamePair& pair) {
    std::string name = std::string(pair.first) + "_before_" + pair.second;
    for (char& c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || !std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

void PrintTo(const NamePair& pair, std::ostream* out) { *out << Plain(pair); }

// A test name from a pair: its number, then its names.
std::string NameOfPair(const ::testing::TestParamInfo<NamePair>& info) {
    return std::to_string(info.index) + "_" + Plain(info.param);
}

class NameOrderTest : public ::testing::TestWithParam<NamePair> {};

TEST_P(NameOrderTest, TheFirstComesFirstAndNeverTheOther) {
    const NamePair& pair = GetParam();
    EXPECT_TRUE(ComesFirstByName(pair.first, pair.second));
    EXPECT_FALSE(ComesFirstByName(pair.second, pair.first));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameOrderTest,
    ::testing::Values(
        // Numbers by their value.
        NamePair{"file 2", "file 10"}, NamePair{"file 9.txt", "file 10.txt"}, NamePair{"file 10", "file 100"},
        NamePair{"file 99", "file 100"}, NamePair{"2 file", "10 file"}, NamePair{"v1.9", "v1.10"},
        NamePair{"file 2 part 9", "file 2 part 10"}, NamePair{"file 007", "file 8"},
        NamePair{"/home/a/file 2", "/home/a/file 10"},
        NamePair{"n 99999999999999999999", "n 100000000000000000000"},
        // A name before the longer names it begins.
        NamePair{"file", "file 1"}, NamePair{"file", "file.txt"},
        // Digits before letters, after spaces and dots.
        NamePair{"file 1", "file a"}, NamePair{"file.txt", "file1.txt"}, NamePair{"file 1", "file.txt"},
        // ASCII letters whatever their case.
        NamePair{"apple", "Banana"}, NamePair{"Apple", "banana"}, NamePair{"FILE 2", "file 10"},
        // Names equal but for case or leading zeros, by their bytes.
        NamePair{"File 2", "file 2"}, NamePair{"file 02", "file 2"},
        // Other characters by code point, after ASCII; other scripts' case
        // is kept.
        NamePair{"zebra", "ärger"}, NamePair{"ärger", "ö"}, NamePair{"Ябоко", "арбуз"},
        NamePair{"отчёт 2", "отчёт 10"}, NamePair{"file 2 \xF0\x9F\x94\x92", "file 10"}),
    NameOfPair);

TEST(NameOrder, SortsASelectionAsAFileManagerShowsIt) {
    std::vector<std::string> names;
    for (int number = 100; number >= 1; --number) names.push_back("file " + std::to_string(number) + ".txt");
    std::sort(names.begin(), names.end(), ComesFirstByName);
    for (std::size_t index = 0; index < names.size(); ++index)
        EXPECT_EQ(names[index], "file " + std::to_string(index + 1) + ".txt");
}

}  // namespace
