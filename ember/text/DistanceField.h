#pragma once

#include <vector>

namespace ember {

// A signed distance field of an 8-bit coverage image of width x height:
// (width + 6) x (height + 6) bytes, the image 3 pixels in from every side.
// 128 on the edge, more inside, less outside, 16 levels a pixel. Empty for
// an empty image.
std::vector<unsigned char> makeDistanceField(const unsigned char* coverage, long width, long height);

} // namespace ember
