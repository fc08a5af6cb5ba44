// Writes small valid bitmap-font descriptions, text and binary, into
// <dir>/fnt/: the starting corpus of fuzz_fnt.
#include "fuzz/SeedFile.h"
#include "tests/ember/text/FntFixture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

using fuzzseed::writeSeed;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/fnt";
    mkdir(argv[1], 0755);
    ember::test::FntFont font = ember::test::monospaceFont("mono.png", u"\u4E00\u4E8C");
    font.kernings = {{'A', 'V', -2}, {'a', 'b', 1}};
    font.padding[0] = 1, font.padding[3] = 2;
    bool ok = writeSeed(folder, "mono.fnt", ember::test::fntText(font)) &&
              writeSeed(folder, "mono-binary.fnt", ember::test::fntBinary(font));
    ember::test::FntFont small;
    small.lineHeight = 9;
    small.page = "p.png";
    small.chars = {{65, 0, 0, 4, 4, 0, 0, 5}};
    ok = ok && writeSeed(folder, "small.fnt", ember::test::fntText(small)) &&
         writeSeed(folder, "small-binary.fnt", ember::test::fntBinary(small));
    // Kerning at both ends of the int range, between letters the harness lays out.
    ember::test::FntFont far = ember::test::monospaceFont("mono.png");
    far.kernings = {{'A', 'V', INT32_MAX}, {'V', 'A', INT32_MIN}};
    ok = ok && writeSeed(folder, "kerning-extremes.fnt", ember::test::fntText(far));
    return ok ? 0 : 1;
}
