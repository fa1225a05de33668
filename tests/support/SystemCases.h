// The cases that only one system has, added to tables that both systems
// share. Each system's test folder defines them beside its own tests.
#pragma once

#include <functional>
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

}  // namespace testing_support
