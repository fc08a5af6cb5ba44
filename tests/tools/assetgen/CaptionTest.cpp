#include "tools/assetgen/Caption.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/ResourceTable.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {
namespace {

// An entry's caption drawn alone on a transparent picture of the entry's size:
// the white text over the dark tag, as the brightness of each texel (0..255).
struct CaptionOnly {
    int width = 0;
    int height = 0;
    std::vector<int> bright;
    std::vector<int> alpha;
    int at(int x, int y) const { return bright[static_cast<size_t>(y) * width + x]; }
};

CaptionOnly drawCaptionOnly(const ImageEntry& entry) {
    Canvas canvas(entry.width, entry.height, false);
    drawCaption(canvas, entry);
    cairo_surface_flush(canvas.surface());
    CaptionOnly out;
    out.width = entry.width;
    out.height = entry.height;
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    for (int y = 0; y < entry.height; ++y) {
        for (int x = 0; x < entry.width; ++x) {
            uint32_t pixel = 0;
            std::copy_n(data + static_cast<size_t>(y) * stride + x * 4, 4,
                        reinterpret_cast<unsigned char*>(&pixel));
            out.bright.push_back(static_cast<int>((pixel >> 16) & 0xff)); // premultiplied red
            out.alpha.push_back(static_cast<int>(pixel >> 24));
        }
    }
    return out;
}

// For each texel of `line`, the brightest screen pixel that reads the texture
// less than a screen pixel away from it, with the picture drawn at `scale` and
// its edge `phase` of a pixel past a pixel boundary. Each pixel reads the
// texture at its centre, filtered linearly from the one level these pictures
// have (no mipmaps): shrunk to half size, a pixel reads every second texel, and
// a stroke one texel wide is read at a fraction of its strength or not at all.
std::vector<double> seenAtBest(const std::vector<int>& line, double scale, double phase) {
    const int count = static_cast<int>(line.size());
    const double reach = 1 / scale; // one screen pixel, in texels
    std::vector<double> best(line.size(), 0.0);
    const auto texel = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    for (int n = 0;; ++n) {
        const double x = (n + 0.5 - phase) / scale - 0.5; // in texel centres from the picture's edge
        if (x < -0.5) continue;                           // left of the picture
        if (x > count - 0.5) break;
        const int i = static_cast<int>(std::floor(x));
        const double f = x - i;
        const double value = (1 - f) * texel(i) + f * texel(i + 1);
        const int from = std::max(0, static_cast<int>(std::ceil(x - reach)));
        const int to = std::min(count - 1, static_cast<int>(std::floor(x + reach)));
        for (int t = from; t <= to; ++t)
            best[static_cast<size_t>(t)] = std::max(best[static_cast<size_t>(t)], value);
    }
    return best;
}

class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Canvas::setUpFonts()); }
    void TearDown() override { Canvas::tearDownFonts(); }
};

// Every bright texel of a caption (its text) reaches the screen at every
// sub-pixel position of the picture, along its row and along its column: no
// stroke of a glyph is lost when the picture is drawn smaller than it is.
TEST_F(CaptionTest, EveryStrokeOfACaptionReachesTheScreen) {
    constexpr int kInk = 128;
    constexpr int kPhases = 16;
    int captions = 0;
    for (const ImageEntry& entry : kImages) {
        if (!showsCaption(entry)) continue;
        SCOPED_TRACE(entry.name);
        ++captions;
        const CaptionOnly caption = drawCaptionOnly(entry);
        int lost = 0;
        std::string first;
        const auto check = [&](const std::vector<int>& line, const char* along, int index) {
            for (int p = 0; p < kPhases; ++p) {
                const std::vector<double> best = seenAtBest(line, entry.shownScale, p / double(kPhases));
                for (size_t i = 0; i < line.size(); ++i) {
                    if (line[i] < kInk || best[i] >= 0.4 * line[i]) continue;
                    if (lost++ == 0)
                        first = std::string(along) + " " + std::to_string(index) + ", texel " +
                                std::to_string(i) + ": " + std::to_string(line[i]) + " seen as " +
                                std::to_string(best[i]);
                }
            }
        };
        for (int y = 0; y < caption.height; ++y) {
            std::vector<int> row(caption.bright.begin() + static_cast<long>(y) * caption.width,
                                 caption.bright.begin() + static_cast<long>(y + 1) * caption.width);
            check(row, "row", y);
        }
        for (int x = 0; x < caption.width; ++x) {
            std::vector<int> column;
            for (int y = 0; y < caption.height; ++y)
                column.push_back(caption.at(x, y));
            check(column, "column", x);
        }
        EXPECT_EQ(lost, 0) << "first at " << first;
    }
    EXPECT_GT(captions, 0);
}

// On a 960x540 screen a caption's first line of text is at least 14 pixels
// high (Chinese glyphs), and its tag lies inside the picture, off its edges.
TEST_F(CaptionTest, CaptionsAreLegibleOnScreenAndInsideTheirPicture) {
    constexpr int kInk = 128;
    for (const ImageEntry& entry : kImages) {
        if (!showsCaption(entry)) continue;
        SCOPED_TRACE(entry.name);
        const CaptionOnly caption = drawCaptionOnly(entry);
        const auto rowHas = [&](int y, int threshold, const std::vector<int>& values) {
            for (int x = 0; x < caption.width; ++x)
                if (values[static_cast<size_t>(y) * caption.width + x] >= threshold) return true;
            return false;
        };
        int top = 0;
        while (top < caption.height && !rowHas(top, kInk, caption.bright))
            ++top;
        int bottom = top;
        while (bottom < caption.height && rowHas(bottom, kInk, caption.bright))
            ++bottom;
        EXPECT_GE((bottom - top) * entry.shownScale, 14) << "the first line's text is too small to read";

        bool onEdge = rowHas(0, 1, caption.alpha) || rowHas(caption.height - 1, 1, caption.alpha);
        for (int y = 0; y < caption.height; ++y) {
            onEdge = onEdge || caption.alpha[static_cast<size_t>(y) * caption.width] > 0 ||
                     caption.alpha[static_cast<size_t>(y + 1) * caption.width - 1] > 0;
        }
        EXPECT_FALSE(onEdge) << "the tag runs into the picture's edge";
    }
}

} // namespace
} // namespace assetgen
