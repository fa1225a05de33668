// A long command to cancel, for the file manager's tests on both systems:
// a source of 2 MiB (plain for an encrypt, coded for a decrypt), and a file
// system for the front end that holds the command at a chosen call (by
// default its second read) until Release, so that it is still working when
// Cancel is pressed, however fast the machine is. The calls of every
// command run through it are counted together.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/rtl/FileSystem.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/TestFiles.h"

namespace filemanager_tests {

class HeldCommand {
public:
    HeldCommand(const testing_support::TempDir& dir, bool encrypt,
                testing_support::FileCall heldAt = testing_support::FileCall::Read, int occurrence = 2)
        : source(Source(dir, encrypt)),
          output(source + (encrypt ? "_coded" : "_decoded")),
          before(testing_support::ReadBytes(source)) {
        files_.BeforeCall(heldAt, occurrence, [this] {
            // A minute at most, so that a test that never releases fails instead of hanging.
            for (int waited = 0; !released_ && waited < 60'000; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }

    void Release() { released_ = true; }
    rtl::FileSystem& Files() { return files_; }

    const std::string source;
    const std::string output;
    const testing_support::Bytes before;  // the source's bytes

private:
    static std::string Source(const testing_support::TempDir& dir, bool encrypt) {
        const testing_support::Bytes bytes = testing_support::RandomBytes(2 << 20, 4);
        const std::string path = dir.File("large.bin");
        if (!encrypt) return testing_support::WriteCodedFile(path, bytes);
        testing_support::WriteBytes(path, bytes);
        return path;
    }

    testing_support::FaultyFileSystem files_;
    std::atomic<bool> released_ = false;
};

}  // namespace filemanager_tests
