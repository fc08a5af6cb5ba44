#pragma once

#include <AL/al.h>

#include <string>

namespace host {
struct PcmAudio;
}

// Sound files to samples for OpenAL: "wav" files (any case) and files without
// an extension are taken as stored linear PCM, everything else is decoded to
// 16 bits. False, with `out` empty and the reason in `error` when one is
// given, for anything that cannot be read.
bool AEReadAudioData(const std::string& path, host::PcmAudio& out, ALenum& format,
                     std::string* error = nullptr);
bool AEReadPcmWave(const std::string& path, host::PcmAudio& out, ALenum& format,
                   std::string* error = nullptr);
bool AEReadConverted(const std::string& path, host::PcmAudio& out, ALenum& format,
                     std::string* error = nullptr);
// The OpenAL format of 1 or 2 channels of 8 or 16 bits; 0 for anything else.
ALenum AEFormatFor(int channels, int bitsPerSample);
