/*
 * Wraps a cairo image surface for painting, lays out text with Pango over a private font set, and
 * saves PNGs. The fonts are process-wide: setUpFonts loads only the listed files into their own
 * fontconfig configuration and must succeed before text draws anything, and tearDownFonts releases
 * them for every canvas at once. Each text call builds a fresh layout with fixed font options, so
 * the output does not depend on the machine's font settings. writePng lets cairo encode the
 * surface in memory, decodes those rows with libpng and stores them again with no row filter.
 */
#include "tools/assetgen/Canvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace assetgen {
namespace {

// Debian's fonts-wqy-microhei and fonts-dejavu-core, installed by scripts/bootstrap.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};
// Latin from DejaVu, everything else falls back to the Chinese face.
constexpr const char* kFamilies = "DejaVu Sans,WenQuanYi Micro Hei";

// Shared by all canvases; a non-null fontMap means the fonts are set up.
FcConfig* fontConfig = nullptr;
PangoFontMap* fontMap = nullptr;

PangoLayout* makeLayout(cairo_t* cr, const std::string& utf8, const TextStyle& style) {
    // A fresh context per layout; update_context makes it follow the cairo context's current
    // transform.
    PangoContext* context = pango_font_map_create_context(fontMap);
    // No hinting and no metric rounding: glyph shapes do not depend on the machine's
    // font settings, and the same text lays out the same at every position.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_update_context(cr, context);

    PangoLayout* layout = pango_layout_new(context);
    // The layout keeps its own reference to the context, so releasing this one does not free it.
    g_object_unref(context);
    PangoFontDescription* font = pango_font_description_from_string(style.family ? style.family : kFamilies);
    // Absolute size, so style.size is in surface pixels rather than points.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // Without a positive maxWidth, lines break only at newlines in the text.
    if (style.maxWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(style.maxWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout, style.align == Align::Left    ? PANGO_ALIGN_LEFT
                                       : style.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, utf8.c_str(), -1);
    return layout;
}

// cairo's PNG stream callback: collects every chunk into the std::string passed as closure, and
// never reports failure.
cairo_status_t appendToBuffer(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Read cursor for libpng over bytes held elsewhere; `at` is the next byte to hand out and never
// passes bytes.size().
struct PngSource {
    const std::string& bytes;
    size_t at;
};

void readFromBuffer(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Written as a subtraction so it cannot overflow; png_error longjmps back to decodePng, which
    // then returns false.
    if (length > source->bytes.size() - source->at) png_error(png, "short PNG");
    std::copy_n(source->bytes.data() + source->at, length, out);
    source->at += length;
}

// The pixel rows and header of a PNG in memory, as stored (no transformation).
struct PngPixels {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<png_byte> pixels;
    size_t rowBytes = 0;
};

bool decodePng(const std::string& bytes, PngPixels& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes, 0};
    // Any later png_error lands here, releasing libpng's structures before returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readFromBuffer);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &out.width, &out.height, &out.bitDepth, &out.colourType, &interlace, nullptr,
                 nullptr);
    // Rows are read one per y in a single pass, which only holds for non-interlaced images.
    if (interlace != PNG_INTERLACE_NONE) png_error(png, "interlaced");
    out.rowBytes = png_get_rowbytes(png, info);
    out.pixels.resize(out.rowBytes * out.height);
    for (png_uint_32 y = 0; y < out.height; ++y)
        png_read_row(png, out.pixels.data() + y * out.rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Rows stored without a filter: the game decodes its pictures while a room
// changes, and unfiltering (Paeth above all) takes about half of libpng's time
// there, for files only about 15% smaller.
bool writeUnfilteredPng(const PngPixels& image, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // One pointer per row into image.pixels; libpng only reads through them, hence the const_cast.
    std::vector<png_bytep> rows(image.height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Header copied from the decoded image so bit depth and colour type are kept as cairo wrote
    // them.
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Forces filter None on every row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data() + y * image.rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data reaches the file at fclose, so its result decides success.
    return std::fclose(file) == 0;
}

} // namespace

// Unpacks 0xRRGGBB into 0..1 channels: 0xFF8000 gives (1, 128/255, 0).
Rgb rgb(uint32_t colour) {
    return {((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0, (colour & 0xff) / 255.0};
}

// Positive amounts move toward white, others toward black, by at most the whole way: grey 0.5 with
// -0.5 gives 0.25, and amount 0 returns the colour unchanged.
Rgb shade(Rgb colour, double amount) {
    const double target = amount > 0 ? 1.0 : 0.0;
    const double t = std::min(1.0, std::fabs(amount));
    return {colour.r + (target - colour.r) * t, colour.g + (target - colour.g) * t,
            colour.b + (target - colour.b) * t};
}

bool Canvas::setUpFonts() {
    // A second call is a no-op returning true.
    if (fontMap) return true;
    fontConfig = FcConfigCreate();
    if (!fontConfig) return false;
    for (const char* file : kFontFiles) {
        // One missing file aborts the whole setup and drops the config, leaving the fonts unset.
        if (!FcConfigAppFontAddFile(fontConfig, reinterpret_cast<const FcChar8*>(file))) {
            std::fprintf(stderr, "assetgen: font %s is missing (scripts/bootstrap installs it)\n", file);
            FcConfigDestroy(fontConfig);
            fontConfig = nullptr;
            return false;
        }
    }
    fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap) return false;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), fontConfig);
    return true;
}

// Safe to call without setup; the font map is released before the configuration it uses.
void Canvas::tearDownFonts() {
    if (fontMap) g_object_unref(fontMap);
    fontMap = nullptr;
    if (fontConfig) FcConfigDestroy(fontConfig);
    fontConfig = nullptr;
}

Canvas::Canvas(int width, int height, bool opaque) : width_(width), height_(height) {
    // New cairo surfaces start as all zeros: black for RGB24, fully transparent for ARGB32.
    surface_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// cairo errors are sticky, so one check after drawing reports any failure during it.
bool Canvas::ok() const {
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

void Canvas::setColour(Rgb colour, double alpha) {
    cairo_set_source_rgba(cr_, colour.r, colour.g, colour.b, alpha);
}

void Canvas::roundedRect(double x, double y, double w, double h, double radius) {
    // The radius is capped at half the shorter side: w=10, h=40, r=8 uses 5, giving round ends.
    radius = std::min({radius, w / 2, h / 2});
    // A new sub-path, so no line joins the previous current point; the corners go clockwise from
    // the top right.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr_, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr_, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

// Logical extents, in pixels, include line spacing; either output pointer may be null.
void Canvas::measure(const std::string& utf8, const TextStyle& style, double* width, double* height) {
    PangoLayout* layout = makeLayout(cr_, utf8, style);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    if (width) *width = logical.width;
    if (height) *height = logical.height;
    g_object_unref(layout);
}

// x is the left, centre or right of the text box per style.align, y is its vertical centre;
// returns the logical width, or 0 before setUpFonts or for empty text.
double Canvas::text(const std::string& utf8, double x, double y, const TextStyle& style) {
    if (!fontMap || utf8.empty()) return 0;
    PangoLayout* layout = makeLayout(cr_, utf8, style);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // With a wrap width Pango aligns inside that width; without one, we place the box.
    const double boxWidth = style.maxWidth > 0 ? style.maxWidth : logical.width;
    double left = x;
    if (style.align == Align::Centre) left = x - boxWidth / 2;
    if (style.align == Align::Right) left = x - boxWidth;
    // Subtracting logical.y puts the logical box's middle on y: height 20 with logical.y 0 gives
    // top = y - 10.
    const double top = y - logical.height / 2.0 - logical.y;

    // save/restore keeps this call's colours and line settings off the canvas's later drawing.
    cairo_save(cr_);
    cairo_move_to(cr_, left, top);
    // The stroke is centred on the glyph edges, so width outline * 2 extends outline pixels
    // outside them; the fill is then drawn over it, and move_to is repeated because stroking
    // clears the path and current point.
    if (style.outline > 0) {
        pango_cairo_layout_path(cr_, layout);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr_, style.outline * 2);
        setColour(style.outlineColour);
        cairo_stroke(cr_);
        cairo_move_to(cr_, left, top);
    }
    setColour(style.colour);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
    g_object_unref(layout);
    return logical.width;
}

bool Canvas::writePng(const std::string& path) {
    // Flushed so any pending drawing is in the pixels before cairo encodes them.
    cairo_surface_flush(surface_);
    // Cairo turns its premultiplied surface into PNG pixels (RGB when opaque);
    // those pixels are then stored again, unfiltered.
    std::string encoded;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface_, appendToBuffer, &encoded);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    PngPixels pixels;
    // Both steps print the same message, so the log does not tell decoding from writing failures.
    if (!decodePng(encoded, pixels) || !writeUnfilteredPng(pixels, path)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace assetgen
