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

}  // namespace testing_support
