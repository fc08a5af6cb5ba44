/*
 * Synthesises the table's sounds from sines, filtered noise and plucked notes, then hands them to
 * libsndfile. synthesise picks music or an effect for each channel, fades the ends of sounds that
 * do not loop, scales every channel by one gain so the loudest sample reaches a fixed peak, and
 * interleaves the channels. writeSound then encodes that buffer as WAV or MP3. Every random source
 * has a fixed seed, so the samples are the same on each run.
 */
#include "tools/assetgen/SoundSynth.h"

#include "tools/assetgen/ResourceTable.h"
#include "tools/assetgen/Shapes.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {
namespace {

constexpr double kTau = 2 * M_PI;

// Mono buffer helpers. A looping buffer adds every sample at index modulo its length,
// so a note that runs past the end continues at the start and the loop has no seam.
struct Track {
    std::vector<double> samples;
    int rate;
    bool wraps;

    void add(long index, double value) {
        const long n = static_cast<long>(samples.size());
        // The double modulo wraps negative indices as well: with n = 100, index -3 lands on 97 and
        // 103 on 3. A non-wrapping track drops samples outside the buffer.
        if (wraps) index = ((index % n) + n) % n;
        if (index >= 0 && index < n) samples[static_cast<size_t>(index)] += value;
    }

    // A plucked note: a few harmonics under a fast attack and an exponential decay.
    void pluck(double start, double frequency, double length, double gain, double brightness) {
        // Start and length are in seconds, rounded to samples; at 48000 Hz a start of 0.08 s is
        // sample 3840.
        const long first = std::lround(start * rate), count = std::lround(length * rate);
        for (long i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // A linear rise over 8 ms, then a decay that is down to e^-4, about 1.8 percent, when
            // the note's length runs out.
            const double envelope = std::min(1.0, t / 0.008) * std::exp(-t * 4.0 / length);
            const double value = std::sin(kTau * frequency * t) +
                                 brightness * 0.5 * std::sin(kTau * 2 * frequency * t) +
                                 brightness * 0.25 * std::sin(kTau * 3 * frequency * t);
            add(first + i, gain * envelope * value);
        }
    }
};

// Short fades so an effect starts and ends at rest, without a click of its own.
void fadeEnds(std::vector<double>& samples, int rate, double seconds) {
    // The ramp is capped at half the buffer so the two fades never overlap; 0.004 s at 48000 Hz
    // gives 192 samples at each end.
    const size_t n = std::min(samples.size() / 2, static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i) / static_cast<double>(n);
        samples[i] *= k;
        samples[samples.size() - 1 - i] *= k;
    }
}

// One-pole low-pass filter state.
struct LowPass {
    double state = 0, k;
    // k = 1 - e^(-2π·cutoff/rate); for 600 Hz at 48000 Hz k is about 0.075, and each call moves
    // the state that fraction of the way toward the input.
    LowPass(double cutoff, int rate) : k(1 - std::exp(-kTau * cutoff / rate)) {}
    double operator()(double x) { return state += k * (x - state); }
};

double noise(Random& random) {
    return random.range(-1, 1);
}

// Sixteen seconds in A minor pentatonic: a drone, a slow bell and a plucked melody
// over eight two-second bars, looping without a seam.
std::vector<double> music(const SoundEntry& e, int channel) {
    // The track wraps, so the 3.5-second bell and the late plucks ring on into the start of the
    // loop.
    Track track{std::vector<double>(static_cast<size_t>(e.frames)), e.sampleRate, true};
    const double length = static_cast<double>(e.frames) / e.sampleRate;
    // Whole-hertz drones complete whole cycles in the loop.
    for (size_t i = 0; i < track.samples.size(); ++i) {
        const double t = static_cast<double>(i) / e.sampleRate;
        // The swell runs two full cycles per loop between 0.5 and 1.0, so it matches at the seam.
        const double swell = 0.75 + 0.25 * std::sin(kTau * t / length * 2);
        track.samples[i] =
            0.16 * swell * (std::sin(kTau * 110 * t) + 0.5 * std::sin(kTau * 165 * t + channel));
    }
    static const double scale[] = {220.0, 261.63, 293.66, 329.63, 392.0, 440.0, 523.25, 587.33, 659.26};
    // Each channel starts from the same seed, so both pick the same rests and notes and differ
    // only in pan.
    Random random(1234);
    int step = 4;
    for (int beat = 0; beat < 64; ++beat) {
        // 64 beats spread over the loop; for sixteen seconds a beat is 0.25 s and a bar of eight
        // is 2 s.
        const double start = beat * length / 64;
        if (beat % 8 == 0) track.pluck(start, 110, 3.5, 0.35, 0.2); // bell on every bar
        if (random.range(0, 1) < 0.28) continue;                    // rests
        // A random walk over the nine scale notes: the rounded step lies between -2 and 2 and is
        // clamped to 0..8.
        step = std::clamp(step + static_cast<int>(std::lround(random.range(-2.4, 2.4))), 0, 8);
        // Low notes lean toward channel 0 and high ones toward channel 1: step 0 gives 1.0 and
        // 0.5, step 4 gives 0.75 on both, step 8 gives 0.5 and 1.0.
        const double pan = channel == 0 ? 1.0 - step / 16.0 : 0.5 + step / 16.0;
        track.pluck(start, scale[step], 0.9, 0.32 * pan, 0.6);
    }
    return track.samples;
}

std::vector<double> effect(const SoundEntry& e) {
    const int rate = e.sampleRate;
    std::vector<double> out(static_cast<size_t>(e.frames));
    // The seed comes from the art kind, so each effect has its own noise; every channel gets
    // identical samples.
    Random random(static_cast<uint32_t>(e.art) + 99);
    const size_t n = out.size();
    switch (e.art) {
    case SoundArt::Click: {
        LowPass filter(3000, rate);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            // e^-90t falls to 1 percent after about 51 ms.
            out[i] = std::exp(-t * 90) * (0.6 * std::sin(kTau * 1800 * t) + 0.5 * filter(noise(random)));
        }
        break;
    }
    case SoundArt::Fire: {
        LowPass body(900, rate), hiss(4000, rate);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::min(1.0, t / 0.15) * std::exp(-std::max(0.0, t - 0.15) * 2.5);
            out[i] = envelope * (0.8 * body(noise(random)) * 3 + 0.2 * hiss(noise(random)));
            // Each sample has a 0.0009 chance to start a crackle, a 200-sample noise burst
            // decaying with e^(-k/30), cut short at the buffer's end.
            if (random.range(0, 1) < 0.0009) // crackles
                for (size_t k = 0; k < 200 && i + k < n; ++k)
                    out[i + k] += 0.6 * envelope * std::exp(-k / 30.0) * noise(random);
        }
        break;
    }
    case SoundArt::Pickup: {
        Track track{std::vector<double>(n), rate, false};
        // The second note starts 80 ms later, a fifth higher; the track does not wrap, so tails
        // past the end are dropped.
        track.pluck(0.0, 880, 0.25, 0.6, 0.3);
        track.pluck(0.08, 1318.5, 0.22, 0.6, 0.3);
        out = track.samples;
        break;
    }
    case SoundArt::Put: {
        LowPass filter(600, rate);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The sine's frequency term falls as t grows, giving a thud that drops in pitch.
            out[i] = std::exp(-t * 22) * (std::sin(kTau * (140 - 200 * t) * t) + 0.4 * filter(noise(random)));
        }
        break;
    }
    case SoundArt::StoneDoor: {
        LowPass rumble(120, rate), grit(1500, rate);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Rises over 0.2 s and falls over the last 0.3 s to reach zero at 1.2 s.
            const double envelope = std::min(1.0, t / 0.2) * std::min(1.0, (1.2 - t) / 0.3);
            out[i] = envelope * (4 * rumble(noise(random)) * (0.7 + 0.3 * std::sin(kTau * 7 * t)) +
                                 0.15 * grit(noise(random)));
        }
        break;
    }
    case SoundArt::TextBlip:
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The sign of the sine gives a 1200 Hz square wave at ±0.5.
            out[i] = std::exp(-t * 25) * (std::sin(kTau * 1200 * t) > 0 ? 0.5 : -0.5);
        }
        break;
    case SoundArt::Crash: {
        LowPass filter(2500, rate);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            out[i] = std::exp(-t * 9) * (filter(noise(random)) * 2 + 0.3 * noise(random));
        }
        break;
    }
    // Music is made by music(), so here the buffer stays silent.
    case SoundArt::Music:
        break;
    }
    return out;
}

} // namespace

std::vector<float> synthesise(const SoundEntry& entry) {
    std::vector<std::vector<double>> channels;
    for (int c = 0; c < entry.channels; ++c) {
        std::vector<double> samples = entry.art == SoundArt::Music ? music(entry, c) : effect(entry);
        // Looping sounds are not faded, so their seam stays continuous.
        if (!entry.loops) fadeEnds(samples, entry.sampleRate, 0.004);
        channels.push_back(std::move(samples));
    }
    double largest = 0;
    for (const auto& samples : channels)
        for (double s : samples)
            largest = std::max(largest, std::fabs(s));
    // One gain for all channels keeps their balance; a peak of 2.0 in an effect gives 0.4, and a
    // silent buffer gets 0 rather than a division by zero.
    const double gain = largest > 0 ? (entry.art == SoundArt::Music ? 0.6 : 0.8) / largest : 0;
    std::vector<float> interleaved(static_cast<size_t>(entry.frames) * static_cast<size_t>(entry.channels));
    for (size_t i = 0; i < static_cast<size_t>(entry.frames); ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = static_cast<float>(channels[c][i] * gain);
    return interleaved;
}

bool writeSound(const SoundEntry& entry, const std::vector<float>& samples, const std::string& path) {
    SF_INFO info{};
    info.samplerate = entry.sampleRate;
    info.channels = entry.channels;
    info.format = entry.format == SoundFormat::Mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)
                                                   : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // No PEAK chunk: it carries a time stamp, and the bundle must be byte-identical per run.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Samples beyond ±1 are clipped instead of wrapping when converted to integers.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (entry.format == SoundFormat::Mp3) {
        // Best quality (variable rate): the encoder's default drops the plucks' highs, and
        // sixteen seconds of music stay under 200 KB even so.
        double level = 0.0;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    }
    // The frame count is the number of samples divided by the channel count.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / entry.channels;
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    const int closed = sf_close(file);
    // A failed close counts as a failure even when every frame was written.
    if (written != frames || closed != 0) {
        std::fprintf(stderr, "assetgen: writing %s failed\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace assetgen
