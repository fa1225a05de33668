// Cancel, for a front end that offers it: a request, made on any thread,
// that the commands it is given to stop. The front end also makes their
// file operations fail once it is requested (so that a command stops at
// its next one); the frame then takes back the output the command wrote
// and shows nothing.
#pragma once

#include <atomic>

namespace commands {

class Cancellation {
public:
    void Request() { requested_ = true; }
    bool Requested() const { return requested_; }

private:
    std::atomic<bool> requested_ = false;  // set by the front end, read by the commands' threads
};

}  // namespace commands
