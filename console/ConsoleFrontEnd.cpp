#include "console/ConsoleFrontEnd.h"

#include <string>
#include <string_view>
#include <vector>

#include "commands/CodedFormat.h"
#include "commands/CommandFrame.h"
#include "console/ConsoleWindow.h"
#include "console/ProgressLine.h"

namespace console {
namespace {

constexpr int kSuccess = 0;
constexpr int kAnyFailed = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    "Usage: morvekcodec-cli encrypt FILE...\n"
    "       morvekcodec-cli decrypt FILE...\n"
    "       morvekcodec-cli --help | --version\n"
    "\n"
    "encrypt  writes the coded form of each FILE to FILE_coded\n"
    "decrypt  writes the decoded form of each coded FILE to FILE_decoded\n"
    "An existing output file is overwritten; a file is never its own output.\n"
    "Exit status: 0 when every file succeeded, 1 when any failed, 2 for a usage error.\n";

// How large the output of `command` on `path` will be, for the progress line.
std::uint64_t ExpectedOutputBytes(bool encrypt, const std::string& path) {
    const std::uint64_t bytes = FileBytes(path);
    return encrypt ? commands::coded::kCellBytes + bytes * commands::coded::kUnitBytes
                   : bytes / commands::coded::kUnitBytes;
}

int UsageError(std::ostream& err, const std::string& problem) {
    err << "morvekcodec-cli: " << problem << '\n' << kUsage;
    return kUsageError;
}

}  // namespace

int RunFrontEnd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    if (args.empty()) return UsageError(err, "no command given");
    if (args[0] == "--help") {
        out << kUsage;
        return kSuccess;
    }
    if (args[0] == "--version") {
        out << "morvekcodec-cli " MORVEK_VERSION "\n";
        return kSuccess;
    }
    const bool encrypt = args[0] == "encrypt";
    if (!encrypt && args[0] != "decrypt") return UsageError(err, "unknown command '" + args[0] + "'");

    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!optionsEnded && args[i] == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && args[i].size() > 1 && args[i][0] == '-') {
            return UsageError(err, "unknown option '" + args[i] + "'");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) return UsageError(err, "no FILE given");

    const commands::Command& command = encrypt ? commands::EncryptCommand() : commands::DecryptCommand();
    ConsoleWindow window(out, err, terminal);
    for (const std::string& file : files) {
        window.Offer(file, args[0], file + command.outputSuffix, ExpectedOutputBytes(encrypt, file));
        commands::RunCommand(command, window);
    }
    // A success that could not be reported, say to a full disk, is no success.
    return window.AnyFailed() || !out ? kAnyFailed : kSuccess;
}

}  // namespace console
