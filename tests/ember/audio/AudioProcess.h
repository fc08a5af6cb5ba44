#pragma once

#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

namespace audio_testing {

struct ProcessRun {
    int status = -1;    // exit status; -1 when it did not exit by itself in 60 s
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `program` with `arguments`, its standard output and error kept in
// `folder`. OpenAL Soft and ALSA see only `environment` of their variables
// (ALSOFT_..., ALSA_CONFIG_PATH), and no user configuration, whoever runs the
// test.
ProcessRun runAudioProcess(const host::testing::TempFolder& folder, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment);

} // namespace audio_testing
