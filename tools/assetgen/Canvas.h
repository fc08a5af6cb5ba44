#pragma once

#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace assetgen {

struct Rgb {
    double r, g, b;
};

// 0xRRGGBB to components in 0..1.
Rgb rgb(uint32_t colour);
// The colour moved towards white (amount > 0) or black (amount < 0), |amount| <= 1.
Rgb shade(Rgb colour, double amount);

enum class Align { Left, Centre, Right };

struct TextStyle {
    double size = 16; // pixels
    Rgb colour{1, 1, 1};
    bool bold = false;
    Align align = Align::Centre;
    double outline = 0; // width of a dark outline drawn under the text, 0 = none
    Rgb outlineColour{0, 0, 0};
    double maxWidth = 0;          // wraps within this width when > 0
    const char* family = nullptr; // Pango font families; null for the project's default
};

// One picture being drawn: a cairo image surface (with alpha, or opaque for
// backgrounds) and its context. Text goes through Pango with a private font
// configuration holding only the project's fonts, so the output does not depend
// on what else the machine has installed.
class Canvas {
public:
    Canvas(int width, int height, bool opaque);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const;
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void setColour(Rgb colour, double alpha = 1.0);
    void roundedRect(double x, double y, double w, double h, double radius);
    // Text whose box is centred vertically on y; x is the left edge, the centre or the
    // right edge as the style's alignment says. Returns the laid-out width.
    double text(const std::string& utf8, double x, double y, const TextStyle& style);
    // Width and height the text would take.
    void measure(const std::string& utf8, const TextStyle& style, double* width, double* height);

    // PNG without time stamps or other varying chunks. False (with a message) on failure.
    bool writePng(const std::string& path);

    // False when the project's fonts cannot be loaded; call once before drawing text.
    static bool setUpFonts();
    static void tearDownFonts();

private:
    int width_;
    int height_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

} // namespace assetgen
