/*
 * Feeds byte strings to the base64 decoders and checks the decoded bytes, the returned length, the
 * error count and the text printed on error. base64DecodeInto writes into a caller buffer.
 * base64Decode allocates the output block, which the tests release with std::free through Block.
 * Further cases cover sizing of a very large input and random inputs.
 */
#include "ember/foundation/utils/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

using ember::base64Decode;
using ember::base64DecodeInto;

namespace {

// Lets a unique_ptr release the blocks base64Decode returns, by calling std::free.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;

const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

// The two error rows end with a lone digit before '='. That gives fewer than 8 bits for a byte, so
// one error is returned and the stderr line is printed.
TEST(Base64DecodeInto, DecodesGroupsPaddingAndSkippedBytes) {
    using namespace std::string_literals;
    const struct {
        std::string input;
        std::string expected;
        int errors;
    } cases[] = {
        {"TWFu", "Man", 0},
        {"TWE=", "Ma", 0},
        {"TQ==", "M", 0},
        {"/+9z", "\xFF\xEF\x73", 0},
        {"TWFuTQ", "Man", 0}, // a partial group with no '=' is dropped
        {"TWF", "", 0},
        {"TW\r\nF u", "Man", 0}, // bytes outside the alphabet are skipped
        {"TW\0Fu"s, "Man", 0},   // the zero byte too, not read as a digit
        {"TWFu=TWFu", "Man", 0}, // the first '=' ends the input
        {"", "", 0},
        {"T=", "", 1},
        {"TWFuT=", "Man", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        // The room is input/4*3+3 bytes, for example 6 for four digits, filled with '?' so that
        // stray writes show up. length starts at 99 so the test can see it being set.
        std::string out(c.input.size() / 4 * 3 + 3, '?');
        size_t length = 99;
        testing::internal::CaptureStderr();
        const int errors = base64DecodeInto(bytesOf(c.input), c.input.size(),
                                            reinterpret_cast<unsigned char*>(&out[0]), &length);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, c.errors);
        if (errors == 0) {
            EXPECT_EQ(out.substr(0, length), c.expected);
            EXPECT_EQ(stderrText, "");
        } else {
            EXPECT_EQ(stderrText, "base64Decode: encoding incomplete: at least 2 bits missing\n");
        }
    }
}

TEST(Base64Decode, ReturnsANewBlockWithTheDecodedBytes) {
    // Sixteen digits with two '=' decode to 12 - 2 = 10 bytes.
    const std::string input = "TWFueSBoYW5kcw==";
    unsigned char* out = nullptr;
    const ssize_t length = base64Decode(bytesOf(input), input.size(), &out);
    Block owned(out);
    ASSERT_EQ(length, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), "Many hands");
}

TEST(Base64Decode, ErrorPrintsToStandardOutputAndFreesTheBlock) {
    const std::string input = "TWFuT=";
    // A non-null starting value shows that an error sets out back to nullptr.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const ssize_t length = base64Decode(bytesOf(input), input.size(), &out);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    const std::string stdoutText = testing::internal::GetCapturedStdout();
    EXPECT_EQ(length, 0);
    EXPECT_EQ(out, nullptr);
    // The stdout message has no trailing newline.
    EXPECT_EQ(stdoutText, "Base64Utils: error decoding");
    EXPECT_EQ(stderrText, "base64Decode: encoding incomplete: at least 2 bits missing\n");
}

TEST(Base64Decode, OutputRoomIsExactForInputsWhereFloatSizingFallsShort) {
    // 2^26 + 4 rounds down to 2^26 as a float, which would leave the block two
    // bytes short of the 3 * 2^24 + 3 that these digits decode to.
    const std::string input((size_t(1) << 26) + 4, 'A');
    unsigned char* out = nullptr;
    const ssize_t length = base64Decode(bytesOf(input), input.size(), &out);
    Block owned(out);
    // The first 2^26 digits form 2^24 groups, which is 3*2^24 bytes, and the last 4 digits add 3
    // more. All 'A' digits make zero bytes, so the final byte must be 0 if it was written inside
    // the block.
    ASSERT_EQ(length, 3 * (ssize_t(1) << 24) + 3);
    EXPECT_EQ(out[length - 1], 0);
}

TEST(Base64Robustness, RandomInputsNeverCrash) {
    using namespace std::string_literals;
    // The fixed seed makes any failing input reproducible.
    std::mt19937 rng(42);
    const std::string pieces = "ABCxyz019+/=\n \0\x80\xFF"s;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) {
        std::string input(rng() % 64, ' ');
        for (char& c : input) {
            // Odd iterations draw from alphabet digits, '=', whitespace, the zero byte and high
            // bytes. Even iterations use raw random bytes.
            c = i % 2 ? pieces[rng() % pieces.size()] : static_cast<char>(rng());
        }
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const ssize_t length = base64Decode(bytesOf(input), input.size(), &out);
        Block owned(out);
        // No input may decode to more than input/4*3+2 bytes. The captured output is read back
        // only to stop the capture.
        EXPECT_LE(length, static_cast<ssize_t>(input.size() / 4 * 3 + 2));
        if (length > 0) {
            EXPECT_NE(out, nullptr);
        }
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}
