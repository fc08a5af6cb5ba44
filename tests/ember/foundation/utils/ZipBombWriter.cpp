// Writes the gzip stream that ZipUtilsTest expects to be refused: zeros one
// megabyte past the inflation limit, at zlib's strongest setting, so a few
// hundred kilobytes would inflate to more than the limit. Compressing that
// much takes seconds, so the build writes it once instead of every test run.
#include "ember/foundation/utils/ZipUtils.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zip_bomb_writer OUTPUT\n");
        return 2;
    }
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return 1;
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> bomb(1 << 20);
    size_t produced = 0;
    int result = Z_OK;
    const size_t chunks = ember::ZipUtils::MAX_INFLATED_SIZE / zeros.size() + 1;
    for (size_t i = 0; i < chunks; ++i) {
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = i + 1 == chunks ? Z_FINISH : Z_NO_FLUSH;
        do {
            if (produced == bomb.size()) bomb.resize(bomb.size() * 2);
            stream.next_out = bomb.data() + produced;
            stream.avail_out = static_cast<uInt>(bomb.size() - produced);
            result = deflate(&stream, flush);
            produced = bomb.size() - stream.avail_out;
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    }
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        std::fprintf(stderr, "zip_bomb_writer: deflate stopped short\n");
        return 1;
    }

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bomb.data(), 1, produced, out) == produced;
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "zip_bomb_writer: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
