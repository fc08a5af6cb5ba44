#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host::testing {

// Holds a program's first SDL_GL_SwapWindow until the test lets it go, so
// that the test can act on the window at that point (destroy it before its
// first frame reaches it). The program runs with environment() added: an
// audit module of the dynamic linker (SwapHoldAudit.cpp, through LD_AUDIT)
// stands in for the function when the program looks SDL's up, and the
// folder given here is where the two sides meet: a file the held call makes,
// and a FIFO the test writes to let it go. A hold not let go lets the call
// go after three minutes.
class SwapHold {
public:
    // `folder` is made, and must not exist yet.
    explicit SwapHold(const std::string& folder);
    SwapHold(const SwapHold&) = delete;
    SwapHold& operator=(const SwapHold&) = delete;

    bool ready() const { return ready_; }
    // The environment entries that set the hold up in the program.
    std::vector<std::string> environment() const;
    // Waits until the program `pid` is held in its first swap; false when
    // it ended first, or after three minutes.
    bool waitUntilHeld(pid_t pid) const;
    // Lets the held swap go on.
    void release() const;

private:
    std::string folder_;
    bool ready_ = false;
};

} // namespace host::testing
