/*
 * Turns an 8-bit coverage image into a signed distance field stored as bytes. The image is copied
 * into a Field padded by kSpread on every side, with coverage scaled to 0..1. computeGradient must
 * run before transform, because transform reads the gradients at partly covered pixels. One run of
 * the pair measures distances from outside pixels to the shape. The same Field is then inverted
 * and run again to measure the inside distances. The two results are combined, 16 levels per
 * pixel, around 128.
 */
#include "ember/text/DistanceField.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Anti-aliased Euclidean distance transform after Stefan Gustavson's edtaa3:
// edge pixels (partial coverage) start from an estimate of their distance to
// the edge along the local gradient; a two-pass sweep then propagates the
// closest edge pixel's offset to every pixel.

namespace ember {
namespace {

// Also guarantees width and height of at least 7, so the first-column and last-column special
// cases in transform never fall on the same pixel.
constexpr int kSpread = 3;
// Starting distance for empty pixels, and the result of any candidate whose nearest pixel has no
// coverage.
constexpr double kFar = 1000000.0;

// Row-major w by h buffers. distx and disty hold each pixel's position minus that of its nearest
// edge pixel, and dist holds the current best distance.
struct Field {
    int w;
    int h;
    std::vector<double> img;
    std::vector<double> gx, gy;
    std::vector<int> distx, disty;
    std::vector<double> dist;
};

void computeGradient(Field& f) {
    constexpr double kSqrt2 = 1.4142136;
    const int w = f.w;
    // Cleared because the same Field is reused for the inverted image.
    std::fill(f.gx.begin(), f.gx.end(), 0.0);
    std::fill(f.gy.begin(), f.gy.end(), 0.0);
    for (int i = 1; i < f.h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            const double* p = f.img.data();
            // Only interior pixels with partial coverage get a gradient. It is normalized to unit
            // length when nonzero and points toward higher coverage.
            if (p[k] > 0.0 && p[k] < 1.0) {
                double gx = -p[k - w - 1] - kSqrt2 * p[k - 1] - p[k + w - 1] + p[k - w + 1] +
                            kSqrt2 * p[k + 1] + p[k + w + 1];
                double gy = -p[k - w - 1] - kSqrt2 * p[k - w] - p[k - w + 1] + p[k + w - 1] +
                            kSqrt2 * p[k + w] + p[k + w + 1];
                const double length = gx * gx + gy * gy;
                if (length > 0.0) {
                    const double root = std::sqrt(length);
                    gx /= root;
                    gy /= root;
                }
                f.gx[k] = gx;
                f.gy[k] = gy;
            }
        }
    }
}

// Distance from a pixel of coverage a to the edge through it, along the
// gradient (gx, gy).
double edgeDistance(double gx, double gy, double a) {
    // Falls back to a plain coverage estimate, for example a = 0.25 gives 0.25. The result is
    // positive below half coverage and negative above it.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // With gx = gy = 0.7071, a1 = 0.5. Then a = 0.25 takes the first branch: 0.7071 - sqrt(0.25) =
    // 0.207.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Distance from the pixel whose closest edge pixel lies at offset (xi, yi),
// reached through candidate c whose own offset is (xc, yc).
double candidateDistance(const Field& f, int c, int xc, int yc, int xi, int yi) {
    // Steps back from candidate c by its stored offset to reach the edge pixel it points at.
    const int closest = c - xc - yc * f.w;
    double a = std::clamp(f.img[static_cast<size_t>(closest)], 0.0, 1.0);
    if (a == 0.0) return kFar;
    const double dx = xi, dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    const double df =
        di == 0.0 ? edgeDistance(f.gx[static_cast<size_t>(closest)], f.gy[static_cast<size_t>(closest)], a)
                  : edgeDistance(dx, dy, a);
    return di + df;
}

void transform(Field& f) {
    const int w = f.w, h = f.h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Empty pixels start at kFar, partly covered ones at their edge estimate and fully covered
    // ones at 0; every offset starts at zero.
    for (size_t i = 0; i < n; ++i) {
        f.distx[i] = 0;
        f.disty[i] = 0;
        if (f.img[i] <= 0.0)
            f.dist[i] = kFar;
        else if (f.img[i] < 1.0)
            f.dist[i] = edgeDistance(f.gx[i], f.gy[i], f.img[i]);
        else
            f.dist[i] = 0.0;
    }

    // A candidate must beat the current distance by more than this margin, so rounding noise
    // cannot keep setting changed and repeating the loop.
    constexpr double kEpsilon = 1e-3;
    bool changed = false;
    // Tries neighbour c of pixel i, whose closest edge pixel is one step
    // (dx, dy) further away from i than from c.
    auto relax = [&](int i, int c, int dx, int dy, double& old) {
        // Pixel i lies one step (dx, dy) past c, so the offset to c's nearest edge pixel grows by
        // that step. For the pixel above i, dy is 1.
        const int cx = f.distx[static_cast<size_t>(c)], cy = f.disty[static_cast<size_t>(c)];
        const int nx = cx + dx, ny = cy + dy;
        const double d = candidateDistance(f, c, cx, cy, nx, ny);
        if (d < old - kEpsilon) {
            f.distx[static_cast<size_t>(i)] = nx;
            f.disty[static_cast<size_t>(i)] = ny;
            f.dist[static_cast<size_t>(i)] = d;
            old = d;
            changed = true;
        }
    };
    auto distAt = [&](int i) { return f.dist[static_cast<size_t>(i)]; };

    // The downward and upward sweeps repeat until a full round improves no pixel.
    do {
        changed = false;
        // Downwards: from above and from the left, then from the right.
        for (int y = 1; y < h; ++y) {
            int i = y * w;
            double old = distAt(i);
            // Pixels at zero or negative distance, which are fully covered or more than half
            // covered, are never changed.
            if (old > 0) {
                relax(i, i - w, 0, 1, old);
                relax(i, i - w + 1, -1, 1, old);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                old = distAt(i);
                if (old <= 0) continue;
                relax(i, i - 1, 1, 0, old);
                relax(i, i - w - 1, 1, 1, old);
                relax(i, i - w, 0, 1, old);
                relax(i, i - w + 1, -1, 1, old);
            }
            old = distAt(i);
            if (old > 0) {
                relax(i, i - 1, 1, 0, old);
                relax(i, i - w - 1, 1, 1, old);
                relax(i, i - w, 0, 1, old);
            }
            // A right-to-left sweep then brings distances in from the right neighbour, which the
            // left-to-right sweep could not use.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) {
                old = distAt(i);
                if (old <= 0) continue;
                relax(i, i + 1, -1, 0, old);
            }
        }
        // Upwards: from below and from the right, then from the left.
        for (int y = h - 2; y >= 0; --y) {
            // The mirror of the downward sweep; the last column has no lower-right neighbour and
            // the first has no lower-left one.
            int i = y * w + w - 1;
            double old = distAt(i);
            if (old > 0) {
                relax(i, i + w, 0, -1, old);
                relax(i, i + w - 1, 1, -1, old);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                old = distAt(i);
                if (old <= 0) continue;
                relax(i, i + 1, -1, 0, old);
                relax(i, i + w + 1, -1, -1, old);
                relax(i, i + w, 0, -1, old);
                relax(i, i + w - 1, 1, -1, old);
            }
            old = distAt(i);
            if (old > 0) {
                relax(i, i + 1, -1, 0, old);
                relax(i, i + w + 1, -1, -1, old);
                relax(i, i + w, 0, -1, old);
            }
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) {
                old = distAt(i);
                if (old <= 0) continue;
                relax(i, i - 1, 1, 0, old);
            }
        }
    } while (changed);
}

} // namespace

std::vector<unsigned char> makeDistanceField(const unsigned char* coverage, long width, long height) {
    std::vector<unsigned char> out;
    // Null or non-positive sizes give an empty vector.
    if (!coverage || width <= 0 || height <= 0) return out;
    Field f;
    // For example, a 10 by 5 image gives a 16 by 11 field, which is 176 bytes.
    f.w = static_cast<int>(width) + 2 * kSpread;
    f.h = static_cast<int>(height) + 2 * kSpread;
    const size_t n = static_cast<size_t>(f.w) * static_cast<size_t>(f.h);
    f.img.assign(n, 0.0);
    f.gx.assign(n, 0.0);
    f.gy.assign(n, 0.0);
    f.distx.assign(n, 0);
    f.disty.assign(n, 0);
    f.dist.assign(n, 0.0);
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            f.img[static_cast<size_t>((y + kSpread) * f.w + x + kSpread)] =
                coverage[static_cast<size_t>(y * width + x)] / 255.0;
        }
    }

    computeGradient(f);
    transform(f);
    // Copied because the second run overwrites f.dist. Negative values, found at edge pixels more
    // than half covered, are clamped to 0.
    std::vector<double> outside(f.dist);
    for (double& d : outside)
        d = std::max(d, 0.0);

    // After inversion, distances measure how far inside pixels lie from the edge, so the gradients
    // must be recomputed for the new image.
    for (double& v : f.img)
        v = 1.0 - v;
    computeGradient(f);
    transform(f);
    // A reference, not a copy: the second run's distances are reused in place.
    std::vector<double>& inside = f.dist;
    for (double& d : inside)
        d = std::max(d, 0.0);

    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // A pixel 2 px outside gives 96 and one 2 px inside gives 160. An all-zero image gives
        // kFar outside everywhere, so every byte clamps to 0.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        out[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return out;
}

} // namespace ember
