// What Cancel and the progress window cost in the file manager's program,
// in two figures:
// - a long encrypt and a long decrypt run as that program runs them (its
//   file system and cancellation around the command), cancelled once a
//   quarter of the source is read: the time from Cancel to the command's
//   end, beside the half second within which the window must close;
// - twenty small files encrypted through the progress window, one task
//   each, beside the same twenty run one after the other as the console
//   program runs them.
//
//   cancel_bench SCRATCH_FOLDER [SOURCE_MIB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/CancellingFileSystem.h"
#include "commands/CommandFrame.h"
#include "commands/ProgressFileSystem.h"
#include "filemanager/FileManagerOperations.h"
#include "filemanager/TaskThread.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ProgressWindow.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kSmallFiles = 20;

void WriteRandomFile(const std::string& path, std::size_t bytes) {
    std::mt19937 random(7);
    std::string content(bytes, '\0');
    for (char& byte : content) byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << content;
}

// Runs `command` on `source` and fails the benchmark unless it succeeds.
void RunToTheEnd(const commands::Command& command, const std::string& source) {
    filemanager::FileManagerOperations window(source);
    commands::RunCommand(command, rtl::SystemFileSystem(), window);
    if (!window.Result() || window.Result()->kind != commands::MessageKind::Information) {
        std::fprintf(stderr, "cancel_bench: %s failed\n", source.c_str());
        std::exit(1);
    }
}

// Seconds from Cancel, once a quarter of `source` is read, to the end of
// `command`, which must then have taken its output back.
double SecondsFromCancelToEnd(const commands::Command& command, const std::string& source) {
    commands::Cancellation cancellation;
    commands::ProgressFileSystem progress(rtl::SystemFileSystem());
    commands::CancellingFileSystem files(progress, cancellation);
    filemanager::FileManagerOperations window(source);
    std::thread running([&] { commands::RunCommand(command, files, window, {}, &cancellation); });
    while (progress.DoneFraction() < 0.25) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Clock::time_point cancelled = Clock::now();
    cancellation.Request();
    running.join();
    const double seconds = Seconds(Clock::now() - cancelled).count();
    if (window.Result() || std::filesystem::exists(source + command.outputSuffix)) {
        std::fprintf(stderr, "cancel_bench: the cancelled %s was not taken back\n", source.c_str());
        std::exit(1);
    }
    return seconds;
}

template <class Run>
double SecondsFor(Run run) {
    const Clock::time_point start = Clock::now();
    run();
    return Seconds(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cancel_bench SCRATCH_FOLDER [SOURCE_MIB]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t sourceBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 8) << 20;
    vcl::Application.Initialize();

    const std::string plain = folder + "/cancel-source";
    WriteRandomFile(plain, sourceBytes);
    RunToTheEnd(commands::EncryptCommand(), plain);
    const std::string coded = plain + "_coded";
    std::filesystem::rename(coded, folder + "/cancel-coded");
    const double encrypt = SecondsFromCancelToEnd(commands::EncryptCommand(), plain);
    const double decrypt = SecondsFromCancelToEnd(commands::DecryptCommand(), folder + "/cancel-coded");
    std::printf("Cancel to the end of the command, a quarter of the way in (%zu MiB source)\n", sourceBytes >> 20);
    std::printf("  encrypt %7.3f s   / 0.5 s = %5.2f   target <= 1\n", encrypt, encrypt / 0.5);
    std::printf("  decrypt %7.3f s   / 0.5 s = %5.2f   target <= 1\n", decrypt, decrypt / 0.5);

    std::vector<std::string> small;
    for (int file = 0; file < kSmallFiles; ++file) {
        small.push_back(folder + "/small-" + std::to_string(file));
        WriteRandomFile(small.back(), 100);
    }
    const double direct = SecondsFor([&] {
        for (const std::string& file : small) RunToTheEnd(commands::EncryptCommand(), file);
    });
    const double windowed = SecondsFor([&] {
        vcl::TProgressWindow progress;
        for (const std::string& file : small)
            // Nothing to stop: should the window fail, the command runs to its end.
            filemanager::RunOnTaskThread(
                progress, [&] { RunToTheEnd(commands::EncryptCommand(), file); }, [] {});
    });
    std::printf("%d small files encrypted\n", kSmallFiles);
    std::printf("  through the progress window %7.3f s, one after the other %7.3f s: ratio %5.2f\n", windowed,
                direct, windowed / direct);
    vcl::Application.Run();
    return 0;
}
