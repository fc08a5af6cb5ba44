#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Interleaved linear PCM: 8-bit samples unsigned, 16-bit signed in native
// byte order.
struct PcmAudio {
    std::vector<uint8_t> bytes;
    int channels = 0;
    int bitsPerSample = 0;
    int sampleRate = 0;
};

// Sound files read whole into memory, through libsndfile. Headers are never
// trusted for an allocation: sizes are bounded by what the file can hold and
// by kMaxPcmBytes, and the size is what was actually read. Every failure
// leaves `out` empty and answers false, with the reason in `error` ("not
// found", "empty"...) when one is given. Any thread.
class AudioFileReader {
public:
    // Decoded effects above this are refused (six minutes of CD stereo).
    static constexpr size_t kMaxPcmBytes = 64u << 20;
    static constexpr int kMaxSampleRate = 768000;

    // Linear PCM stored as it is played: little-endian (or byte-wise),
    // one or two channels, 8-bit unsigned or 16-bit samples.
    static bool readPcmWave(const std::string& path, PcmAudio& out, std::string* error = nullptr);
    static bool readPcmWave(const void* data, size_t size, PcmAudio& out);
    // Anything libsndfile decodes (MP3 included), one or two channels,
    // converted to 16-bit samples at the file's own rate.
    static bool readConverted(const std::string& path, PcmAudio& out, std::string* error = nullptr);
    static bool readConverted(const void* data, size_t size, PcmAudio& out);
};

// A sound file decoded a block at a time, for music. 16-bit interleaved.
// One thread at a time.
class AudioFileStream {
public:
    // Null, with the reason in `error`, when libsndfile cannot read it or it
    // has more than two channels.
    static std::unique_ptr<AudioFileStream> open(const std::string& path, std::string* error = nullptr);
    ~AudioFileStream();
    AudioFileStream(const AudioFileStream&) = delete;
    AudioFileStream& operator=(const AudioFileStream&) = delete;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // The length the header claims, in frames (an estimate for MP3).
    int64_t frames() const { return frames_; }
    // Up to `frames` frames; 0 at the end, -1 on a decoding error.
    long read(int16_t* out, long frames);
    bool seek(int64_t frame);

private:
    AudioFileStream() = default;

    void* file_ = nullptr; // SNDFILE
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
};

} // namespace host
