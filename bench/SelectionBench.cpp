// How soon the file manager's program begins on a selection that Explorer
// starts (once for each file, one start after another): the time from the
// first program's start to the first file's command beginning, seen as its
// output appearing, for one file and for a selection of twenty. Each
// program given is measured the same way, and each after the first also as
// a ratio to it, so that a build can be set beside an earlier one.
//
//   selection_bench SCRATCH_FOLDER PROGRAM [PROGRAM...]
//
// Paths may be given the Unix way under Wine; the files' names are ASCII.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/win32/ExplorerStarts.h"
#include "tests/support/win32/Wide.h"

namespace {

constexpr int kRuns = 5;
constexpr int kSelection = 20;
constexpr DWORD kEndTimeout = 120'000;

// Seconds from the first start of `program` for `count` new files in
// `folder` to the first of their outputs appearing; the programs' boxes
// are closed and the programs awaited before it returns.
double SecondsToFirstOutput(const std::filesystem::path& program, const std::filesystem::path& folder, int count) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int number = 1; number <= count; ++number) {
        const std::filesystem::path file = folder / ("file " + std::to_string(number));
        std::ofstream(file, std::ios::binary) << std::string(100, 'x');
        files.push_back(file.string());
    }
    std::atomic<bool> stop{false};
    std::atomic<ULONGLONG> firstOutput{0};
    std::thread watcher([&] {
        while (!stop && !firstOutput) {
            for (const std::string& file : files)
                if (std::filesystem::exists(file + "_coded")) firstOutput = GetTickCount64();
            Sleep(1);
        }
    });
    const ULONGLONG started = GetTickCount64();
    const testing_support::Programs programs = testing_support::StartSelection(program, "encrypt", files);
    const bool ended = testing_support::CloseBoxesUntilEnded(programs, kEndTimeout);
    stop = true;
    watcher.join();
    if (!ended || !firstOutput) {
        std::fprintf(stderr, "selection_bench: %s did not code the selection\n", program.string().c_str());
        std::exit(1);
    }
    return static_cast<double>(firstOutput - started) / 1000;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: selection_bench SCRATCH_FOLDER PROGRAM [PROGRAM...]\n");
        return 2;
    }
    const std::filesystem::path folder = testing_support::WindowsPathOf(argv[1]) / "selection";
    std::printf("from the first program's start to the first file's command beginning, median of %d runs\n", kRuns);
    std::optional<double> firstOne, firstSelection;
    for (int index = 2; index < argc; ++index) {
        const std::filesystem::path program = testing_support::WindowsPathOf(argv[index]);
        std::vector<double> one, selection;
        for (int run = 0; run < kRuns; ++run) {
            one.push_back(SecondsToFirstOutput(program, folder, 1));
            selection.push_back(SecondsToFirstOutput(program, folder, kSelection));
        }
        const double oneFile = Median(one), twenty = Median(selection);
        std::printf("  %s\n    one file %6.3f s   a selection of %d %6.3f s", program.string().c_str(), oneFile,
                    kSelection, twenty);
        if (firstOne) {
            std::printf("   ratios to the first: %.2f and %.2f", oneFile / *firstOne, twenty / *firstSelection);
        } else {
            firstOne = oneFile;
            firstSelection = twenty;
        }
        std::printf("\n");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
