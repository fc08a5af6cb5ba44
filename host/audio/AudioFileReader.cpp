/*
 * Turns sound files into PcmAudio through libsndfile, reading from a path or from a block of
 * memory. readPcmWave keeps the stored bytes of 8-bit or 16-bit little-endian linear PCM as they
 * are. readConverted decodes any format libsndfile reads into 16-bit samples. Both stop at
 * kMaxPcmBytes and leave the output empty on any failure. Memory input goes through libsndfile's
 * virtual I/O callbacks over a MemorySource held inside OpenFile. AudioFileStream instead keeps an
 * SNDFILE open and reads 16-bit frames on demand.
 */
#include "host/audio/AudioFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace host {

namespace {

// libsndfile over a block of memory.
struct MemorySource {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t memoryLength(void* user) {
    return static_cast<MemorySource*>(user)->size;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // SEEK_SET, or any other whence, counts from 0.
    sf_count_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
    const sf_count_t target = base + offset;
    // Seeking exactly to the end is allowed (size 100, offset 100 from SEEK_SET gives 100). Before
    // the start or past the end returns -1 and leaves the position unchanged.
    if (target < 0 || target > source->size) return -1;
    source->position = target;
    return target;
}

sf_count_t memoryRead(void* buffer, sf_count_t count, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // Clamped to the bytes left, so a read at the end returns 0.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, source->size - source->position));
    if (n > 0) std::memcpy(buffer, source->data + source->position, static_cast<size_t>(n));
    source->position += n;
    return n;
}

// Input is read-only; writes report that nothing was written.
sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemorySource*>(user)->position;
}

// An open file with its size in bytes; closed when it goes.
struct OpenFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    sf_count_t byteSize = 0;
    // Kept next to the file so the callbacks' user pointer stays valid. The destructor body closes
    // the file before this member is destroyed.
    MemorySource memory{};

    ~OpenFile() {
        if (file) sf_close(file);
    }
};

void say(std::string* error, const std::string& reason) {
    if (error) *error = reason;
}

// libsndfile's code for "does not exist or is not a regular file". Its MPEG
// reader answers so for a file it cannot make out, and only files that exist
// and are regular reach sf_open here: for them it means an unknown format.
constexpr int kLibsndfileBadFile = 7;

// What libsndfile said about the file it could not open.
std::string notReadable() {
    // Code 7 is reported as an unrecognised format, since only existing regular files get here.
    const char* words = sf_error(nullptr) == kLibsndfileBadFile ? sf_error_number(SF_ERR_UNRECOGNISED_FORMAT)
                                                                : sf_strerror(nullptr);
    return std::string("not a sound file libsndfile reads (") + words + ")";
}

// A regular file with something in it; the reason when not.
bool plainFile(const std::string& path, sf_count_t& size, std::string* error) {
    struct stat status {};
    // An empty path is reported as not found without calling stat.
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        say(error, "not found");
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        say(error, "not a regular file");
        return false;
    }
    // Empty files are turned away before libsndfile sees them.
    if (status.st_size == 0) {
        say(error, "empty");
        return false;
    }
    size = status.st_size;
    return true;
}

bool openPath(const std::string& path, OpenFile& open, std::string* error) {
    if (!plainFile(path, open.byteSize, error)) return false;
    open.file = sf_open(path.c_str(), SFM_READ, &open.info);
    if (open.file == nullptr) say(error, notReadable());
    return open.file != nullptr;
}

bool openMemory(const void* data, size_t size, OpenFile& open) {
    // A null pointer is accepted only with size 0.
    if (data == nullptr && size > 0) return false;
    open.memory = {static_cast<const uint8_t*>(data), static_cast<sf_count_t>(size), 0};
    open.byteSize = static_cast<sf_count_t>(size);
    // Shared by every call; all per-read state lives in the MemorySource passed as user data.
    static SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    open.file = sf_open_virtual(&io, SFM_READ, &open.info, &open.memory);
    return open.file != nullptr;
}

bool plausibleShape(const SF_INFO& info, std::string* error) {
    if (info.channels < 1 || info.channels > 2) {
        say(error, std::to_string(info.channels) + " channels (one or two are played)");
        return false;
    }
    if (info.samplerate <= 0 || info.samplerate > AudioFileReader::kMaxSampleRate || info.frames < 0) {
        say(error, "an impossible sample rate or length in its header");
        return false;
    }
    return true;
}

bool readRaw(OpenFile& open, PcmAudio& out, std::string* error) {
    if (!plausibleShape(open.info, error)) return false;
    const int subtype = open.info.format & SF_FORMAT_SUBMASK;
    int bits = 0;
    if (subtype == SF_FORMAT_PCM_U8)
        bits = 8;
    else if (subtype == SF_FORMAT_PCM_16)
        bits = 16;
    if (bits == 0) {
        say(error, "not 8-bit or 16-bit linear PCM");
        return false;
    }
    // The raw bytes are handed on unchanged, so samples that would need byte swapping are refused.
    if (sf_command(open.file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE) {
        say(error, "big-endian samples");
        return false;
    }

    // For example, 16-bit stereo gives 4 bytes per frame.
    const sf_count_t frameBytes = open.info.channels * (bits / 8);
    // The header's count, bounded by what the file can hold and the cap.
    const sf_count_t limitFrames =
        std::min<sf_count_t>(open.byteSize, static_cast<sf_count_t>(AudioFileReader::kMaxPcmBytes)) /
        frameBytes;
    // byteSize includes the header, so the bound is loose. A 1000-byte stereo 16-bit file allows
    // at most 250 frames, and a header claiming 300 fails.
    if (open.info.frames > limitFrames) {
        // The cap message wins when the claimed length alone exceeds kMaxPcmBytes.
        say(error, open.info.frames * frameBytes > static_cast<sf_count_t>(AudioFileReader::kMaxPcmBytes)
                       ? "too long to hold in memory"
                       : "its header claims more samples than the file holds");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(open.info.frames * frameBytes));
    // A zero-frame file skips the read and gives empty audio.
    const sf_count_t read = bytes.empty() ? 0 : sf_read_raw(open.file, bytes.data(), bytes.size());
    if (read < 0) {
        say(error, std::string("unreadable samples (") + sf_strerror(open.file) + ")");
        return false;
    }
    // A short read keeps only whole frames: 1002 bytes at 4 bytes a frame become 1000.
    bytes.resize(static_cast<size_t>(read / frameBytes * frameBytes));
    out.bytes = std::move(bytes);
    out.channels = open.info.channels;
    out.bitsPerSample = bits;
    out.sampleRate = open.info.samplerate;
    return true;
}

bool readDecoded(OpenFile& open, PcmAudio& out, std::string* error) {
    if (!plausibleShape(open.info, error)) return false;
    const size_t frameBytes = static_cast<size_t>(open.info.channels) * sizeof(int16_t);
    std::vector<uint8_t> bytes;
    // Lengths in compressed headers are estimates: read to the end, a block
    // at a time, and never past the cap.
    std::vector<int16_t> block(4096 * static_cast<size_t>(open.info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(open.file, block.data(), 4096);
        if (frames <= 0) break;
        const size_t n = static_cast<size_t>(frames) * frameBytes;
        // Checked before appending, so the buffer never grows past the cap.
        if (bytes.size() + n > AudioFileReader::kMaxPcmBytes) {
            say(error, "too long to hold in memory");
            return false;
        }
        const uint8_t* from = reinterpret_cast<const uint8_t*>(block.data());
        bytes.insert(bytes.end(), from, from + n);
    }
    // The loop also stops on a negative count; sf_error separates a clean end from a failure.
    if (sf_error(open.file) != SF_ERR_NO_ERROR) {
        say(error, std::string("decoding failed (") + sf_strerror(open.file) + ")");
        return false;
    }
    out.bytes = std::move(bytes);
    out.channels = open.info.channels;
    // Always 16 bits, whatever the source format was.
    out.bitsPerSample = 16;
    out.sampleRate = open.info.samplerate;
    return true;
}

template <class Read> bool finish(bool opened, OpenFile& open, PcmAudio& out, std::string* error, Read read) {
    // Cleared first, so a failed open leaves an empty PcmAudio. A failed read clears again to drop
    // anything partly filled.
    out = PcmAudio();
    if (!opened) return false;
    if (read(open, out, error)) return true;
    out = PcmAudio();
    return false;
}

} // namespace

bool AudioFileReader::readPcmWave(const std::string& path, PcmAudio& out, std::string* error) {
    OpenFile open;
    return finish(openPath(path, open, error), open, out, error, readRaw);
}

bool AudioFileReader::readPcmWave(const void* data, size_t size, PcmAudio& out) {
    OpenFile open;
    // The memory overloads give no reason for a failure.
    return finish(openMemory(data, size, open), open, out, nullptr, readRaw);
}

bool AudioFileReader::readConverted(const std::string& path, PcmAudio& out, std::string* error) {
    OpenFile open;
    return finish(openPath(path, open, error), open, out, error, readDecoded);
}

bool AudioFileReader::readConverted(const void* data, size_t size, PcmAudio& out) {
    OpenFile open;
    return finish(openMemory(data, size, open), open, out, nullptr, readDecoded);
}

std::unique_ptr<AudioFileStream> AudioFileStream::open(const std::string& path, std::string* error) {
    sf_count_t size = 0;
    if (!plainFile(path, size, error)) return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        say(error, notReadable());
        return nullptr;
    }
    // The stream does not own the file yet, so it is closed here.
    if (!plausibleShape(info, error)) {
        sf_close(file);
        return nullptr;
    }
    std::unique_ptr<AudioFileStream> stream(new AudioFileStream());
    stream->file_ = file;
    stream->channels_ = info.channels;
    stream->sampleRate_ = info.samplerate;
    // The header's count, which for compressed formats may only be an estimate.
    stream->frames_ = info.frames;
    return stream;
}

AudioFileStream::~AudioFileStream() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

long AudioFileStream::read(int16_t* out, long frames) {
    if (frames <= 0) return 0;
    SNDFILE* file = static_cast<SNDFILE*>(file_);
    const sf_count_t n = sf_readf_short(file, out, frames);
    // 0 means the end was reached cleanly; -1 means libsndfile reported an error.
    if (n <= 0) return sf_error(file) != SF_ERR_NO_ERROR ? -1 : 0;
    return static_cast<long>(n);
}

bool AudioFileStream::seek(int64_t frame) {
    // The frame is absolute from the start; a negative result from libsndfile gives false.
    return sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET) >= 0;
}

} // namespace host
