/*
 * Builds the two serialized forms of an FntFont. fntText emits key=value lines in the order info,
 * common, page, counts, chars, kernings. fntBinary emits "BMF" with version byte 3 followed by
 * typed blocks. putU16, putU32 and putBlock are the little-endian writers fntBinary uses; they are
 * also callable on their own, so tests can assemble malformed blocks byte by byte. monospaceFont
 * fills an FntFont with a regular grid of cells.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember::test {

// A small bitmap font written in both forms of the description, so tests and
// fuzzer seeds need no font files of their own.
struct FntChar {
    // Codes are 32-bit so values above 0xFFFF can be written in either form.
    uint32_t id;
    int x, y, width, height;
    int xoffset, yoffset, xadvance;
};
struct FntKerning {
    uint32_t first, second;
    int amount;
};
struct FntFont {
    int lineHeight = 0;
    int padding[4] = {0, 0, 0, 0}; // top, right, bottom, left
    std::string page;
    std::vector<FntChar> chars;
    std::vector<FntKerning> kernings;
};

inline std::string fntText(const FntFont& font) {
    std::string out;
    // Only padding comes from the font; the other info fields are fixed.
    out += "info face=\"Test\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
           "padding=" +
           std::to_string(font.padding[0]) + "," + std::to_string(font.padding[1]) + "," +
           std::to_string(font.padding[2]) + "," + std::to_string(font.padding[3]) + " spacing=1,1\n";
    out += "common lineHeight=" + std::to_string(font.lineHeight) +
           " base=12 scaleW=256 scaleH=256 pages=1 packed=0\n";
    out += "page id=0 file=\"" + font.page + "\"\n";
    // The count lines are written as real descriptions have them; they define nothing themselves.
    out += "chars count=" + std::to_string(font.chars.size()) + "\n";
    for (const FntChar& c : font.chars) {
        out += "char id=" + std::to_string(c.id) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) +
               " width=" + std::to_string(c.width) + " height=" + std::to_string(c.height) +
               " xoffset=" + std::to_string(c.xoffset) + " yoffset=" + std::to_string(c.yoffset) +
               " xadvance=" + std::to_string(c.xadvance) + " page=0 chnl=15\n";
    }
    out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
    for (const FntKerning& k : font.kernings) {
        out += "kerning first=" + std::to_string(k.first) + " second=" + std::to_string(k.second) +
               " amount=" + std::to_string(k.amount) + "\n";
    }
    return out;
}

// Keeps the low 16 bits, low byte first, so negatives come out as two's complement (−1 gives FF
// FF) and 70000 wraps to 4464.
inline void putU16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// A block is a one-byte type, its body length as four little-endian bytes, then the body: 5 header
// bytes in all.
inline void putBlock(std::string& out, int type, const std::string& body) {
    out += static_cast<char>(type);
    putU32(out, static_cast<uint32_t>(body.size()));
    out += body;
}

// Blocks go in type order 1 to 4, with block 5 for kerning only when the font has pairs.
inline std::string fntBinary(const FntFont& font) {
    std::string out = "BMF";
    out += static_cast<char>(3);
    std::string info;
    putU16(info, 16);             // font size
    // These 2 + 5 bytes put padding at offset 7 of the info body; each padding value is stored in
    // one byte, so values above 255 do not survive.
    info += std::string(5, '\0'); // bit field, charset, stretchH, aa
    for (int p : font.padding)
        info += static_cast<char>(p);
    info += std::string(2, '\1');       // spacing
    info += '\0';                       // outline
    info += std::string("Test") + '\0'; // name
    putBlock(out, 1, info);
    std::string common;
    // Line height, base, scale width, scale height and page count, then five zero bytes.
    putU16(common, font.lineHeight);
    putU16(common, 12);
    putU16(common, 256);
    putU16(common, 256);
    putU16(common, 1);
    common += std::string(5, '\0');
    putBlock(out, 2, common);
    // The page name is NUL-terminated inside its block.
    putBlock(out, 3, font.page + '\0');
    std::string chars;
    for (const FntChar& c : font.chars) {
        // Each record is 20 bytes: a 32-bit id, seven 16-bit fields, a page byte of 0 and channel
        // 0x0F.
        putU32(chars, c.id);
        putU16(chars, c.x);
        putU16(chars, c.y);
        putU16(chars, c.width);
        putU16(chars, c.height);
        putU16(chars, c.xoffset);
        putU16(chars, c.yoffset);
        putU16(chars, c.xadvance);
        chars += '\0';
        chars += '\x0F';
    }
    putBlock(out, 4, chars);
    if (!font.kernings.empty()) {
        std::string pairs;
        for (const FntKerning& k : font.kernings) {
            // Each pair is 10 bytes: two 32-bit codes and a 16-bit amount.
            putU32(pairs, k.first);
            putU32(pairs, k.second);
            putU16(pairs, k.amount);
        }
        putBlock(out, 5, pairs);
    }
    return out;
}

// A monospace font of 8 x 16 cells: a-z, A-Z, space, a few punctuation
// marks and the Chinese characters given, cell i at column i % 16, row
// i / 16 of a 128 x 128 page; every glyph fills its cell but a one-pixel
// frame, advance 8, line height 16.
inline FntFont monospaceFont(const std::string& page, const std::u16string& extra = u"") {
    FntFont font;
    font.lineHeight = 16;
    font.page = page;
    std::u16string codes = u" .,!";
    for (char16_t c = u'a'; c <= u'z'; ++c)
        codes += c;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        codes += c;
    codes += extra;
    // Cell i sits at column i % 16, row i / 16. For example, index 20 is 'q' (four punctuation
    // codes, then 'a' at index 4), placed at x 32, y 16, 8 by 16. Extra codes follow 'Z', from
    // index 56.
    for (size_t i = 0; i < codes.size(); ++i) {
        const int column = static_cast<int>(i % 16), row = static_cast<int>(i / 16);
        font.chars.push_back({codes[i], column * 8, row * 16, 8, 16, 0, 0, 8});
    }
    return font;
}

} // namespace ember::test
