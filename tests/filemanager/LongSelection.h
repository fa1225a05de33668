// A selection longer than any screen shows in one box, for the file
// manager's tests on both systems: "file 1.txt" to "file 100.txt", given
// in an order of no name (as the programs of a selection may arrive), with
// one of them missing when asked; and the text of the closing box that it
// ends in once encrypted, a line per file in the order of their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace filemanager_tests {

struct LongSelection {
    static constexpr int kFiles = 100;

    LongSelection(const testing_support::TempDir& dir, bool oneMissing) {
        // 37 and 100 have no common factor: every number comes once.
        for (int arrival = 0; arrival < kFiles; ++arrival) {
            const int number = arrival * 37 % kFiles + 1;
            files.push_back(dir.File("file " + std::to_string(number) + ".txt"));
            if (!(oneMissing && number == kMissing))
                testing_support::WriteBytes(files.back(),
                                            testing_support::RandomBytes(8, static_cast<std::uint32_t>(number)));
        }
        for (int number = 1; number <= kFiles; ++number) {
            const std::string file = dir.File("file " + std::to_string(number) + ".txt");
            if (!boxText.empty()) boxText += '\n';
            boxText += oneMissing && number == kMissing ? file + ": Fatal error: File not found"
                                                        : "Файл " + file + " успешно зашифрован :)!";
        }
    }

    std::vector<std::string> files;  // in the order given
    std::string boxText;

private:
    static constexpr int kMissing = 42;
};

}  // namespace filemanager_tests
