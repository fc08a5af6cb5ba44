/*
 * Exercises the inflating routines on zlib and gzip streams made here with zlib itself, on a
 * prebuilt file that inflates past the size limit, and on the EMZ container: a 16-byte header with
 * a signature, big-endian type and version and a big-endian payload length at byte 12, followed by
 * a zlib stream, optionally scrambled by a key stream from byte 12 on. The two call wrappers
 * preset the output pointer to the address 1, and the length to -1, so a test can tell that a
 * failing call reset them, and hand any returned buffer to a Block released with std::free. Random
 * inputs come from seeded generators, so every run sees the same bytes.
 */
#include "ember/foundation/utils/ZipUtils.h"

#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ember::ZipUtils;

namespace {

using Bytes = std::vector<unsigned char>;

// Owns buffers handed back by the routines; they are released with std::free rather than delete,
// and a null Block releases nothing.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;

// Compressible text with enough variety that the stream is not trivial.
Bytes sampleText(size_t size) {
    // Appends lines "room N item M" with N cycling through 0 to 96 until the size is reached, then
    // cuts the last line: for size 10 the first 14-byte line "room 0 item 0\n" is cut to its first
    // 10 bytes.
    Bytes out;
    out.reserve(size);
    for (size_t i = 0; out.size() < size; ++i) {
        const std::string line = "room " + std::to_string(i % 97) + " item " + std::to_string(i) + "\n";
        out.insert(out.end(), line.begin(), line.end());
    }
    out.resize(size);
    return out;
}

Bytes randomBytes(std::mt19937& rng, size_t size) {
    Bytes out(size);
    for (auto& b : out) {
        // Only the low byte of each 32-bit draw is kept.
        b = static_cast<unsigned char>(rng());
    }
    return out;
}

Bytes zlibCompress(const Bytes& data) {
    // compressBound is the largest output compress2 can produce, so one call suffices; compress2
    // then lowers size to the bytes written, which the resize keeps.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), Z_BEST_COMPRESSION), Z_OK);
    out.resize(size);
    return out;
}

Bytes gzipCompress(const Bytes& data) {
    z_stream s{};
    // Window bits of 15 + 16 make deflate wrap the stream in a gzip header and trailer instead of
    // a zlib one.
    EXPECT_EQ(deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer is sized so a single Z_FINISH call can end the stream, which the expectation
    // below checks; total_out then gives the real length.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Writes value into width bytes at offset at, most significant first: 0x0102 with width 2 gives
// 0x01 then 0x02, and bytes above width are dropped.
void putBigEndian(Bytes& b, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        b[at + i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
    }
}

// A container around zlib's own stream; "EMZp" ones are scrambled.
Bytes makeEMZ(const Bytes& payload, const char* signature = "EMZ!", uint32_t type = 0, uint32_t version = 0) {
    // Header layout: signature in bytes 0 to 3, type in 4 and 5, version in 6 and 7, zeros in 8 to
    // 11, the uncompressed payload length in 12 to 15, then the zlib stream.
    const Bytes stream = zlibCompress(payload);
    Bytes out(16, 0);
    std::memcpy(out.data(), signature, 4);
    putBigEndian(out, 4, type, 2);
    putBigEndian(out, 6, version, 2);
    putBigEndian(out, 12, static_cast<uint32_t>(payload.size()), 4);
    out.insert(out.end(), stream.begin(), stream.end());
    // The key stream runs over the whole buffer, so in a scrambled container the length field at
    // byte 12 is scrambled too.
    if (signature[3] == 'p') {
        ZipUtils::applyEMZKeyStream(out.data(), static_cast<ssize_t>(out.size()));
    }
    return out;
}

// Reads the index-th 32-bit word after the 12-byte header, low byte first; the tests only compare
// words with zero or with each other.
uint32_t wordAt(const Bytes& b, size_t index) {
    const unsigned char* p = b.data() + 12 + index * 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct Inflated {
    int err;
    ssize_t length;
    Block block;
};

// Taking the input by value lets tests pass temporaries and prefixes; the routine reads this copy.
Inflated inflateWithHint(Bytes input, ssize_t hint) {
    // Address 1 and length -1 are not results a call can return, so finding them unchanged would
    // show the outputs were left unset.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    ssize_t length = -1;
    const int err = ZipUtils::inflateMemoryWithHint(input.data(), static_cast<ssize_t>(input.size()), &out,
                                                    &length, hint);
    return {err, length, Block(out)};
}

struct Unpacked {
    int length;
    Block block;
};

Unpacked unpack(Bytes& container) {
    // Takes the container by non-const reference because the routine is given a mutable pointer;
    // its int result is the length or -1.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length =
        ZipUtils::inflateEMZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out);
    return {length, Block(out)};
}

} // namespace

TEST(ZipUtilsInflate, ZlibAndGzipStreamsInflateThroughTheSameRoutine) {
    const Bytes data = sampleText(10000);
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {{"zlib", zlibCompress(data)}, {"gzip", gzipCompress(data)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 16-byte hint has to double ten times to hold the result.
        Inflated r = inflateWithHint(c.stream, 16);
        ASSERT_EQ(r.err, Z_OK);
        ASSERT_EQ(r.length, static_cast<ssize_t>(data.size()));
        EXPECT_EQ(std::memcmp(r.block.get(), data.data(), data.size()), 0);
    }
}

TEST(ZipUtilsInflate, ShortFormsReturnTheLengthAndGrowPastTheDefaultHint) {
    const Bytes data = sampleText(300 * 1024);
    Bytes stream = gzipCompress(data);
    unsigned char* out = nullptr;
    // The three-argument form takes no hint and returns the length itself instead of an error
    // code.
    const ssize_t length = ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &out);
    // Handed to a Block before any assertion, so a failing ASSERT still frees it.
    Block owned(out);
    ASSERT_EQ(length, static_cast<ssize_t>(data.size()));
    EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
}

TEST(ZipUtilsInflate, HintOfZeroOrLessStillGrows) {
    const Bytes data = sampleText(5000);
    // Neither a zero nor a negative hint may stop the buffer from growing to the full 5000 bytes.
    for (ssize_t hint : {0, -7}) {
        SCOPED_TRACE(hint);
        Inflated r = inflateWithHint(zlibCompress(data), hint);
        ASSERT_EQ(r.err, Z_OK);
        EXPECT_EQ(r.length, static_cast<ssize_t>(data.size()));
    }
}

// A few hundred kilobytes of gzip that would inflate to more than the limit,
// written once by the build (ZipBombWriter.cpp).
TEST(ZipUtilsInflate, AStreamInflatingPastTheLimitIsRefused) {
    // The file is written by the build before the tests run; if it is missing the test fails here
    // with its path in the message.
    std::ifstream file(ZIP_BOMB_PATH, std::ios::binary);
    ASSERT_TRUE(file) << "no " << ZIP_BOMB_PATH;
    const Bytes bomb{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bomb.empty());

    // Starting from a zero hint, growth must still stop at the limit, reporting Z_MEM_ERROR with
    // no buffer and a zero length.
    Inflated r = inflateWithHint(bomb, 0);
    EXPECT_EQ(r.err, Z_MEM_ERROR);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.block, nullptr);
}

TEST(ZipUtilsInflate, EveryTruncationEndsWithADataError) {
    const Bytes data = sampleText(2000);
    for (const Bytes& stream : {zlibCompress(data), gzipCompress(data)}) {
        // Every strict prefix, from empty to one byte short, must be refused for both wrappers.
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            // Even where some bytes could already be inflated, a cut stream returns nothing
            // partial.
            Inflated r = inflateWithHint(Bytes(stream.begin(), stream.begin() + cut), 64);
            EXPECT_EQ(r.err, Z_DATA_ERROR);
            EXPECT_EQ(r.block, nullptr);
            EXPECT_EQ(r.length, 0);

            Bytes prefix(stream.begin(), stream.begin() + cut);
            unsigned char* out = reinterpret_cast<unsigned char*>(1);
            // The four-argument short form reports the same failure as a length of 0 and a null
            // output.
            EXPECT_EQ(ZipUtils::inflateMemoryWithHint(prefix.data(), static_cast<ssize_t>(cut), &out, 64), 0);
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(ZipUtilsInflate, CorruptStreamsAndDictionaryRequestsAreDataErrors) {
    const std::string garbage = "this is not a zlib stream at all";
    Inflated r = inflateWithHint(Bytes(garbage.begin(), garbage.end()), 64);
    EXPECT_EQ(r.err, Z_DATA_ERROR);
    EXPECT_EQ(r.block, nullptr);

    // A stream made against a preset dictionary asks for it, which we never have.
    const Bytes data = sampleText(500);
    const std::string dictionary = "room item";
    z_stream s{};
    // deflateSetDictionary marks the zlib header as needing a preset dictionary; the routine must
    // turn zlib's request for it into Z_DATA_ERROR.
    ASSERT_EQ(deflateInit(&s, Z_DEFAULT_COMPRESSION), Z_OK);
    ASSERT_EQ(deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dictionary.data()),
                                   static_cast<uInt>(dictionary.size())),
              Z_OK);
    Bytes stream(deflateBound(&s, data.size()));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = stream.data();
    s.avail_out = static_cast<uInt>(stream.size());
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    stream.resize(s.total_out);
    deflateEnd(&s);
    r = inflateWithHint(stream, 64);
    EXPECT_EQ(r.err, Z_DATA_ERROR);
    EXPECT_EQ(r.block, nullptr);
}

// Both magic bytes and at least two bytes are needed; a one-byte buffer or a null pointer is
// refused even with the right first byte.
TEST(ZipUtilsDetect, MagicAndMinimumLength) {
    const unsigned char gzip[] = {0x1F, 0x8B};
    const unsigned char notGzip[] = {0x1F, 0x8C};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(notGzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));

    // Only the two signatures pass, and only with the full 16-byte header present; 15 bytes with a
    // right signature are refused.
    const struct {
        const char* magic;
        ssize_t length;
        bool expected;
    } cases[] = {
        {"EMZ!", 16, true}, {"EMZp", 16, true}, {"EMZ!", 15, false}, {"EMZx", 16, false}, {"CCZ!", 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.magic) + " " + std::to_string(c.length));
        Bytes buffer(static_cast<size_t>(c.length), 0);
        std::memcpy(buffer.data(), c.magic, 4);
        EXPECT_EQ(ZipUtils::isEMZBuffer(buffer.data(), c.length), c.expected);
    }
    EXPECT_FALSE(ZipUtils::isEMZBuffer(nullptr, 16));
}

// Only type 0 unpacks; the plain signature accepts versions 0 and 2 but not 3, while the scrambled
// one already refuses version 1, so which versions pass depends on the signature.
TEST(ZipUtilsContainer, HeaderFieldsDecideWhetherItUnpacks) {
    const Bytes data = sampleText(3000);
    const struct {
        const char* signature;
        uint32_t type;
        uint32_t version;
        bool unpacks;
    } cases[] = {
        {"EMZ!", 0, 0, true},  {"EMZ!", 0, 2, true},  {"EMZ!", 0, 3, false},
        {"EMZ!", 1, 0, false}, {"EMZp", 0, 0, true},  {"EMZp", 0, 1, false},
        {"EMZp", 1, 0, false}, {"EMZx", 0, 0, false}, {"CCZ!", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.signature) + " type " + std::to_string(c.type) + " version " +
                     std::to_string(c.version));
        Bytes container = makeEMZ(data, c.signature, c.type, c.version);
        Unpacked r = unpack(container);
        if (c.unpacks) {
            ASSERT_EQ(r.length, static_cast<int>(data.size()));
            EXPECT_EQ(std::memcmp(r.block.get(), data.data(), data.size()), 0);
        } else {
            EXPECT_EQ(r.length, -1);
            EXPECT_EQ(r.block, nullptr);
        }
    }
}

TEST(ZipUtilsContainer, ScrambledContainerBeyondTheFullyScrambledWordsRoundTrips) {
    // Random bytes barely compress, so the stream runs well past 512 words.
    std::mt19937 rng(7);
    // The container must exceed 2412 bytes, so its words reach both the first 512 and the
    // every-64th words after them, and unscrambling of both parts is checked.
    const Bytes data = randomBytes(rng, 8192);
    Bytes plain = makeEMZ(data, "EMZ!");
    Bytes scrambled = makeEMZ(data, "EMZp");
    ASSERT_GT(scrambled.size(), 12u + 4u * 600u);
    // Type, version and the zero bytes are untouched by the key stream, while the length field in
    // bytes 12 to 15 changes.
    EXPECT_EQ(std::memcmp(scrambled.data() + 4, plain.data() + 4, 8), 0);
    EXPECT_NE(std::memcmp(scrambled.data() + 12, plain.data() + 12, 4), 0);

    Unpacked r = unpack(scrambled);
    ASSERT_EQ(r.length, static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(r.block.get(), data.data(), data.size()), 0);
}

TEST(ZipUtilsContainer, KeyStreamCoversTheFirst512WordsThenEvery64th) {
    // 714 words: the first 512 plus words 512, 576, 640 and 704 are scrambled, and the other 198
    // stay zero.
    const size_t words = 512 + 64 * 3 + 10;
    // Three spare bytes: a partial last word is left alone.
    Bytes buffer(12 + words * 4 + 3, 0);
    // On an all-zero buffer a non-zero word is read as scrambled, so this also requires each key
    // word used to change a zero word.
    ZipUtils::applyEMZKeyStream(buffer.data(), static_cast<ssize_t>(buffer.size()));
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(buffer[i], 0) << "header byte " << i;
    }
    for (size_t i = 0; i < words; ++i) {
        const bool scrambled = i < 512 || (i - 512) % 64 == 0;
        EXPECT_EQ(wordAt(buffer, i) != 0, scrambled) << "word " << i;
    }
    for (size_t i = buffer.size() - 3; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0) << "tail byte " << i;
    }
}

TEST(ZipUtilsContainer, KeyStreamWrapsAfter1024Words) {
    // Word 512 + 64 * 512 takes the 1025th key-stream word, which is the first again.
    const size_t words = 512 + 64 * 512 + 1;
    Bytes buffer(12 + words * 4, 0);
    ZipUtils::applyEMZKeyStream(buffer.data(), static_cast<ssize_t>(buffer.size()));
    EXPECT_EQ(wordAt(buffer, words - 1), wordAt(buffer, 0));
    EXPECT_NE(wordAt(buffer, words - 1 - 64), wordAt(buffer, 0));
}

TEST(ZipUtilsContainer, BuffersShorterThanTheHeaderAreRefused) {
    const Bytes data = sampleText(100);
    for (const char* signature : {"EMZ!", "EMZp"}) {
        const Bytes whole = makeEMZ(data, signature);
        // Every length from 0 to 15 is shorter than the header and must be refused, even when the
        // signature bytes are present.
        for (size_t length = 0; length < 16; ++length) {
            SCOPED_TRACE(std::string(signature) + " " + std::to_string(length));
            // Exactly sized, so any read past the end is caught.
            Bytes prefix(whole.begin(), whole.begin() + length);
            Unpacked r = unpack(prefix);
            EXPECT_EQ(r.length, -1);
            EXPECT_EQ(r.block, nullptr);
        }
    }
    // A null buffer with a plausible length is refused and the output reset to null.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateEMZBuffer(nullptr, 64, &out), -1);
    EXPECT_EQ(out, nullptr);
}

// makeEMZ uses the plain signature here, so the length field can be overwritten in place without
// rescrambling.
TEST(ZipUtilsContainer, HeaderLengthMustMatchTheStreamAndFitAnInt) {
    const Bytes data = sampleText(3000);
    const struct {
        uint32_t claimed;
        const char* why;
    } cases[] = {
        {3001, "stream shorter than claimed"},
        {2999, "stream longer than claimed"},
        {uint32_t(ZipUtils::MAX_INFLATED_SIZE) + 1, "above the inflation limit"},
        {0x80000000u, "above INT_MAX"},
        {0xFFFFFFFFu, "would turn negative"},
    };
    // Claims of 3001 and 2999 both fail, so the length must match exactly; 0xFFFFFFFF read as an
    // int would be -1, the refusal value itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes container = makeEMZ(data);
        putBigEndian(container, 12, c.claimed, 4);
        Unpacked r = unpack(container);
        EXPECT_EQ(r.length, -1);
        EXPECT_EQ(r.block, nullptr);
    }
}

TEST(ZipUtilsContainer, ClaimsTheStreamCannotReachAreRefusedBeforeAllocating) {
    // LargestAllocation records the biggest single allocation and works only with the address
    // sanitizer, so elsewhere the test is skipped.
    if (!ember::test::LargestAllocation::available()) GTEST_SKIP() << "needs the address sanitizer";
    {
        Bytes container = makeEMZ(sampleText(100));
        // A 200 MiB claim behind about a hundred bytes of stream must be refused while no
        // allocation reaches 1 MiB, so the claim is judged against the stream before a buffer is
        // made for it.
        putBigEndian(container, 12, 200u << 20, 4);
        ember::test::LargestAllocation watch;
        Unpacked r = unpack(container);
        EXPECT_EQ(r.length, -1);
        EXPECT_LT(watch.bytes(), size_t(1) << 20);
    }
    // The most compressible data still fits the bound.
    const Bytes zeros(8u << 20, 0);
    // 8 MiB of zeros compress very far, yet their true length must still pass whatever bound is
    // applied.
    Bytes container = makeEMZ(zeros);
    Unpacked r = unpack(container);
    ASSERT_EQ(r.length, static_cast<int>(zeros.size()));
    EXPECT_EQ(std::memcmp(r.block.get(), zeros.data(), zeros.size()), 0);
}

TEST(ZipUtilsContainer, EmptyPayloadUnpacksToZeroBytes) {
    Bytes container = makeEMZ(Bytes());
    Unpacked r = unpack(container);
    EXPECT_EQ(r.length, 0);
    // An empty payload yields length 0 and still a non-null buffer, which the caller frees.
    EXPECT_NE(r.block, nullptr);
}

// Over 600 seeded rounds, i % 3 picks pure random bytes, random bytes under a zlib header, or a
// real stream with one to four bytes damaged and then cut to a random length; the hint is random
// below 64.
TEST(ZipUtilsRobustness, RandomAndDamagedStreamsNeverCrash) {
    std::mt19937 rng(1234);
    const Bytes data = sampleText(4000);
    const Bytes streams[] = {zlibCompress(data), gzipCompress(data)};
    for (int i = 0; i < 600; ++i) {
        Bytes input;
        switch (i % 3) {
        case 0:
            input = randomBytes(rng, rng() % 512);
            break;
        case 1:
            // A real header makes zlib go further into the random body.
            input = randomBytes(rng, rng() % 512);
            if (input.size() >= 2) {
                input[0] = 0x78;
                input[1] = 0x9C;
            }
            break;
        default:
            // i % 3 == 2 occurs for both even and odd i, so both the zlib and the gzip stream get
            // damaged.
            input = streams[i % 2];
            // XOR with a value from 1 to 255 always changes the chosen byte; a byte may be picked
            // twice.
            for (unsigned flips = 1 + rng() % 4; flips > 0; --flips) {
                input[rng() % input.size()] ^= static_cast<unsigned char>(1 + rng() % 255);
            }
            input.resize(rng() % (input.size() + 1));
            break;
        }
        Inflated r = inflateWithHint(input, static_cast<ssize_t>(rng() % 64));
        // Only consistency is checked: success hands back a buffer, failure hands back none and a
        // zero length.
        if (r.err == Z_OK) {
            EXPECT_NE(r.block, nullptr);
        } else {
            EXPECT_EQ(r.block, nullptr);
            EXPECT_EQ(r.length, 0);
        }
    }
}

// The same check for containers: every third one is random bytes behind a valid header, the rest
// are real containers damaged and cut like the streams above.
TEST(ZipUtilsRobustness, RandomAndDamagedContainersNeverCrash) {
    std::mt19937 rng(99);
    const Bytes data = sampleText(3000);
    for (int i = 0; i < 600; ++i) {
        const char* signature = i % 2 ? "EMZp" : "EMZ!";
        Bytes container;
        if (i % 3 == 0) {
            // Random body behind a valid header claiming a modest length.
            container = randomBytes(rng, 16 + rng() % 512);
            std::memcpy(container.data(), signature, 4);
            // Writing 0 as four bytes at offset 4 clears both type and version, values the header
            // checks accept, so the random body is what gets tested.
            putBigEndian(container, 4, 0, 4);
            // Claims stay below 65536, so a random header never asks for a large buffer.
            putBigEndian(container, 12, rng() % 65536, 4);
            if (signature[3] == 'p') {
                ZipUtils::applyEMZKeyStream(container.data(), static_cast<ssize_t>(container.size()));
            }
        } else {
            container = makeEMZ(data, signature);
            for (unsigned flips = 1 + rng() % 4; flips > 0; --flips) {
                // Leave the length field and the scrambling flag be: damage
                // there is covered above and could ask for gigabytes.
                size_t at = rng() % container.size();
                // Byte 3 tells the signatures apart and bytes 12 to 15 hold the length; a hit
                // there moves 16 bytes on and is skipped if that passes the end.
                if (at == 3 || (at >= 12 && at < 16)) {
                    at += 16;
                }
                if (at < container.size()) {
                    container[at] ^= static_cast<unsigned char>(1 + rng() % 255);
                }
            }
            container.resize(rng() % (container.size() + 1));
        }
        Unpacked r = unpack(container);
        // A refusal is always exactly -1 with no buffer; any non-negative length, even 0, comes
        // with a buffer.
        if (r.length < 0) {
            EXPECT_EQ(r.length, -1);
            EXPECT_EQ(r.block, nullptr);
        } else {
            EXPECT_NE(r.block, nullptr);
        }
    }
}
