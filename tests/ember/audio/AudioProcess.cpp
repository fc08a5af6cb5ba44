/*
 * Starts a test program as a child process with a rebuilt environment, so the audio libraries see
 * only what the test passes. The caller's variables come first, then HOME and the XDG
 * configuration paths pointed at the temporary folder, then each inherited variable that
 * replaced() does not filter out. The child's result is reduced to a status, its output and its
 * errors.
 */
#include "tests/ember/audio/AudioProcess.h"

#include "tests/support/ChildProcess.h"

#include <chrono>

extern char** environ;

namespace audio_testing {

namespace {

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
        // An entry without '=' is tested whole, because find returns npos and substr then takes
        // the entire string.
        if (!replaced(entry.substr(0, entry.find('=')))) variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const host::testing::ChildRun child =
        host::testing::runChild(folder, std::move(args), envp.data(), std::chrono::seconds(60));
    ProcessRun run;
    // A child that timed out or ended by a signal reports -1 in place of an exit status.
    run.status = child.ended && child.signal == 0 ? child.exitStatus : -1;
    run.output = child.output;
    run.errors = child.errors;
    return run;
}

} // namespace audio_testing
