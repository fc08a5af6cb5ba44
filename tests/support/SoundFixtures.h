#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {
namespace testing {

// Sounds for tests, made with libsndfile: a sine of `frequency` Hz at
// `amplitude` (0..1) in every channel. `format` is a libsndfile format
// (SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III...).
bool writeTone(const std::string& path, int format, int channels, int rate, double seconds,
               double frequency = 1000.0, double amplitude = 0.5);

// A RIFF WAVE file by hand: PCM header and `data` as the sample bytes, with
// the data chunk claiming `claimedDataBytes`.
std::string waveBytes(int channels, int bits, int rate, const std::string& data, uint32_t claimedDataBytes);

// Every frame of a sound file as floats (interleaved); empty when unreadable.
std::vector<float> readSamples(const std::string& path, int* channels = nullptr, int* rate = nullptr);

} // namespace testing
} // namespace host
