/*
 * Picks a reader by the file's extension and lets the host reader fill in the PCM samples. It then
 * derives the OpenAL format from the channel count and sample width, and fails when OpenAL has no
 * format for that layout.
 */
#include "ember/audio/ios/AEReadAudioData.h"

#include "host/audio/AudioFileReader.h"

#include <strings.h>

namespace {

// The extension of the last path component, without the dot.
std::string extensionOf(const std::string& path) {
    // A dot counts only after the last slash: "sfx.v2/boom" gives an empty extension, "a/b.WAV"
    // gives "WAV" and "a/b." gives an empty one.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot + 1);
}

bool withFormat(bool read, host::PcmAudio& out, ALenum& format, std::string* error) {
    // The format is 0 after a failed read. The error is written here only when the read succeeded
    // but the layout has no OpenAL format; otherwise the reader's own reason stays.
    format = read ? AEFormatFor(out.channels, out.bitsPerSample) : 0;
    if (read && format == 0 && error) *error = "a sample layout OpenAL does not take";
    return read && format != 0;
}

} // namespace

ALenum AEFormatFor(int channels, int bitsPerSample) {
    if (channels == 1 && bitsPerSample == 8) return AL_FORMAT_MONO8;
    if (channels == 1 && bitsPerSample == 16) return AL_FORMAT_MONO16;
    if (channels == 2 && bitsPerSample == 8) return AL_FORMAT_STEREO8;
    if (channels == 2 && bitsPerSample == 16) return AL_FORMAT_STEREO16;
    return 0;
}

bool AEReadPcmWave(const std::string& path, host::PcmAudio& out, ALenum& format, std::string* error) {
    return withFormat(host::AudioFileReader::readPcmWave(path, out, error), out, format, error);
}

bool AEReadConverted(const std::string& path, host::PcmAudio& out, ALenum& format, std::string* error) {
    return withFormat(host::AudioFileReader::readConverted(path, out, error), out, format, error);
}

bool AEReadAudioData(const std::string& path, host::PcmAudio& out, ALenum& format, std::string* error) {
    const std::string extension = extensionOf(path);
    // The comparison ignores case, and an empty extension also goes the wave way.
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0)
        return AEReadPcmWave(path, out, format, error);
    return AEReadConverted(path, out, format, error);
}
