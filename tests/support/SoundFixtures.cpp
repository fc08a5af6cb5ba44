/*
 * Makes and reads sound files for the audio tests. writeTone synthesises a sine wave on every
 * channel and writes it with libsndfile. waveBytes builds a 44-byte PCM WAV header by hand in
 * front of the given data, and the caller chooses the data-size field. readSamples decodes
 * whatever libsndfile opens into interleaved floats.
 */
#include "tests/support/SoundFixtures.h"

#include <sndfile.h>

#include <cmath>

namespace host {
namespace testing {

bool writeTone(const std::string& path, int format, int channels, int rate, double seconds, double frequency,
               double amplitude) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    // The frame count is rounded: 0.5 s at 44100 Hz gives 22050 frames.
    const auto frames = static_cast<sf_count_t>(std::lround(seconds * rate));
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        // One sample value per frame, copied to every channel.
        const float value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = value;
    }
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    // The file is closed even after a short write; the result is true only if both the write and
    // the close succeeded.
    return sf_close(file) == 0 && ok;
}

namespace {

// Writes the value little-endian, as RIFF requires: 0x01020304 becomes the bytes 04 03 02 01.
void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

} // namespace

std::string waveBytes(int channels, int bits, int rate, const std::string& data, uint32_t claimedDataBytes) {
    std::string out = "RIFF";
    // The RIFF size counts the 36 header bytes after this field plus the data actually given, not
    // the claimed size.
    put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    // The byte rate is rate * channels * bits / 8: 44100 Hz stereo 16-bit gives 176400, with a
    // block align of 4.
    put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(out, static_cast<uint16_t>(channels * bits / 8));
    put16(out, static_cast<uint16_t>(bits));
    out += "data";
    // Written exactly as given, so it may differ from data.size().
    put32(out, claimedDataBytes);
    return out + data;
}

std::vector<float> readSamples(const std::string& path, int* channels, int* rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<float> samples;
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    sf_count_t n = 0;
    while ((n = sf_readf_float(file, block.data(), 4096)) > 0)
        samples.insert(samples.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(file);
    // The out-parameters are set only when the file opened; on failure they are left alone and an
    // empty vector is returned.
    if (channels) *channels = info.channels;
    if (rate) *rate = info.samplerate;
    return samples;
}

} // namespace testing
} // namespace host
