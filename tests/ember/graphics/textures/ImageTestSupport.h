#pragma once

#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/textures/Image.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace ember::test {

struct ReleaseImage {
    void operator()(Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<Image, ReleaseImage>;

// Decodes from a heap copy of exactly the file's size, so a read past its
// end is caught by the address sanitizer.
inline ImagePtr decode(const Bytes& file, bool* ok = nullptr) {
    ImagePtr image(new Image());
    std::unique_ptr<unsigned char[]> copy(new unsigned char[file.size() > 0 ? file.size() : 1]);
    if (!file.empty()) std::memcpy(copy.get(), file.data(), file.size());
    const bool decoded = image->initWithImageData(copy.get(), static_cast<ssize_t>(file.size()));
    if (ok) *ok = decoded;
    return image;
}

// The decoded pixels, as a copy.
inline Bytes pixelsOf(const Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

inline void expectEmpty(const Image& image, const std::string& what) {
    EXPECT_EQ(image.getData(), nullptr) << what;
    EXPECT_EQ(image.getDataLen(), 0) << what;
    EXPECT_EQ(image.getWidth(), 0) << what;
    EXPECT_EQ(image.getNumberOfMipmaps(), 0) << what;
}

inline void expectFails(const Bytes& file, const std::string& what) {
    bool ok = true;
    ImagePtr image = decode(file, &ok);
    EXPECT_FALSE(ok) << what;
    expectEmpty(*image, what);
}

// Every cut of a valid file, from one byte to all but the last, must fail.
inline void expectEveryPrefixFails(const Bytes& file, const std::string& what, size_t from = 1) {
    for (size_t length = from; length < file.size(); ++length) {
        expectFails(Bytes(file.begin(), file.begin() + static_cast<long>(length)),
                    what + " cut to " + std::to_string(length) + " bytes");
    }
}

// Runs every test with a configuration that knows no GPU (every capability
// false), so compressed data goes through the software decoders.
class ImageDecodingTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

} // namespace ember::test
