// Decrypts a coded file through the command frame, alternately with a window
// whose event dispatch does some work and with one whose dispatch does
// nothing, and prints how long the window waits between dispatches and what
// the dispatching costs the decrypt.
//
//   dispatch_bench CODED_FILE RUNS [WORK_MICROSECONDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <time.h>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/WindowOperations.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Answers the dialog with one path and keeps busy for `work` at every
// dispatch, standing for a repaint. It notes the longest time during which
// it could not have answered: from the dialog, or the end of one dispatch,
// to the start of the next dispatch, or to the result box.
class TimedWindow final : public commands::WindowOperations {
public:
    TimedWindow(std::string path, Clock::duration work) : path_(std::move(path)), work_(work) {}

    std::optional<std::string> ChooseFile(const std::string&) override {
        lastAnswer_ = Clock::now();
        return path_;
    }

    void ShowText(const std::string& text, commands::MessageKind kind) override {
        NoteWait();
        if (kind == commands::MessageKind::Error) failure_ = text;
    }

    void ProcessMessages() override {
        NoteWait();
        ++dispatches_;
        const auto until = lastAnswer_ + work_;
        while (Clock::now() < until) {
        }
        const auto now = Clock::now();
        busy_ += now - lastAnswer_;
        lastAnswer_ = now;
    }

    Clock::duration LongestWait() const { return longestWait_; }
    long Dispatches() const { return dispatches_; }
    Clock::duration Busy() const { return busy_; }
    const std::string& Failure() const { return failure_; }

private:
    void NoteWait() {
        const auto now = Clock::now();
        longestWait_ = std::max(longestWait_, now - lastAnswer_);
        lastAnswer_ = now;
    }

    const std::string path_;
    const Clock::duration work_;
    Clock::time_point lastAnswer_;
    Clock::duration longestWait_{};
    Clock::duration busy_{};  // inside dispatches
    long dispatches_ = 0;
    std::string failure_;
};

double ProcessorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Decrypt {
    double seconds;
    double processorSeconds;
    double busySeconds;
    Clock::duration longestWait;
    long dispatches;
};

Decrypt TimeDecrypt(const std::string& coded, Clock::duration work) {
    TimedWindow window(coded, work);
    const auto start = Clock::now();
    const double processorStart = ProcessorSeconds();
    commands::RunCommand(commands::DecryptCommand(), rtl::SystemFileSystem(), window);
    const double processor = ProcessorSeconds() - processorStart;
    const Seconds elapsed = Clock::now() - start;
    std::filesystem::remove(coded + commands::DecryptCommand().outputSuffix);
    if (!window.Failure().empty()) {
        std::fprintf(stderr, "decrypt failed: %s\n", window.Failure().c_str());
        std::exit(1);
    }
    return {elapsed.count(), processor, Seconds(window.Busy()).count(), window.LongestWait(), window.Dispatches()};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s CODED_FILE RUNS [WORK_MICROSECONDS]\n", argv[0]);
        return 2;
    }
    const std::string coded = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const auto work = std::chrono::microseconds(argc == 4 ? std::atoi(argv[3]) : 500);

    std::vector<double> with, without, intervals, busyShares;
    Clock::duration longestWait{};
    for (int run = 0; run < runs; ++run) {
        const Decrypt dispatching = TimeDecrypt(coded, work);
        with.push_back(dispatching.processorSeconds);
        intervals.push_back(dispatching.seconds * 1000 / static_cast<double>(std::max(1L, dispatching.dispatches)));
        busyShares.push_back(dispatching.busySeconds / dispatching.seconds);
        longestWait = std::max(longestWait, dispatching.longestWait);
        without.push_back(TimeDecrypt(coded, Clock::duration::zero()).processorSeconds);
    }
    const double withSeconds = Median(with);
    const double withoutSeconds = Median(without);
    std::printf("  each dispatch busy for %lld us, standing for a repaint\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(work).count()));
    std::printf("  a dispatch every %.1f ms; longest wait for the window %.1f ms          target <= 50 ms\n",
                Median(intervals), Milliseconds(longestWait));
    std::printf("  processor time of a decrypt with dispatch %.3f s, with a window that does nothing %.3f s: %+.1f %%\n",
                withSeconds, withoutSeconds, 100 * (withSeconds - withoutSeconds) / withoutSeconds);
    std::printf("  time spent dispatching %.1f %% of the decrypt                       target < 3 %%\n",
                100 * Median(busyShares));
    return 0;
}
