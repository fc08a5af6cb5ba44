// libFuzzer target: sound files as the engine reads them, through libsndfile,
// both as stored PCM (the WAV path) and decoded to 16 bits (MP3 and the rest).
#include "host/audio/AudioFileReader.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool read, const host::PcmAudio& pcm) {
    if (!read) {
        if (!pcm.bytes.empty()) __builtin_trap();
        return;
    }
    const bool shape = pcm.channels >= 1 && pcm.channels <= 2 &&
                       (pcm.bitsPerSample == 8 || pcm.bitsPerSample == 16) && pcm.sampleRate > 0 &&
                       pcm.sampleRate <= host::AudioFileReader::kMaxSampleRate;
    const size_t frameBytes = static_cast<size_t>(pcm.channels * pcm.bitsPerSample / 8);
    if (!shape || pcm.bytes.size() % frameBytes != 0 ||
        pcm.bytes.size() > host::AudioFileReader::kMaxPcmBytes)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::PcmAudio pcm;
    check(host::AudioFileReader::readPcmWave(data, size, pcm), pcm);
    check(host::AudioFileReader::readConverted(data, size, pcm), pcm);
    return 0;
}
