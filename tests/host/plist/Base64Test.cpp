/*
 * Checks the Base64 codec against known vectors in both directions, then with layout white space
 * and with malformed text. decodeBase64 reports success through its return value and fills the
 * byte vector it is given.
 */
#include "host/plist/Base64.h"

#include <gtest/gtest.h>

namespace host {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\0", 3), "//4A"},
    };
    // Each pair is checked both ways, so the encoder must pad exactly and the decoder must undo it
    // byte for byte, including for the empty input.
    for (const auto& [plain, encoded] : cases) {
        std::vector<uint8_t> plainBytes = bytesOf(plain);
        EXPECT_EQ(encodeBase64(plainBytes), encoded);
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(decodeBase64(encoded, decoded)) << encoded;
        EXPECT_EQ(decoded, plainBytes) << encoded;
    }
}

TEST(Base64, SkipsXmlWhiteSpaceAndToleratesMissingPadding) {
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(decodeBase64("\n\tZm9v\n\tYmE\r\n", decoded));
    EXPECT_EQ(decoded, bytesOf("fooba"));
}

TEST(Base64, RefusesMalformedText) {
    // Unpadded "YmE" is accepted above, but partial padding such as "Zg=" is refused here, as are
    // stray characters and a lone leftover character.
    for (const char* bad : {"Zm9v!", "Z", "Zm9vY", "Zg=a", "Zg===", "====", "Zm9=v", "Zg="}) {
        std::vector<uint8_t> decoded;
        EXPECT_FALSE(decodeBase64(bad, decoded)) << bad;
    }
}

} // namespace
} // namespace host
