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
        // A legal image may be a gigabyte: reading all of it in this
        // instrumented loop would time out. Both ends of every block and a
        // few thousand bytes between show a block shorter than it claims.
        volatile unsigned sum = 0;
        auto sample = [&sum](const unsigned char* bytes, size_t length) {
            if (length == 0) return;
            const size_t step = length / 4096 + 1;
            for (size_t i = 0; i < length; i += step)
                sum = sum + bytes[i];
            sum = sum + bytes[length - 1];
        };
        sample(image->getData(), static_cast<size_t>(image->getDataLen()));
        for (int level = 0; level < image->getNumberOfMipmaps(); ++level) {
            const ember::MipmapInfo& info = image->getMipmaps()[level];
            sample(info.address, static_cast<size_t>(info.len));
        }
    }
    image->release();
    return 0;
}
