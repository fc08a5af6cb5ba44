// Writes small valid bitmap-font descriptions, text and binary, into
// <dir>/fnt/: the starting corpus of fuzz_fnt.
#include "tests/ember/text/FntFixture.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

bool write(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/fnt";
    mkdir(argv[1], 0755);
    mkdir(folder.c_str(), 0755);
    ember::test::FntFont font = ember::test::monospaceFont("mono.png", u"\u4E00\u4E8C");
    font.kernings = {{'A', 'V', -2}, {'a', 'b', 1}};
    font.padding[0] = 1, font.padding[3] = 2;
    bool ok = write(folder, "mono.fnt", ember::test::fntText(font)) &&
              write(folder, "mono-binary.fnt", ember::test::fntBinary(font));
    ember::test::FntFont small;
    small.lineHeight = 9;
    small.page = "p.png";
    small.chars = {{65, 0, 0, 4, 4, 0, 0, 5}};
    ok = ok && write(folder, "small.fnt", ember::test::fntText(small)) &&
         write(folder, "small-binary.fnt", ember::test::fntBinary(small));
    return ok ? 0 : 1;
}
