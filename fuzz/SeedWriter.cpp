// Writes a few small valid files of every format into <dir>/<family>/, the
// starting corpus of the fuzzers.
#include "fuzz/SeedFile.h"
#include "tests/support/ImageFixtures.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace ember::test;

namespace {

// Puts each seed under dir/family; writeSeed makes only that last folder, so dir itself must
// already exist.
bool write(const std::string& dir, const std::string& family, const std::string& name, const Bytes& bytes) {
    return fuzzseed::writeSeed(dir + "/" + family, name, bytes);
}

// Fills length bytes with i * 37 + 11 cut to eight bits: 11, 48, 85, ... and i = 7 gives 270,
// stored as 14. Because 37 is odd, a length of 256 holds every byte value exactly once.
Bytes sequence(size_t length) {
    Bytes out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(i * 37 + 11);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Made here because writeSeed makes only one level below it.
    mkdir(dir.c_str(), 0755);
    // 8 * 8 * 4 = 256 bytes, enough for an 8 by 8 image at four samples a pixel; the smaller
    // images below take a prefix of it.
    const Bytes rgba = sequence(8 * 8 * 4);
    const std::vector<uint8_t> samples(rgba.begin(), rgba.end());
    // The same 256 bytes widened to 16-bit samples, the form makePng takes.
    std::vector<uint16_t> pngSamples(rgba.begin(), rgba.end());
    // Every seed is attempted even after one fails; &= only records that something failed.
    bool ok = true;
    ok &= write(dir, "png", "rgba.png", makePng({8, 8, 6, 8, false, pngSamples}));
    ok &= write(dir, "png", "interlaced.png", makePng({8, 8, 6, 8, true, pngSamples}));
    ok &= write(dir, "png", "palette.png",
                makePng({2, 1, 3, 8, false, {0, 1}, {1, 2, 3, 4, 5, 6}, {128, 255}}));
    // 192 = 8 * 8 * 3 bytes for three channels; the grey image below takes 64 = 8 * 8.
    ok &= write(dir, "jpeg", "rgb.jpg",
                makeJpeg(8, 8, 3, std::vector<uint8_t>(samples.begin(), samples.begin() + 192)));
    ok &= write(dir, "jpeg", "grey.jpg",
                makeJpeg(8, 8, 1, std::vector<uint8_t>(samples.begin(), samples.begin() + 64)));
    ok &= write(dir, "tiff", "rgba.tif", makeTiff(8, 8, 4, samples));
    ok &= write(dir, "tiff", "grey-mm.tif", makeTiff(8, 8, 1, samples, true));
    ok &= write(dir, "webp", "lossless.webp", makeWebp(8, 8, samples));
    ok &= write(dir, "pvr", "v2-rgba.pvr", makePvrV2(4, 4, 0x12, 84, sequence(84)));
    ok &= write(dir, "pvr", "v2-pvrtc4.pvr", makePvrV2(8, 8, 0x19, 64, sequence(64)));
    ok &= write(dir, "pvr", "v3-pvrtc2.pvr", makePvrV3(16, 8, 1, 1, 2, {1, 2, 3, 4}, sequence(32)));
    ok &= write(dir, "pvr", "v3-etc.pvr", makePvrV3(4, 4, 6, 3, 0, {}, sequence(24)));
    ok &= write(dir, "etc", "5x5.pkm", makePkm(5, 5, sequence(32)));
    ok &= write(dir, "s3tc", "dxt1.dds", makeDds(8, 8, 4, "DXT1", sequence(56)));
    ok &= write(dir, "s3tc", "dxt5.dds", makeDds(4, 4, 1, "DXT5", sequence(16)));
    ok &= write(dir, "atitc", "explicit.ktx", makeKtx(0x8C93, 4, 4, 1, {sequence(16)}, 8));
    ok &= write(dir, "atitc", "rgb.ktx", makeKtx(0x8C92, 2, 2, 2, {sequence(8), sequence(8)}));
    ok &= write(dir, "tga", "rle.tga",
                makeTga(10, 4, 2, 24, 0x00,
                        {0x82, 1, 2, 3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 2));
    ok &= write(dir, "tga", "raw16.tga", makeTga(2, 2, 2, 16, 0x21, sequence(8)));
    ok &= write(dir, "image", "gzip.png", gzipWrap(makePng({2, 2, 0, 8, false, {1, 2, 3, 4}})));
    ok &= write(dir, "image", "emz.png", emzWrap(makePng({2, 2, 0, 8, false, {1, 2, 3, 4}}), true));
    // 0 when every seed was written, 1 when any failed, 2 for bad usage.
    return ok ? 0 : 1;
}
