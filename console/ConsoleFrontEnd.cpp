#include "console/ConsoleFrontEnd.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/ProgressFileSystem.h"
#include "console/ConsoleOperations.h"
#include "console/ProgressLine.h"

namespace console {
namespace {

constexpr int kSuccess = 0;
constexpr int kAnyFailed = 1;
constexpr int kUsageError = 2;

// Kept in the shape that help2man makes a manual page of.
constexpr std::string_view kHelp =
    "Usage: morvekcodec-cli [OPTION]... COMMAND FILE...\n"
    "Encrypt or decrypt files as the MorvekCoDec window does, or check coded files.\n"
    "\n"
    "Commands:\n"
    "  encrypt    write the coded form of each FILE to FILE_coded\n"
    "  decrypt    write the decoded form of each coded FILE to FILE_decoded\n"
    "  test       check that each FILE is a coded file as encrypt writes it,\n"
    "             writing nothing; print FILE: OK or the first fault and its offset\n"
    "\n"
    "A FILE of - is standard input, and its result goes to standard output.\n"
    "An existing output file is overwritten; a file is never its own output.\n"
    "Coded and decoded data are never written to a terminal. A failure is\n"
    "reported on standard error as the program's name, FILE and the reason.\n"
    "\n"
    "Options:\n"
    "  -c, --stdout   write the results to standard output, one after another,\n"
    "                 instead of to FILE_coded or FILE_decoded; the success\n"
    "                 lines then go to standard error\n"
    "  -q, --quiet    report only the files that fail\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "  --             end the options: every later argument is a FILE\n"
    "\n"
    "Exit status:\n"
    "  0  every FILE succeeded\n"
    "  1  a FILE failed, or the data would have gone to a terminal\n"
    "  2  a usage error: the command line is wrong\n";

constexpr std::string_view kVersion = "morvekcodec-cli " MORVEK_VERSION "\n";
constexpr std::string_view kTryHelp = "Try 'morvekcodec-cli --help'\n";
// The FILE that stands for the standard streams.
constexpr std::string_view kStandardStreams = "-";

enum class Request { Run, Help, Version };

// The console's own command beside the frame's file commands, which
// commands::FileCommandNamed finds: it checks and writes nothing.
constexpr std::string_view kCheckWord = "test";

// A command of the console: the word that names it and the command of the
// frame it runs on each file, none for the check.
struct ConsoleCommand {
    std::string_view word;
    const commands::Command* frameCommand;
};

// What the data that `command` writes is called: its suffix, "coded" or
// "decoded", without the underscore.
std::string DataName(const commands::Command& command) { return command.outputSuffix.substr(1); }

struct Invocation {
    std::optional<std::string> commandWord;
    std::vector<std::string> files;
    bool toStandardOutput = false;
    bool quiet = false;
};

// What is wrong with the command line.
struct UsageProblem {
    std::string text;
};

// Takes one option, "-x" or "--name"; help and version are answered at once.
std::optional<Request> TakeOption(const std::string& option, Invocation& invocation) {
    if (option == "-c" || option == "--stdout") {
        invocation.toStandardOutput = true;
    } else if (option == "-q" || option == "--quiet") {
        invocation.quiet = true;
    } else if (option == "-h" || option == "--help") {
        return Request::Help;
    } else if (option == "--version") {
        return Request::Version;
    } else {
        throw UsageProblem{"unknown option '" + option + "'"};
    }
    return std::nullopt;
}

// Reads the arguments in order: options anywhere before "--", short ones
// also run together ("-cq"); the first other argument is the command.
Request Parse(const std::vector<std::string>& args, Invocation& invocation) {
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (invocation.commandWord)
                invocation.files.push_back(arg);
            else
                invocation.commandWord = arg;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg[1] == '-') {
            if (const auto request = TakeOption(arg, invocation)) return *request;
        } else {
            for (const char letter : arg.substr(1))
                if (const auto request = TakeOption(std::string{'-', letter}, invocation)) return *request;
        }
    }
    return Request::Run;
}

// The command that a complete invocation names.
ConsoleCommand CheckComplete(const Invocation& invocation) {
    if (!invocation.commandWord) throw UsageProblem{"no command given"};
    const std::string& word = *invocation.commandWord;
    const commands::Command* frameCommand = commands::FileCommandNamed(word);
    if (!frameCommand && word != kCheckWord) throw UsageProblem{"unknown command '" + word + "'"};
    if (invocation.files.empty()) throw UsageProblem{"no FILE given"};
    if (!frameCommand && invocation.toStandardOutput)
        throw UsageProblem{"option '--stdout' does not go with " + word + ", which writes nothing"};
    return {word, frameCommand};
}

int Refuse(std::ostream& err, const std::string& problem, int status) {
    err << kProgramName << ": " << problem << '\n' << kTryHelp;
    return status;
}

// Runs the invocation's command on each of its files in turn.
int RunFiles(const Invocation& invocation, const ConsoleCommand& consoleCommand, std::ostream& out,
             std::ostream& err, Terminals terminals, rtl::FileSystem& fileSystem) {
    const auto& files = invocation.files;
    const bool anyFromStandardInput = std::find(files.begin(), files.end(), kStandardStreams) != files.end();
    if (consoleCommand.frameCommand && (invocation.toStandardOutput || anyFromStandardInput) && terminals.output)
        return Refuse(err, DataName(*consoleCommand.frameCommand) + " data not written to a terminal", kAnyFailed);

    ConsoleOperations window(out, err, invocation.quiet);
    for (const std::string& file : files) {
        const auto source = file == kStandardStreams ? commands::SourceEndpoint::StandardInput
                                                     : commands::SourceEndpoint::ChosenFile;
        if (!consoleCommand.frameCommand) {
            window.Offer({file, false, std::nullopt});
            commands::RunCheck(fileSystem, window, source);
            continue;
        }
        const commands::Command& command = *consoleCommand.frameCommand;
        const bool dataOnStandardOutput =
            invocation.toStandardOutput || source == commands::SourceEndpoint::StandardInput;
        ConsoleFile offered{file, dataOnStandardOutput, std::nullopt};
        // Progress is the share of the source read.
        commands::ProgressFileSystem progress(fileSystem);
        if (terminals.error && !dataOnStandardOutput)
            offered.progress = ProgressTarget{std::string(consoleCommand.word),
                                              [&progress] { return progress.DoneFraction(); }, terminals.errorRedraw};
        window.Offer(std::move(offered));
        commands::RunCommand(command, progress, window,
                             {source, dataOnStandardOutput ? commands::OutputEndpoint::StandardOutput
                                                           : commands::OutputEndpoint::SuffixedFile});
    }
    // A success that could not be reported, say to a full disk, is no success.
    return window.AnyFailed() || !out || !err ? kAnyFailed : kSuccess;
}

}  // namespace

int RunFrontEnd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, Terminals terminals,
                rtl::FileSystem& fileSystem) {
    Invocation invocation;
    std::optional<ConsoleCommand> command;
    try {
        switch (Parse(args, invocation)) {
        case Request::Help: out << kHelp; return kSuccess;
        case Request::Version: out << kVersion; return kSuccess;
        case Request::Run: break;
        }
        command = CheckComplete(invocation);
    } catch (const UsageProblem& problem) {
        return Refuse(err, problem.text, kUsageError);
    }
    return RunFiles(invocation, *command, out, err, terminals, fileSystem);
}

}  // namespace console
