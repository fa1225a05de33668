#include <gtest/gtest.h>

#include <sstream>

#include "console/ConsoleFrontEnd.h"
#include "console/SystemConsole.h"

namespace {

// A POSIX program can be started without even its own name in argv.
TEST(ConsoleFrontEnd, AnEmptyArgumentVectorIsAUsageError) {
    char* argv[] = {nullptr};
    std::ostringstream out, err;
    EXPECT_EQ(console::RunFrontEnd(console::ProgramArguments(0, argv), out, err, false), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("Usage: morvekcodec-cli encrypt FILE...\n"), std::string::npos) << err.str();
}

}  // namespace
