/*
 * Tests the two ways AudioFileReader turns a sound file into PcmAudio. readPcmWave takes stored
 * PCM as it is, and readConverted goes through libsndfile and delivers 16-bit samples. In the
 * cases here, readPcmWave accepts 8- and 16-bit little-endian WAV of one or two channels and
 * refuses 24-bit, float, three channels, big-endian RIFX and AIFF. Fixtures are written into a
 * TempFolder with writeTone, writeFixture or waveBytes, then read back and checked for channels,
 * bit depth, rate and byte length. A refused read must leave the output bytes empty, and
 * readConverted's optional reason string must say what went wrong.
 */
#include "host/audio/AudioFileReader.h"

#include "tests/support/SoundFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

using host::AudioFileReader;
using host::PcmAudio;
using host::testing::TempFolder;
using host::testing::waveBytes;
using host::testing::writeFixture;
using host::testing::writeTone;

// One row of the parameterised table: the libsndfile format flags the tone is written with, its
// channel count, which reader to call, whether that reader must accept it, and the bits per sample
// the result must have.
struct ReadCase {
    const char* name;
    int format;
    int channels;
    bool raw; // read as stored PCM, else converted
    // Whether the chosen reader must return true; when false, only the emptiness of the output is
    // checked.
    bool accepted;
    // Expected bits per sample of the result; 0 in refused rows, where it is never compared.
    int bits;
};

class AudioFileReaderTest : public ::testing::TestWithParam<ReadCase> {};

// 0.1 s at 8000 Hz: 800 frames.
TEST_P(AudioFileReaderTest, ReadsWhatItAcceptsAtTheRightSize) {
    const ReadCase& c = GetParam();
    TempFolder folder;
    // Every format gets the same ".snd" name, so the reader has to judge the file by its contents
    // and not by its extension.
    const std::string path = folder / (std::string(c.name) + ".snd");
    ASSERT_TRUE(writeTone(path, c.format, c.channels, 8000, 0.1));
    PcmAudio pcm;
    const bool read =
        c.raw ? AudioFileReader::readPcmWave(path, pcm) : AudioFileReader::readConverted(path, pcm);
    ASSERT_EQ(read, c.accepted);
    if (!c.accepted) {
        // A refused read must not leave partly decoded samples behind.
        EXPECT_TRUE(pcm.bytes.empty());
        return;
    }
    EXPECT_EQ(pcm.channels, c.channels);
    EXPECT_EQ(pcm.bitsPerSample, c.bits);
    EXPECT_EQ(pcm.sampleRate, 8000);
    // Bytes per frame of the result, not of the file: wav8stereo gives 2*8/8 = 2, so 800 frames
    // make 1600 bytes, and wav24converted gives 2*16/8 = 4, so 3200 bytes.
    const size_t frameBytes = static_cast<size_t>(c.channels * c.bits / 8);
    if ((c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // Decoders add a little lead-in and padding.
        EXPECT_GE(pcm.bytes.size(), 800 * frameBytes);
        // Allows up to four extra MPEG Layer III frames of 1152 samples: for mono 16-bit this is
        // 1600 to 1600 + 9216 = 10816 bytes.
        EXPECT_LE(pcm.bytes.size(), 800 * frameBytes + 4 * 1152 * frameBytes);
    } else {
        EXPECT_EQ(pcm.bytes.size(), 800 * frameBytes);
    }
}

// The name generator reports each case under its own name, such as wav16mono, so the names must
// stay valid test identifiers.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFileReaderTest,
    ::testing::Values(ReadCase{"wav8stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, true, true, 8},
                      ReadCase{"wav16mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, true, 16},
                      ReadCase{"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, true, false, 0},
                      ReadCase{"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, true, false, 0},
                      ReadCase{"wav3channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, true, false, 0},
                      ReadCase{"rifx16", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, true, false, 0},
                      ReadCase{"aiff16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, true, false, 0},
                      ReadCase{"mp3mono", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, false, true, 16},
                      ReadCase{"wav24converted", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, false, true, 16},
                      ReadCase{"flac3channels", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, false, false, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// Silence in unsigned 8-bit WAV is the midpoint 0x80 in every byte; a reader that turned the
// samples signed would give 0x00 instead.
TEST(AudioFileReader, EightBitSamplesStayUnsigned) {
    TempFolder folder;
    const std::string path = folder / "silence.wav";
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 0.01, 1000, 0.0));
    PcmAudio pcm;
    ASSERT_TRUE(AudioFileReader::readPcmWave(path, pcm));
    for (uint8_t sample : pcm.bytes)
        ASSERT_EQ(sample, 0x80);
}

// A data chunk that claims far more than the file holds gets the bytes that
// are there, never an allocation of the claimed size.
TEST(AudioFileReader, HeaderClaimingMoreThanTheFileReadsWhatIsThere) {
    TempFolder folder;
    const std::string path = folder / "liar.wav";
    // The last waveBytes argument is the size the data chunk claims, just under 2^31, while only
    // 200 bytes of samples follow.
    ASSERT_TRUE(writeFixture(path, waveBytes(1, 16, 8000, std::string(200, '\x10'), 0x7ffffff0u)));
    PcmAudio pcm;
    // Both outcomes pass: a read that stops at the real end of the file, or a refusal with nothing
    // kept. Only output longer than the file, or leftovers after a refusal, fail.
    if (AudioFileReader::readPcmWave(path, pcm))
        EXPECT_LE(pcm.bytes.size(), 200u);
    else
        EXPECT_TRUE(pcm.bytes.empty());
}

// Each refusal says what is wrong: a file that is there is never called
// missing, whichever of libsndfile's readers gave up on it.
TEST(AudioFileReader, RefusesWhatLibsndfileCannotReadAndSaysWhy) {
    TempFolder folder;
    // Prefix of every libsndfile refusal; the open parenthesis is followed by the library's own
    // message, and unrecognised pins that message to libsndfile's "Format not recognised".
    const char* const notSound = "not a sound file libsndfile reads (";
    const char* const unrecognised = "not a sound file libsndfile reads (Format not recognised";
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // readConverted's
    };
    const Case cases[] = {
        {"empty.wav", "", "empty"},
        {"text.wav", "not a sound file at all", unrecognised},
        {"text.mp3", "no sound, only a text", unrecognised},
        {"cut.wav", waveBytes(2, 16, 44100, "", 1000).substr(0, 20), notSound},
        {"zero-rate.wav", waveBytes(1, 16, 0, std::string(64, '\0'), 64), notSound},
        {"garbage.mp3", std::string(4000, '\x5a'), unrecognised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        ASSERT_TRUE(writeFixture(path, c.bytes));
        PcmAudio pcm;
        // readPcmWave may return true here only if it also produced no bytes; the same pcm is then
        // reused for readConverted.
        EXPECT_FALSE(AudioFileReader::readPcmWave(path, pcm) && !pcm.bytes.empty());
        std::string reason;
        EXPECT_FALSE(AudioFileReader::readConverted(path, pcm, &reason));
        // The full reason is streamed into the failure message, so a mismatch shows what was
        // actually said.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    PcmAudio pcm;
    // A missing file, a folder and an empty path are all refused without a reason being asked for.
    EXPECT_FALSE(AudioFileReader::readPcmWave(folder / "missing.wav", pcm));
    EXPECT_FALSE(AudioFileReader::readConverted(folder.path(), pcm)); // a folder
    EXPECT_FALSE(AudioFileReader::readConverted("", pcm));
}

TEST(AudioFileReader, MemoryAndFileGiveTheSameSamples) {
    TempFolder folder;
    const std::string path = folder / "tone.wav";
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 0.05));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char chunk[4096];
    size_t n = 0;
    // Reads the whole file into memory in 4096-byte pieces until fread returns 0.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, n);
    std::fclose(file);
    PcmAudio fromFile, fromMemory, converted;
    ASSERT_TRUE(AudioFileReader::readPcmWave(path, fromFile));
    ASSERT_TRUE(AudioFileReader::readPcmWave(bytes.data(), bytes.size(), fromMemory));
    ASSERT_TRUE(AudioFileReader::readConverted(bytes.data(), bytes.size(), converted));
    EXPECT_EQ(fromFile.bytes, fromMemory.bytes);
    // A 16-bit stereo source already matches readConverted's 16-bit output, so conversion must
    // leave the samples byte for byte as stored.
    EXPECT_EQ(fromFile.bytes, converted.bytes);
}

} // namespace
