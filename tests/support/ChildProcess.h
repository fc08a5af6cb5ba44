#pragma once

#include "tests/support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace host::testing {

struct ChildRun {
    bool ended = false;  // by itself, within the patience given
    int exitStatus = -1; // -1 unless it exited
    int signal = 0;
    std::string output; // standard output
    std::string errors; // standard error, when kept apart
};

// The files a child's standard output and error go to: standard error goes
// with the output when `errors` is empty.
struct ChildFiles {
    ChildFiles(std::string outputFile, std::string errorsFile = "")
        : output(std::move(outputFile)), errors(std::move(errorsFile)) {}
    std::string output;
    std::string errors;
};

// The texts as an argument or environment vector: pointers into them, then a
// null. Valid while the texts are alive and unchanged.
inline std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// This process's environment for a child: without the variables named in
// `removed`, with `set` ("NAME=value") in place of those of the same names.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<std::string>& set,
                              const std::vector<std::string>& removed = {}) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool dropped = false;
            for (const std::string& gone : removed)
                dropped = dropped || name == gone;
            for (const std::string& given : set)
                dropped = dropped || name == given.substr(0, given.find('='));
            if (!dropped) entries_.push_back(text);
        }
        entries_.insert(entries_.end(), set.begin(), set.end());
    }

    // Valid while the environment is alive and unchanged.
    char* const* envp() {
        pointers_ = nullTerminated(entries_);
        return pointers_.data();
    }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Starts arguments[0] (looked up on PATH when it names no folder) with
// `arguments` and the environment `envp`, its standard output and error into
// `files`. -1 when it cannot be started.
inline pid_t startChild(std::vector<std::string> arguments, char* const* envp, const ChildFiles& files) {
    std::vector<char*> argv = nullTerminated(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (files.errors.empty()) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, files.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for the child `pid` to end; killed when it has not after `patience`.
// Its output is not read.
inline ChildRun waitForChild(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    ChildRun run;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.ended = true;
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// Runs a child as startChild() does and waits for it as waitForChild() does,
// then reads its output.
inline ChildRun runChild(std::vector<std::string> arguments, char* const* envp, const ChildFiles& files,
                         std::chrono::milliseconds patience) {
    const pid_t pid = startChild(std::move(arguments), envp, files);
    if (pid < 0) return {};
    ChildRun run = waitForChild(pid, patience);
    run.output = readFixture(files.output);
    if (!files.errors.empty()) run.errors = readFixture(files.errors);
    return run;
}

// Runs a child with its standard output and error kept apart in `folder`.
inline ChildRun runChild(const TempFolder& folder, std::vector<std::string> arguments, char* const* envp,
                         std::chrono::milliseconds patience) {
    return runChild(std::move(arguments), envp, {folder / "stdout.txt", folder / "stderr.txt"}, patience);
}

} // namespace host::testing
