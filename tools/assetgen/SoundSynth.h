#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct SoundEntry;

// Synthesises a sound of the table (fixed seeds: the same samples every run) as
// interleaved floats in -1..1, entry.frames x entry.channels long.
std::vector<float> synthesise(const SoundEntry& entry);

// Writes the samples in the entry's format through libsndfile (16-bit PCM WAV or
// MPEG layer III). False, with a message, on failure.
bool writeSound(const SoundEntry& entry, const std::vector<float>& samples, const std::string& path);

} // namespace assetgen
