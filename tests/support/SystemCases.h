// The cases that only one system has, added to tables that both systems
// share. Each system's test folder defines them beside its own tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FrameScene.h"
#include "tests/support/TestFiles.h"

namespace testing_support {

// Rows of the command frame's failure table (commandframe_test.cpp).
std::vector<FailureCase> SystemFrameFailures();

// A file name that the commands must keep exactly (hostile_test.cpp).
struct NameCase {
    const char* name;
    std::string fileName;
};

std::vector<NameCase> SystemAwkwardNames();

// A path that a record file cannot open or create (recordfile_test.cpp).
struct OpenFailureCase {
    const char* name;
    std::function<std::string(const TempDir&)> path;
    bool create;  // through Create rather than OpenForReading
    int code;
    const char* message;
};

std::vector<OpenFailureCase> SystemOpenFailures();

// An output in place before a command that is cancelled midway, and what
// must be left of it (progressfilesystem_test.cpp).
struct CancelledOutputCase {
    const char* name;
    std::function<void(const TempDir& dir, const std::string& output)> prepare;
    std::function<void(const TempDir& dir, const std::string& output)> check;
};

std::vector<CancelledOutputCase> SystemCancelledOutputs();

// What stands at the output's name before a command that is cancelled at
// each of its calls in turn (progressfilesystem_test.cpp).
struct OutputPlaceCase {
    const char* name;
    // Puts it in place before the output `output`; the file that the
    // command's output then lands in.
    std::function<std::string(const TempDir& dir, const std::string& output)> prepare;
    std::optional<Bytes> earlier;  // what the file it lands in held before, when it was there
    bool throughALink;             // a link stands at the output's name, and must stay
};

std::vector<OutputPlaceCase> SystemOutputPlaces();

// What another program does to the output's place while a command runs,
// just before Cancel, and what must be left then (progressfilesystem_test.cpp).
// The command's source and output are in the folder "work" of `dir`.
struct MovedOutputCase {
    const char* name;
    std::function<void(const TempDir& dir, const std::string& output)> move;
    std::function<void(const TempDir& dir, const std::string& output)> check;
};

std::vector<MovedOutputCase> SystemMovedOutputs();

}  // namespace testing_support
