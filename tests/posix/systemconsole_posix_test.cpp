#include <gtest/gtest.h>

#include <sstream>

#include "console/ConsoleFrontEnd.h"
#include "platform/rtl/ProgramArguments.h"

namespace {

// A POSIX program can be started without even its own name in argv.
TEST(ConsoleFrontEnd, AnEmptyArgumentVectorIsAUsageError) {
    char* argv[] = {nullptr};
    std::ostringstream out, err;
    EXPECT_EQ(console::RunFrontEnd(rtl::ProgramArguments(0, argv), out, err, {}, rtl::SystemFileSystem()), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "morvekcodec-cli: no command given\nTry 'morvekcodec-cli --help'\n");
}

}  // namespace
