#include "tests/support/SwapHold.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace host::testing {

SwapHold::SwapHold(const std::string& folder) : folder_(folder) {
    ready_ = mkdir(folder.c_str(), 0700) == 0 && mkfifo((folder + "/release").c_str(), 0600) == 0;
}

std::vector<std::string> SwapHold::environment() const {
    return {"LD_AUDIT=" SWAP_HOLD_AUDIT, "MORVANE_TEST_SWAP_HOLD=" + folder_};
}

bool SwapHold::waitUntilHeld(pid_t pid) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    const std::string held = folder_ + "/held";
    while (access(held.c_str(), F_OK) != 0) {
        // Looked at, not reaped: the caller waits for the program's status.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == pid)
            return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void SwapHold::release() const {
    // Opened without waiting: with nothing held there is no reader, and
    // nothing to let go.
    const int fd = open((folder_ + "/release").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const char go = 1;
    (void)!write(fd, &go, 1);
    close(fd);
}

} // namespace host::testing
