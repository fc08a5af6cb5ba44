// Writes small sound files for the audio fuzzer's corpus: DIR/<name>.
#include "fuzz/SeedFile.h"
#include "tests/support/SoundFixtures.h"

#include <sndfile.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: audio_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    using host::testing::writeTone;
    // Chained with &&, so a failed tone skips the tones after it; each format joins a libsndfile
    // container flag with an encoding flag.
    bool ok = writeTone(dir + "/mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.02) &&
              writeTone(dir + "/stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8000, 0.02) &&
              writeTone(dir + "/mono.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 8000, 0.1);
    const std::string liar = host::testing::waveBytes(1, 16, 8000, std::string(64, '\x20'), 0x7ffffff0u);
    // writeSeed comes before && ok, so liar.wav is written even after a tone failed, while ok
    // keeps that failure.
    ok = fuzzseed::writeSeed(dir, "liar.wav", liar) && ok;
    return ok ? 0 : 1;
}
