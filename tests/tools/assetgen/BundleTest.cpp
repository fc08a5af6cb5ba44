/*
 * Checks the generated bundle at MORVANE_BUNDLE_DIR against the resource table: each image is a
 * PNG of its table size, stored unfiltered and, when opaque, without alpha; the statistics grid
 * matches the director's constants; the game's search folders find every file; the sheet loads
 * through the frame cache; sounds have their table format and length, are audible and do not clip,
 * and looping music has no step at its seam. Files carry no time stamps, and a second run of the
 * generator gives the same bytes. The tests that set the bundle root and rebuild the file service
 * call ProcessState::resetAll when they end.
 */
#include "tools/assetgen/ResourceTable.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/Texture2D.h"
#include "host/app/ProcessState.h"
#include "host/files/Bundle.h"
#include "tests/support/HeadlessGLContext.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace assetgen {
namespace {

// Every path below is this folder, "/", and bundlePath of an entry's folder and name.
const std::string kBundle = MORVANE_BUNDLE_DIR;

// Empty when the file is missing or unreadable, since the stream then yields no characters.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string pathOf(const char* folder, const char* name) {
    return kBundle + "/" + bundlePath(folder, name);
}

// Each Image comes from new and is given up with release, as the type is reference counted.
TEST(BundleTest, EveryImageDecodesAtItsTableSize) {
    for (const ImageEntry& entry : kImages) {
        const std::string bytes = bytesOf(pathOf(entry.folder, entry.name));
        ASSERT_FALSE(bytes.empty()) << entry.name << " was not generated";
        ember::Image* image = new ember::Image();
        EXPECT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<ssize_t>(bytes.size())))
            << entry.name;
        EXPECT_EQ(image->getFileType(), ember::Image::Format::PNG) << entry.name;
        EXPECT_EQ(image->getWidth(), entry.width) << entry.name;
        EXPECT_EQ(image->getHeight(), entry.height) << entry.name;
        image->release();
    }
}

// The director draws its statistics from this grid: its cells are where the
// director looks for them, every character the statistics print has ink in
// its cell's top rows (the lines' spacing), and nothing lies below them, where
// a space's cell (past the image) takes its colour from.
TEST(BundleTest, TheStatisticsDigitsFitTheDirectorsGrid) {
    // The generator and the director must agree on the file name and the cell layout, or the
    // director would look for glyphs in the wrong place.
    EXPECT_STREQ(kStatsDigitsName, ember::Director::STATS_IMAGE_FILE);
    EXPECT_EQ(kStatsCellWidth, ember::Director::STATS_CELL_WIDTH);
    EXPECT_EQ(kStatsCellHeight, ember::Director::STATS_CELL_HEIGHT);
    EXPECT_EQ(kStatsFirstChar, ember::Director::STATS_FIRST_CHAR);
    const ImageEntry* entry = findImage(kStatsDigitsName);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->folder, ""); // found whatever the search paths are

    const std::string bytes = bytesOf(pathOf(entry->folder, entry->name));
    ember::Image* image = new ember::Image();
    ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<ssize_t>(bytes.size())));
    ASSERT_EQ(image->getRenderFormat(), ember::Texture2D::PixelFormat::RGBA8888);
    const int width = image->getWidth(), height = image->getHeight();
    // Byte 3 of an RGBA pixel in row-major order: in an image 100 wide, pixel (2, 1) has its alpha
    // at (1 * 100 + 2) * 4 + 3 = 411.
    auto alpha = [&](int x, int y) { return image->getData()[(static_cast<size_t>(y) * width + x) * 4 + 3]; };
    // Counts pixels with alpha above 128 in the half-open rectangle [x0, x1) x [y0, y1).
    auto inkInRows = [&](int x0, int x1, int y0, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += alpha(x, y) > 128;
        return ink;
    };
    for (char c : std::string("0123456789./:GLcalsvert")) {
        // A character's cell is its offset from kStatsFirstChar; with a cell width of 12, cell 3
        // starts at x = 36.
        const int cell = c - kStatsFirstChar;
        const int x = cell * kStatsCellWidth;
        // Stops the test before inkInRows would read beyond the image's right edge.
        ASSERT_LE(x + kStatsCellWidth, width) << c;
        // More than five inked pixels are needed in the top kStatsInkRows rows of the cell.
        EXPECT_GT(inkInRows(x, x + kStatsCellWidth, 0, kStatsInkRows), 5) << "no glyph for '" << c << "'";
    }
    EXPECT_EQ(inkInRows(0, width, kStatsInkRows, height), 0);
    image->release();
}

// The game adds its search folders behind the bundle root; every name must resolve
// to the file the table put it in.
TEST(BundleTest, TheGamesSearchPathsFindEveryFile) {
    // The root is set and the file service dropped before getInstance, so the new service starts
    // from this root; the table's folders are added after it, in table order.
    host::Bundle::main().setRoot(kBundle);
    ember::FileUtils::destroyInstance();
    ember::FileUtils* files = ember::FileUtils::getInstance();
    for (const char* folder : kSearchFolders)
        files->addSearchPath(folder);
    auto expectFound = [&](const char* folder, const char* name) {
        // The full path must match as a string, not only name the same file.
        EXPECT_EQ(files->fullPathForFilename(name), pathOf(folder, name)) << name;
    };
    for (const ImageEntry& entry : kImages)
        expectFound(entry.folder, entry.name);
    for (const SoundEntry& entry : kSounds)
        expectFound(entry.folder, entry.name);
    expectFound(kSheetFolder, kSheetName);
    host::ProcessState::resetAll();
}

// The third room loads "L3.plist" by name and animates its two door frames.
TEST(BundleTest, TheSpriteSheetLoadsThroughTheFrameCache) {
    // The frame cache makes a texture for the sheet, which needs a current GL context; the test
    // stops with the context's error when there is none.
    ember::test::HeadlessGLContext context;
    ASSERT_TRUE(context.isCurrent()) << context.error();
    ember::gatherGPUInfo(ember::Configuration::getInstance());
    ember::GL::invalidateStateCache();
    host::Bundle::main().setRoot(kBundle);
    ember::FileUtils::destroyInstance();
    for (const char* folder : kSearchFolders)
        ember::FileUtils::getInstance()->addSearchPath(folder);

    ember::SpriteFrameCache* cache = ember::SpriteFrameCache::getInstance();
    // Found by name alone, through the search folders added just above.
    cache->addSpriteFramesWithFile(kSheetName);
    // Each frame must be unrotated and untrimmed (untrimmed width equal to the rect's, zero
    // offset), on a texture of the sheet texture's table size.
    for (const SheetFrame& expected : kSheetFrames) {
        ember::SpriteFrame* frame = cache->getSpriteFrameByName(expected.name);
        ASSERT_NE(frame, nullptr) << expected.name;
        const ember::Rect& rect = frame->getRectInPixels();
        EXPECT_EQ(rect.origin.x, expected.x) << expected.name;
        EXPECT_EQ(rect.origin.y, expected.y) << expected.name;
        EXPECT_EQ(rect.size.width, expected.width) << expected.name;
        EXPECT_EQ(rect.size.height, expected.height) << expected.name;
        EXPECT_FALSE(frame->isRotated()) << expected.name;
        EXPECT_EQ(frame->getUntrimmedSizeInPixels().width, expected.width) << expected.name;
        EXPECT_EQ(frame->getOffsetInPixels().x, 0) << expected.name;
        ASSERT_NE(frame->getTexture(), nullptr) << expected.name;
        EXPECT_EQ(frame->getTexture()->getPixelsWide(), findImage(kSheetTexture)->width);
        EXPECT_EQ(frame->getTexture()->getPixelsHigh(), findImage(kSheetTexture)->height);
    }

    host::ProcessState::resetAll();
}

// SF_INFO is zeroed before sf_open, as libsndfile expects for reading; empty when the file cannot
// be opened.
std::vector<float> readSound(const std::string& path, SF_INFO* info) {
    *info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, info);
    if (!file) return {};
    // Interleaved: 2 channels of 44100 frames take 88200 floats.
    std::vector<float> samples(static_cast<size_t>(info->frames * info->channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info->frames);
    sf_close(file);
    // Shrunk to the frames actually read, so a short read gives fewer samples.
    samples.resize(static_cast<size_t>(read * info->channels));
    return samples;
}

TEST(BundleTest, SoundsReadBackAtTheirLengthAndAreAudible) {
    for (const SoundEntry& entry : kSounds) {
        SF_INFO info;
        const std::vector<float> samples = readSound(pathOf(entry.folder, entry.name), &info);
        // With a null handle, sf_strerror reports the error of the last failed open.
        ASSERT_FALSE(samples.empty()) << entry.name << ": " << sf_strerror(nullptr);
        // Only the major type is compared; the subtype bits are masked off.
        const int major = info.format & SF_FORMAT_TYPEMASK;
        EXPECT_EQ(major, entry.format == SoundFormat::Mp3 ? SF_FORMAT_MPEG : SF_FORMAT_WAV) << entry.name;
        EXPECT_EQ(info.samplerate, entry.sampleRate) << entry.name;
        EXPECT_EQ(info.channels, entry.channels) << entry.name;
        EXPECT_EQ(info.frames, entry.frames) << entry.name;
        double energy = 0, peak = 0;
        for (float s : samples) {
            energy += static_cast<double>(s) * s;
            peak = std::max(peak, std::fabs(static_cast<double>(s)));
        }
        // RMS above 0.02 counts as audible: a sine at amplitude 0.5 has an RMS of about 0.354.
        EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 0.02) << entry.name;
        // A peak of 1.0 or more counts as clipping.
        EXPECT_LT(peak, 1.0) << entry.name << " clips";
    }
}

// Played looping, the music's last sample runs into its first: the step across the
// seam is no larger than the steps inside the music.
TEST(BundleTest, MusicLoopsWithoutAStepAtTheSeam) {
    for (const SoundEntry& entry : kSounds) {
        // Only the entries the table marks as looping are checked.
        if (!entry.loops) continue;
        SF_INFO info;
        const std::vector<float> samples = readSound(pathOf(entry.folder, entry.name), &info);
        ASSERT_EQ(info.frames, entry.frames) << entry.name;
        const size_t channels = static_cast<size_t>(info.channels), frames = static_cast<size_t>(info.frames);
        for (size_t c = 0; c < channels; ++c) {
            std::vector<double> steps;
            // Steps within one channel: in interleaved stereo, frame 3 of channel 1 is sample 3 *
            // 2 + 1 = 7.
            for (size_t i = 1; i < frames; ++i)
                steps.push_back(std::fabs(samples[i * channels + c] - samples[(i - 1) * channels + c]));
            std::sort(steps.begin(), steps.end());
            // The 99th-percentile step: of 1000 sorted steps, the one at index 990.
            const double typicalLargeStep = steps[steps.size() * 99 / 100];
            // The jump from the channel's last frame back to its first, as heard when looping.
            const double seam = std::fabs(samples[c] - samples[(frames - 1) * channels + c]);
            EXPECT_LE(seam, typicalLargeStep) << entry.name << " channel " << c;
        }
    }
}

// Chunk names of a PNG file, in order; empty when the signature or a length is wrong.
std::vector<std::string> pngChunks(const std::string& bytes) {
    // After the 8-byte signature each chunk is a 4-byte big-endian length, a 4-byte type, the data
    // and a 4-byte CRC, so the next chunk starts 12 + length bytes on.
    std::vector<std::string> chunks;
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return chunks;
    size_t at = 8;
    // Fewer than 12 remaining bytes end the walk; such trailing bytes are ignored.
    while (at + 12 <= bytes.size()) {
        const auto byte = [&](size_t i) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]));
        };
        // Big-endian: bytes 00 00 00 0D give 13.
        const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        // The loop condition keeps this subtraction from wrapping, so a length running past the
        // file's end is caught.
        if (length > bytes.size() - at - 12) return {};
        chunks.push_back(bytes.substr(at + 4, 4));
        at += 12 + length;
    }
    return chunks;
}

// Every image must be free of tIME chunks and end with IEND; each 16-bit WAV must not hold the
// bytes "PEAK" anywhere, chunk header or not.
TEST(BundleTest, FilesCarryNoTimeStamps) {
    for (const ImageEntry& entry : kImages) {
        const std::vector<std::string> chunks = pngChunks(bytesOf(pathOf(entry.folder, entry.name)));
        ASSERT_FALSE(chunks.empty()) << entry.name;
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "tIME"), 0) << entry.name;
        EXPECT_EQ(chunks.back(), "IEND") << entry.name;
    }
    for (const SoundEntry& entry : kSounds) {
        if (entry.format != SoundFormat::Wav16) continue;
        EXPECT_EQ(bytesOf(pathOf(entry.folder, entry.name)).find("PEAK"), std::string::npos) << entry.name;
    }
}

struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    // Stays -1 when no IHDR of length 13 is found.
    int colourType = -1;
    std::vector<unsigned char> rows; // the inflated image data: a filter byte, then the row
};

// The header and inflated image data of an 8-bit, non-interlaced PNG; false otherwise.
bool pngLayout(const std::string& bytes, PngLayout& out) {
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string compressed;
    size_t at = 8;
    const auto word = [&](size_t i) {
        uint32_t value = 0;
        for (size_t k = 0; k < 4; ++k)
            value = value << 8 | static_cast<unsigned char>(bytes[i + k]);
        return value;
    };
    while (at + 12 <= bytes.size()) {
        const uint32_t length = word(at);
        if (length > bytes.size() - at - 12) return false;
        const std::string type = bytes.substr(at + 4, 4);
        // IHDR data starts at at + 8: width, height, bit depth at +16, colour type at +17,
        // interlace method at +20.
        if (type == "IHDR" && length == 13) {
            out.width = word(at + 8);
            out.height = word(at + 12);
            if (bytes[at + 16] != 8 || bytes[at + 20] != 0) return false; // bit depth, interlace
            out.colourType = static_cast<unsigned char>(bytes[at + 17]);
        } else if (type == "IDAT") {
            compressed += bytes.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Samples per pixel by PNG colour type: 2 (RGB) 3, 6 (RGBA) 4, 4 (grey with alpha) 2, any
    // other 1.
    const int channels = out.colourType == 2 ? 3 : out.colourType == 6 ? 4 : out.colourType == 4 ? 2 : 1;
    // Each row is a filter byte plus its pixels: a 4 x 2 RGBA image inflates to 2 * (1 + 16) = 34
    // bytes.
    uLongf size = static_cast<uLongf>(out.height) * (1 + static_cast<uLongf>(out.width) * channels);
    out.rows.resize(size);
    // uncompress writes the inflated length back into size, which must equal the expected size
    // exactly.
    return uncompress(out.rows.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                      static_cast<uLong>(compressed.size())) == Z_OK &&
           size == out.rows.size();
}

// Pictures are decoded while a room changes: rows stored unfiltered decode in
// less than half the time, and a picture without translucency is stored
// without alpha (fewer bytes to inflate, nothing to premultiply).
TEST(BundleTest, ImagesAreStoredUnfilteredAndOpaqueOnesWithoutAlpha) {
    for (const ImageEntry& entry : kImages) {
        SCOPED_TRACE(entry.name);
        PngLayout layout;
        ASSERT_TRUE(pngLayout(bytesOf(pathOf(entry.folder, entry.name)), layout));
        // Bytes per row, the filter byte included.
        const size_t stride = layout.rows.size() / layout.height;
        int filtered = 0;
        for (uint32_t y = 0; y < layout.height; ++y)
            filtered += layout.rows[y * stride] != 0;
        EXPECT_EQ(filtered, 0) << "rows with a filter";
        if (layout.colourType == 6) {
            bool translucent = false;
            for (uint32_t y = 0; y < layout.height && !translucent; ++y)
                for (size_t x = 4; x < stride && !translucent; x += 4)
                    translucent = layout.rows[y * stride + x] != 255;
            EXPECT_TRUE(translucent) << "an opaque picture stored with alpha";
        }
    }
}

// Runs the generator as the build does: in sanitizer builds, with the leak
// suppressions for the system libraries it draws text with.
int runGenerator(const std::string& folder) {
    // The inherited environment without any LSAN_OPTIONS, then one entry naming the suppressions
    // file.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("LSAN_OPTIONS=", 0) != 0) environment.push_back(*variable);
    environment.push_back("LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0");
    std::vector<char*> pointers;
    // The pointers refer into environment's strings, which stay alive until execve.
    for (std::string& variable : environment)
        pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    char* const arguments[] = {const_cast<char*>(ASSETGEN_PATH), const_cast<char*>(folder.c_str()), nullptr};

    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(ASSETGEN_PATH, arguments, pointers.data());
        ::_exit(127);
    }
    int status = 0;
    // -1 when fork or waitpid fails or the child ends other than by exiting; otherwise its exit
    // status.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A second run gives the same bytes as the first, the one that made the build's
// bundle.
TEST(BundleTest, TheGeneratorIsDeterministic) {
    // Generates into a fresh folder and compares each regular file byte for byte with the bundle
    // file at the same relative path.
    host::testing::TempFolder again;
    ASSERT_EQ(runGenerator(again.path()), 0);
    size_t compared = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(again.path())) {
        if (!file.is_regular_file()) continue;
        const std::string relative = std::filesystem::relative(file.path(), again.path()).string();
        EXPECT_EQ(bytesOf(file.path().string()), bytesOf(kBundle + "/" + relative)) << relative;
        ++compared;
    }
    // The run must make exactly one file more than the image and sound tables list.
    EXPECT_EQ(compared, std::size(kImages) + std::size(kSounds) + 1);
}

} // namespace
} // namespace assetgen
