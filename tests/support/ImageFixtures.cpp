/*
 * Builds small image and container files in memory. PNG, JPEG, TIFF and WebP go through their
 * reference libraries. The PVR, PKM, DDS, KTX and TGA writers lay out headers byte by byte with
 * the put helpers and then append the payloads. gzipWrap and emzWrap wrap an existing file, and no
 * function keeps state between calls.
 */
#include "tests/support/ImageFixtures.h"

#include "ember/foundation/utils/ZipUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

namespace ember::test {

namespace {

// These writers do not grow the vector, so the offset plus the field width must already lie within
// its size.
void put32LE(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put64LE(Bytes& out, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put16LE(Bytes& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put16BE(Bytes& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void append(Bytes& out, const Bytes& more) {
    // Sized first and then copied: GCC 12's -O2 range check misreads insert()
    // at the end of a vector as a write past it.
    const size_t at = out.size();
    out.resize(at + more.size());
    if (!more.empty()) std::memcpy(out.data() + at, more.data(), more.size());
}

// This is libpng's write callback: the io pointer is the Bytes handed to png_set_write_fn, and
// each chunk is appended to it.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngFlush(png_structp) {}

// Returns samples per pixel. Palette images store one index per pixel, and the default case, RGB
// with alpha, has 4.
int channelsOf(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    default:
        return 4;
    }
}

} // namespace

Bytes makePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point, so the partial output is dropped and an
    // empty vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        std::vector<png_color> colours;
        // The palette is read only as whole RGB triples, and a trailing one or two bytes are
        // ignored. For 7 bytes, i takes the values 0 and 3, giving two colours.
        for (size_t i = 0; i + 2 < spec.palette.size(); i += 3) {
            colours.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    if (!spec.trns.empty()) {
        // Palette images take one alpha value per entry. Other types take a single key colour:
        // grey from the first value, and RGB from the first three when at least three are given.
        if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
            std::vector<png_byte> alpha(spec.trns.begin(), spec.trns.end());
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        } else {
            png_color_16 key{};
            key.gray = spec.trns[0];
            if (spec.trns.size() >= 3) {
                key.red = spec.trns[0];
                key.green = spec.trns[1];
                key.blue = spec.trns[2];
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    // Pack the samples into rows as the file stores them.
    const int channels = channelsOf(spec.colourType);
    const size_t rowBits = static_cast<size_t>(spec.width) * channels * spec.bitDepth;
    // Each row holds width × channels samples of bitDepth bits, rounded up to whole bytes. For
    // example, width 3, grey, depth 2 is 6 bits, which gives one byte.
    std::vector<Bytes> rows(spec.height, Bytes((rowBits + 7) / 8, 0));
    for (int y = 0; y < spec.height; ++y) {
        for (int i = 0; i < spec.width * channels; ++i) {
            const uint16_t v = spec.samples[static_cast<size_t>(y) * spec.width * channels + i];
            Bytes& row = rows[y];
            if (spec.bitDepth == 16) {
                row[i * 2] = static_cast<uint8_t>(v >> 8);
                row[i * 2 + 1] = static_cast<uint8_t>(v);
            } else if (spec.bitDepth == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                // Depths below 8 pack samples from the high bits down. At depth 2, sample i=1
                // starts at bit 2, so v is shifted left by 8−2−2=4 into the byte's second pair of
                // bits.
                const size_t bit = static_cast<size_t>(i) * spec.bitDepth;
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - spec.bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates buffer and updates size as compression proceeds. The result is
    // copied out after jpeg_finish_compress and then freed with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances with each row written, so the row pointer is recomputed from it at
    // width*components bytes per row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) +
                       static_cast<size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes makeTiff(int width, int height, int samplesPerPixel, const std::vector<uint8_t>& samples,
               bool bigEndian) {
    // libtiff writes to a path, so the output goes to a unique name from mkstemp. The descriptor
    // is closed at once, and TIFFOpen reopens the file by name.
    char path[] = "/tmp/ember-image-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    TIFF* tif = TIFFOpen(path, bigEndian ? "wb" : "wl");
    if (!tif) {
        unlink(path);
        return {};
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samplesPerPixel == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // With one row per strip, each TIFFWriteScanline call writes its row in order, with y counting
    // up from 0.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    if (samplesPerPixel == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(
            tif, const_cast<uint8_t*>(samples.data()) + static_cast<size_t>(y) * width * samplesPerPixel, y,
            0);
    }
    TIFFClose(tif);
    // The file is read back only after TIFFClose has finished it. The temporary file is removed
    // afterwards in either case.
    std::ifstream file(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(path);
    return out;
}

Bytes makeWebp(int width, int height, const std::vector<uint8_t>& rgba) {
    uint8_t* output = nullptr;
    // The stride is width*4 bytes per RGBA row. libwebp allocates output, which goes back through
    // WebPFree.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes gzipWrap(const Bytes& file) {
    z_stream stream{};
    // windowBits 31 is 15 plus 16, which asks zlib for a gzip header and trailer instead of a zlib
    // one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack sizes the buffer so that one Z_FINISH call completes, and
    // total_out then trims the buffer to the real length.
    Bytes out(deflateBound(&stream, file.size()) + 32);
    stream.next_in = const_cast<Bytef*>(file.data());
    stream.avail_in = static_cast<uInt>(file.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes emzWrap(const Bytes& file, bool scrambled) {
    uLongf bound = compressBound(file.size());
    Bytes stream(bound);
    compress(stream.data(), &bound, file.data(), file.size());
    stream.resize(bound);
    // The 16-byte header is the four-byte tag, eight zero bytes and, at offset 12, the
    // uncompressed length in big-endian order. For example, 300 bytes gives 00 00 01 2C.
    Bytes out(16, 0);
    std::memcpy(out.data(), scrambled ? "EMZp" : "EMZ!", 4);
    const auto length = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i)
        out[12 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    append(out, stream);
    if (scrambled) ZipUtils::applyEMZKeyStream(out.data(), static_cast<ssize_t>(out.size()));
    return out;
}

Bytes makePvrV2(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t dataLength,
                const Bytes& payload) {
    // The 52-byte header starts with its own length and carries the "PVR!" tag at offset 44.
    // Fields that are not set stay zero.
    Bytes out(52, 0);
    put32LE(out, 0, 52);
    put32LE(out, 4, height);
    put32LE(out, 8, width);
    put32LE(out, 16, pixelType);
    put32LE(out, 20, dataLength);
    std::memcpy(out.data() + 44, "PVR!", 4);
    put32LE(out, 48, 1);
    append(out, payload);
    return out;
}

Bytes makePvrV3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t mipmapCount, uint32_t flags,
                const Bytes& metadata, const Bytes& payload, uint32_t metadataLength) {
    Bytes out(52, 0);
    put32LE(out, 0, 0x03525650);
    put32LE(out, 4, flags);
    put64LE(out, 8, pixelFormat);
    put32LE(out, 24, height);
    put32LE(out, 28, width);
    put32LE(out, 32, 1);
    put32LE(out, 36, 1);
    put32LE(out, 40, 1);
    put32LE(out, 44, mipmapCount);
    // UINT32_MAX means "use the real metadata size". Any other value is written as given, so the
    // announced length can differ from the bytes appended.
    put32LE(out, 48, metadataLength == UINT32_MAX ? static_cast<uint32_t>(metadata.size()) : metadataLength);
    append(out, metadata);
    append(out, payload);
    return out;
}

Bytes makePkm(uint16_t width, uint16_t height, const Bytes& blocks) {
    Bytes out(16, 0);
    std::memcpy(out.data(), "PKM 10", 6);
    // The padded dimensions are rounded up to a multiple of 4. For example, width 5 becomes 8,
    // while the true 5 is written at offset 12.
    put16BE(out, 8, static_cast<uint16_t>((width + 3) & ~3));
    put16BE(out, 10, static_cast<uint16_t>((height + 3) & ~3));
    put16BE(out, 12, width);
    put16BE(out, 14, height);
    append(out, blocks);
    return out;
}

Bytes makeDds(uint32_t width, uint32_t height, uint32_t mipmapCount, const char* fourCC,
              const Bytes& blocks) {
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    put32LE(out, 4, 124);
    put32LE(out, 12, height);
    put32LE(out, 16, width);
    put32LE(out, 28, mipmapCount);
    // At offset 76 the pixel format section begins with its size, 32, followed by 4 at offset 80
    // and the fourCC at offset 84.
    put32LE(out, 76, 32);
    put32LE(out, 80, 4);
    std::memcpy(out.data() + 84, fourCC, 4);
    append(out, blocks);
    return out;
}

Bytes makeKtx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t mipmapCount,
              const std::vector<Bytes>& levels, uint32_t keyValueLength) {
    static const uint8_t kIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes out(64, 0);
    std::memcpy(out.data(), kIdentifier, 12);
    put32LE(out, 12, 0x04030201);
    put32LE(out, 28, internalFormat);
    put32LE(out, 36, width);
    put32LE(out, 40, height);
    put32LE(out, 52, 1);
    put32LE(out, 56, mipmapCount);
    put32LE(out, 60, keyValueLength);
    // keyValueLength zero bytes follow the 64-byte header, before the first level.
    out.resize(out.size() + keyValueLength, 0);
    for (const auto& level : levels) {
        const size_t at = out.size();
        // Each level is written as a 4-byte little-endian size followed by the level's bytes.
        out.resize(at + 4);
        put32LE(out, at, static_cast<uint32_t>(level.size()));
        append(out, level);
    }
    return out;
}

Bytes makeTga(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor,
              const Bytes& payload, uint8_t idLength) {
    Bytes out(18, 0);
    out[0] = idLength;
    out[2] = type;
    put16LE(out, 12, width);
    put16LE(out, 14, height);
    out[16] = bits;
    out[17] = descriptor;
    // The image ID bytes count up from 0xE0, so idLength 3 gives E0 E1 E2.
    for (uint8_t i = 0; i < idLength; ++i)
        out.push_back(static_cast<uint8_t>(0xE0 + i));
    append(out, payload);
    return out;
}

Bytes repeatBlock(const Bytes& block, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        append(out, block);
    return out;
}

} // namespace ember::test
