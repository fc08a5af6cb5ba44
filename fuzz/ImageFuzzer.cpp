// One libFuzzer entry for every image decoder: the build compiles this file
// once per decoder with EMBER_FUZZ_DECODER naming the member to call, or
// initWithImageData for the whole path (unwrapping and detection included).
#include "ember/graphics/textures/Image.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzedImage : public ember::Image {
public:
    using ember::Image::initWithATITCData;
    using ember::Image::initWithETCData;
    using ember::Image::initWithJpgData;
    using ember::Image::initWithPngData;
    using ember::Image::initWithPVRData;
    using ember::Image::initWithS3TCData;
    using ember::Image::initWithTGAData;
    using ember::Image::initWithTiffData;
    using ember::Image::initWithWebpData;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* image = new FuzzedImage();
    if (image->EMBER_FUZZ_DECODER(data, static_cast<ssize_t>(size))) {
        // Touch every byte handed out, so a short or uninitialised block shows.
        volatile unsigned sum = 0;
        for (ssize_t i = 0; i < image->getDataLen(); ++i)
            sum = sum + image->getData()[i];
        for (int level = 0; level < image->getNumberOfMipmaps(); ++level) {
            const ember::MipmapInfo& info = image->getMipmaps()[level];
            for (int32_t i = 0; i < info.len; ++i)
                sum = sum + info.address[i];
        }
    }
    image->release();
    return 0;
}
