// Writes a few small valid inputs for every parser fuzzer into
// <dir>/<target>/, their starting corpus.
#include "fuzz/SeedFile.h"
#include "tests/support/ImageFixtures.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

using ember::test::Bytes;

namespace {

// A target's seeds go into <dir>/<target>. This overload takes raw bytes and the next one takes
// text, so binary and text seeds are written with the same call.
bool write(const std::string& dir, const std::string& target, const std::string& name, const Bytes& bytes) {
    return fuzzseed::writeSeed(dir + "/" + target, name, bytes);
}

bool write(const std::string& dir, const std::string& target, const std::string& name,
           const std::string& text) {
    return fuzzseed::writeSeed(dir + "/" + target, name, text);
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Compresses into a buffer of compressBound size, which is zlib's worst case, then shrinks it to
// the length compress reports. On failure it returns no bytes.
Bytes zlibOf(const std::string& text) {
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    Bytes out(length);
    if (compress(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
                 static_cast<uLong>(text.size())) != Z_OK) {
        return {};
    }
    out.resize(length);
    return out;
}

// A zip archive with a deflated and a stored entry, read back from disk.
Bytes makeZip(const std::string& dir) {
    // zipOpen takes a path, so the archive is built as a dot-named file in the corpus folder. It
    // is deleted once it has been read back.
    const std::string path = dir + "/.seed.zip";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    // Method 0 stores an entry and is given level 0, while Z_DEFLATED uses zlib's default level.
    // The run of 300 'a' bytes gives deflate something to shrink.
    const struct {
        const char* name;
        std::string bytes;
        int method;
    } entries[] = {
        {"data/a.txt", std::string(300, 'a') + "end", Z_DEFLATED},
        {"b.txt", "stored bytes", 0},
    };
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip(zip, entry.name, &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                            entry.method == 0 ? 0 : Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
        zipCloseFileInZip(zip);
    }
    // zipClose writes the central directory, and the file only becomes a full archive after that
    // call, so it is read only afterwards.
    zipClose(zip, nullptr);
    Bytes bytes;
    // If the file cannot be opened, the seed is empty.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    std::remove(path.c_str());
    return bytes;
}

// Shared by every plist seed; plist() appends the body and the closing tag.
const char* const kPlistHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)";

std::string plist(const std::string& body) {
    return std::string(kPlistHead) + body + "</plist>\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The result of mkdir is ignored, so a run over an existing corpus folder carries on.
    mkdir(dir.c_str(), 0755);
    // With &=, every seed is still tried after one fails, and the exit status becomes 1 if any
    // write failed.
    bool ok = true;

    // One dictionary holding each value kind: an escaped ampersand, a negative integer, the int64
    // maximum, a real, both booleans, an array, a nested dict, data and a date.
    ok &= write(dir, "plist_values", "kinds.plist", plist(R"(<dict>
  <key>text</key><string>门 &amp; 钥匙</string>
  <key>count</key><integer>-42</integer>
  <key>big</key><integer>9223372036854775807</integer>
  <key>ratio</key><real>0.25</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>list</key><array><string>a</string><integer>1</integer><dict/></array>
  <key>nested</key><dict><key>inner</key><array/></dict>
  <key>blob</key><data>aGVsbG8=</data>
  <key>when</key><date>2024-01-02T03:04:05Z</date>
</dict>
)"));
    ok &= write(dir, "plist_values", "empty.plist", plist("<dict/>\n"));

    // These seeds cover sprite-sheet metadata formats 0, 2 and 3. They use numeric keys,
    // brace-text rectangles with rotation, and an alias with sprite offsets.
    ok &= write(dir, "sprite_sheet", "format0.plist", plist(R"(<dict>
  <key>frames</key><dict>
    <key>a.png</key><dict>
      <key>x</key><real>1</real><key>y</key><real>2</real>
      <key>width</key><real>3</real><key>height</key><real>4</real>
      <key>offsetX</key><real>0</real><key>offsetY</key><real>0</real>
      <key>originalWidth</key><integer>3</integer><key>originalHeight</key><integer>4</integer>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>0</integer></dict>
</dict>
)"));
    ok &= write(dir, "sprite_sheet", "format2.plist", plist(R"(<dict>
  <key>frames</key><dict>
    <key>door.png</key><dict>
      <key>frame</key><string>{{2,2},{4,2}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><true/>
      <key>sourceColorRect</key><string>{{0,0},{4,2}}</string>
      <key>sourceSize</key><string>{4,2}</string>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer></dict>
</dict>
)"));
    ok &= write(dir, "sprite_sheet", "format3.plist", plist(R"(<dict>
  <key>frames</key><dict>
    <key>key.png</key><dict>
      <key>aliases</key><array><string>alias.png</string></array>
      <key>spriteOffset</key><string>{1,-1}</string>
      <key>spriteSize</key><string>{8,8}</string>
      <key>spriteSourceSize</key><string>{10,10}</string>
      <key>textureRect</key><string>{{0,0},{8,8}}</string>
      <key>textureRotated</key><false/>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>3</integer></dict>
</dict>
)"));

    // The same text is written in four forms: zlib, gzip-wrapped, and the engine's container plain
    // and scrambled.
    const std::string text = "A small text that inflates back to itself, 门与钥匙.";
    ok &= write(dir, "inflate", "zlib.bin", zlibOf(text));
    ok &= write(dir, "inflate", "gzip.bin", ember::test::gzipWrap(bytesOf(text)));
    ok &= write(dir, "inflate", "emz.bin", ember::test::emzWrap(bytesOf(text)));
    ok &= write(dir, "inflate", "emz-scrambled.bin", ember::test::emzWrap(bytesOf(text), true));

    // Padding, text split over lines, and a text ending in two pad characters.
    ok &= write(dir, "base64", "hello.txt", "aGVsbG8=");
    ok &= write(dir, "base64", "lines.txt", "TW9ydmFuZSBlc2NhcGUg\ncm9vbSwg6Zeo\n");
    ok &= write(dir, "base64", "padding.txt", "YQ==");

    ok &= write(dir, "brace_text", "rect.txt", "{{0,0},{64,32}}");
    ok &= write(dir, "brace_text", "point.txt", "{12,34}");
    ok &= write(dir, "brace_text", "spaced.txt", "{ 1.5 , -2e3 }");

    // mixed.txt ends in a four-byte sequence, and bom.txt starts with the UTF-8 byte-order mark.
    ok &= write(dir, "utf", "mixed.txt", "门与钥匙, keys and doors \xF0\x9F\x94\x91");
    ok &= write(dir, "utf", "bom.txt", "\xEF\xBB\xBFtext\xE3\x80\x80 ");

    ok &= write(dir, "zip_entry", "two.zip", makeZip(dir));

    // Each command becomes its own seed, ending in a newline and named line0.txt onward in array
    // order.
    const char* const lines[] = {
        "help",
        "version",
        "fps on",
        "director pause",
        "director resume",
        "projection 2d",
        "resolution 480 320 1",
        "touch tap 10 20",
        "touch swipe 0 0 100 100",
        "texture flush",
        "fileutils flush",
        "config",
        "scenegraph",
        "debugmsg on",
        "allocator",
        "upload a.txt aGVsbG8=",
    };
    int index = 0;
    for (const char* line : lines)
        ok &= write(dir, "console", "line" + std::to_string(index++) + ".txt", std::string(line) + "\n");
    return ok ? 0 : 1;
}
