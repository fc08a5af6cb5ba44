#include "tests/ember/audio/AudioProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace audio_testing {

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool replaced(const std::string& name) {
    return name.rfind("ALSOFT_", 0) == 0 || name == "ALSA_CONFIG_PATH" || name == "HOME" ||
           name == "XDG_CONFIG_HOME" || name == "XDG_CONFIG_DIRS";
}

} // namespace

ProcessRun runAudioProcess(const host::testing::TempFolder& folder, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    std::vector<std::string> variables = environment;
    variables.push_back("HOME=" + folder.path());
    variables.push_back("XDG_CONFIG_HOME=" + folder.path());
    variables.push_back("XDG_CONFIG_DIRS=" + folder.path());
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!replaced(entry.substr(0, entry.find('=')))) variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string out = folder / "stdout.txt";
    const std::string err = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProcessRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = readWhole(out);
    run.errors = readWhole(err);
    return run;
}

} // namespace audio_testing
