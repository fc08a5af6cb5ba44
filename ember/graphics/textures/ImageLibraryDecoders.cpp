// The decoders of Image that hand the work to libpng, libjpeg, libtiff and
// libwebp, each reading from memory.
#include "ember/graphics/textures/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace ember {

namespace {

// Bytes being decoded and the read position in them; offset never exceeds size, because each
// callback below that moves it checks first, so size - offset is the count of bytes left.
struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

// libpng: a read past the end is an error, which unwinds to the decoder.
void pngReadCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Comparing against the bytes left, not offset + length, keeps the test free of overflow for
    // any length libpng asks for.
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Decoding failures are reported by the result alone.
void pngSilentError(png_structp png, png_const_charp) {
    // A libpng error handler must not return; this jumps back to the setjmp in initWithPngData,
    // which frees the buffers and reports false.
    png_longjmp(png, 1);
}

// Warnings are dropped; decoding carries on.
void pngSilentWarning(png_structp, png_const_charp) {}

// base must stay the first member: libjpeg hands back a pointer to it, and jpegErrorExit casts
// that pointer to the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    // Formats the message into the struct's buffer before jumping, because the jump leaves this
    // call and nothing returns to it.
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// A file cut short would otherwise decode "successfully" with the missing
// rows painted grey; that is a failure, whether the bytes simply end or a
// marker comes where the scan still needed data. Other warnings the library
// recovers from are kept quiet.
void jpegEmitMessage(j_common_ptr info, int level) {
    // Negative levels are warnings; trace messages, at 0 and above, are ignored. Any other warning
    // is counted, as the library's default handler counts it.
    if (level < 0) {
        const int code = info->err->msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) jpegErrorExit(info);
        info->err->num_warnings++;
    }
}

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<MemorySource*>(handle);
    // A negative or overlong request returns 0 without moving the offset, so a short read copies
    // nothing.
    if (size < 0 || static_cast<size_t>(size) > source->size - source->offset) return 0;
    // Copies in pieces of at most 2^31 bytes.
    size_t left = static_cast<size_t>(size);
    auto* out = static_cast<unsigned char*>(buffer);
    while (left > 0) {
        // For example, a request of 3 * 2^30 bytes is copied as 2^31 bytes, then 2^30.
        const size_t piece = left < (size_t{1} << 31) ? left : (size_t{1} << 31);
        std::memcpy(out, source->data + source->offset, piece);
        source->offset += piece;
        out += piece;
        left -= piece;
    }
    return size;
}

// Writes are refused; the handle is opened for reading only.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// Positions run from 0 to the size inclusive (the end itself is a valid
// place to stand); anything outside fails without moving.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(handle);
    // Read as signed so that SEEK_CUR and SEEK_END can move backwards, e.g. SEEK_END with -4 on
    // 100 bytes lands on 96.
    const auto signedOffset = static_cast<int64_t>(offset);
    int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = signedOffset;
        break;
    case SEEK_CUR:
        target = static_cast<int64_t>(source->offset) + signedOffset;
        break;
    case SEEK_END:
        target = static_cast<int64_t>(source->size) + signedOffset;
        break;
    default:
        // An unknown whence, like a target outside 0..size, returns all ones and leaves the offset
        // where it was.
        return static_cast<toff_t>(-1);
    }
    if (target < 0 || static_cast<uint64_t>(target) > source->size) return static_cast<toff_t>(-1);
    source->offset = static_cast<size_t>(target);
    return static_cast<toff_t>(target);
}

// Nothing to release: the MemorySource lives on the decoder's stack.
int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<toff_t>(static_cast<MemorySource*>(handle)->size);
}

// Returning 0 offers no mapping, so libtiff reads everything through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Returning nonzero marks the message handled, so libtiff does not pass it on to its global
// handlers.
int tiffSilentHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

} // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    // png_sig_cmp checks the eight signature bytes. The source still starts at 0, so png_read_info
    // reads the signature again.
    if (!data || dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemorySource source{data, static_cast<size_t>(dataLen), 0};
    // Touched between setjmp and a possible longjmp, so kept in memory.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // Nonzero only after pngSilentError jumps here. free of a null pointer does nothing, so a
    // failure before either allocation is covered.
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        std::free(pixels);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // A header larger than MAX_DIMENSION either way raises an error inside png_read_info, before
    // any pixel memory is taken.
    png_set_user_limits(png, MAX_DIMENSION, MAX_DIMENSION);
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    // These transforms leave 8-bit grey, grey plus alpha, RGB or RGBA. For example, a palette
    // image with a tRNS chunk comes out as RGBA.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    // Makes png_read_image run every pass of an interlaced image, so the rows end up complete.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // The colour type is read again after png_read_update_info, so it reflects the transforms
    // above; 16-bit grey with alpha, for example, becomes AI88.
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        renderFormat_ = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        renderFormat_ = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        renderFormat_ = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        renderFormat_ = PixelFormat::RGBA8888;
        break;
    default:
        png_error(png, "unexpected colour type");
    }
    // For example, 100 pixels of RGBA give 400 bytes a row, and 50 rows give 20000 bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    const size_t length = rowBytes * height;
    pixels = static_cast<unsigned char*>(std::malloc(length));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) png_error(png, "out of memory");
    // Row pointers point into the one pixel block, top row first, so the image is stored
    // contiguously.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + rowBytes * y;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);

    data_ = pixels;
    dataLen_ = static_cast<ssize_t>(length);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // Only RGBA8888 output is premultiplied here; AI88 keeps straight alpha with the flag cleared.
    if (renderFormat_ == PixelFormat::RGBA8888) {
        premultipliedAlpha();
    } else {
        premultipliedAlpha_ = false;
    }
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    // The handlers are installed before jpeg_create_decompress, so errors raised while creating
    // also reach jpegErrorExit.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegEmitMessage;
    unsigned char* volatile pixels = nullptr;
    // Reached through jpegErrorExit, for a fatal error or for a warning that jpegEmitMessage
    // treats as fatal.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(dataLen));
    // With TRUE, a stream holding tables but no image is an error rather than a return.
    jpeg_read_header(&info, TRUE);
    if (info.image_width > static_cast<JDIMENSION>(MAX_DIMENSION) ||
        info.image_height > static_cast<JDIMENSION>(MAX_DIMENSION)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Grey stays one component. Everything else is converted to three-component RGB by libjpeg, so
    // output_components matches the format chosen.
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        renderFormat_ = PixelFormat::I8;
    } else {
        info.out_color_space = JCS_RGB;
        renderFormat_ = PixelFormat::RGB888;
    }
    jpeg_start_decompress(&info);
    // For example, 640 x 480 RGB gives 1920 bytes a row and 921600 in all.
    const size_t rowBytes = static_cast<size_t>(info.output_width) * info.output_components;
    const size_t length = rowBytes * info.output_height;
    pixels = static_cast<unsigned char*>(std::malloc(length));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // jpeg_read_scanlines advances output_scanline, which also picks the next destination row.
    // Data cut short raises JWRN_JPEG_EOF here, and that jumps out.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    data_ = pixels;
    dataLen_ = static_cast<ssize_t>(length);
    width_ = static_cast<int>(info.output_width);
    height_ = static_cast<int>(info.output_height);
    premultipliedAlpha_ = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    MemorySource source{data, static_cast<size_t>(dataLen), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    // Both handlers are silenced for this handle only; failures show up as a null handle or a
    // false read.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffSilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffSilentHandler, nullptr);
    // Bounds libtiff's own buffers for strips and tiles against hostile
    // headers; the largest raster we accept is the same size.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MAX_DIMENSION) * MAX_DIMENSION * 4);
    // libtiff reads, seeks and sizes through the memory callbacks above; source must outlive tif.
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;

    uint32_t width = 0;
    uint32_t height = 0;
    // A missing tag leaves the field at 0, which the test below rejects.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(MAX_DIMENSION) ||
        height > static_cast<uint32_t>(MAX_DIMENSION)) {
        TIFFClose(tif);
        return false;
    }
    // Four bytes a pixel, one uint32_t word each; for example, 64 x 32 gives 8192 bytes.
    const size_t length = static_cast<size_t>(width) * height * 4;
    auto* raster = static_cast<uint32_t*>(std::malloc(length));
    // A raster that could not be read is not an image: its pixels would be
    // whatever the allocation held. The first strip or tile that cannot be
    // read ends it; read on, the rest would hold the previous one's bytes, and
    // a hostile header asking for thousands of missing strips takes seconds.
    if (!raster || !TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
        std::free(raster);
        TIFFClose(tif);
        return false;
    }
    TIFFClose(tif);
    // libtiff packs ABGR words, which on this little-endian machine are the
    // bytes R, G, B, A.
    data_ = reinterpret_cast<unsigned char*>(raster);
    dataLen_ = static_cast<ssize_t>(length);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    renderFormat_ = PixelFormat::RGBA8888;
    // The flag is set without calling premultipliedAlpha(), unlike the PNG path.
    premultipliedAlpha_ = true;
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    WebPDecoderConfig config;
    // Fails when the library's ABI does not match the headers.
    if (!WebPInitDecoderConfig(&config)) return false;
    // Reads only the header, which fills in width and height before anything is allocated.
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) return false;
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0 || width > MAX_DIMENSION || height > MAX_DIMENSION) return false;

    const size_t length = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    auto* pixels = static_cast<unsigned char*>(std::malloc(length));
    if (!pixels) return false;
    config.output.colorspace = MODE_RGBA;
    // With external memory, WebPDecode writes straight into pixels, using a stride of width * 4
    // and a limit of length bytes.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = length;
    // WebPFreeDecBuffer does not free external memory, so pixels are freed here on failure and
    // kept on success.
    if (WebPDecode(data, static_cast<size_t>(dataLen), &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        std::free(pixels);
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    data_ = pixels;
    dataLen_ = static_cast<ssize_t>(length);
    width_ = width;
    height_ = height;
    renderFormat_ = PixelFormat::RGBA8888;
    // MODE_RGBA is straight alpha, so nothing is premultiplied.
    premultipliedAlpha_ = false;
    return true;
}

} // namespace ember
