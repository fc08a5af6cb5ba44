#include "ember/graphics/shaders/ProgramBinaryCache.h"

#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "host/files/DataFolders.h"
#include "host/files/FileIO.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstring>
#include <vector>

namespace ember {

namespace {

std::string folder;

constexpr char kMagic[8] = {'E', 'M', 'P', 'R', 'O', 'G', 'B', '1'};
// Far above any real program (a few kilobytes); a larger file is not read.
constexpr size_t kMaxFileBytes = 16u << 20;

void putWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads a little-endian word at *at, moving past it; false past the end.
bool takeWord(const std::string& in, size_t* at, uint32_t* value) {
    if (in.size() - *at < 4) return false;
    *value = 0;
    for (int i = 3; i >= 0; --i)
        *value = *value << 8 | static_cast<unsigned char>(in[*at + static_cast<size_t>(i)]);
    *at += 4;
    return true;
}

// Keys are the programs' own names; anything that could leave the folder
// is refused.
bool usableKey(const std::string& key) {
    if (key.empty() || key.size() > 200) return false;
    for (char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

} // namespace

void ProgramBinaryCache::setFolder(const std::string& newFolder) {
    folder = newFolder;
    // Saves cut short by a kill leave their temporary files; nothing else
    // would ever remove them.
    host::removeStaleTemporaryFilesIn(folder);
}

const std::string& ProgramBinaryCache::getFolder() {
    return folder;
}

std::string ProgramBinaryCache::pathFor(const std::string& key) {
    if (folder.empty() || !usableKey(key)) return std::string();
    return folder + "/" + key + ".bin";
}

bool ProgramBinaryCache::load(GLProgram* program, const std::string& key, const std::string& identity) {
    const std::string path = pathFor(key);
    if (!program || path.empty() || !GL::hasProgramBinaryFunctions()) return false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > kMaxFileBytes)
        return false;
    std::string bytes;
    if (!host::readWholeFile(path, bytes) || bytes.size() > kMaxFileBytes) return false;
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
    size_t at = sizeof(kMagic);
    uint32_t identityLength = 0;
    if (!takeWord(bytes, &at, &identityLength) || bytes.size() - at < identityLength) return false;
    if (identityLength != identity.size() || bytes.compare(at, identityLength, identity) != 0) return false;
    at += identityLength;
    uint32_t format = 0;
    uint32_t binaryLength = 0;
    if (!takeWord(bytes, &at, &format) || !takeWord(bytes, &at, &binaryLength)) return false;
    if (binaryLength == 0 || bytes.size() - at != binaryLength) return false;
    return program->initWithProgramBinary(format, bytes.data() + at, static_cast<int32_t>(binaryLength));
}

bool ProgramBinaryCache::save(const GLProgram* program, const std::string& key, const std::string& identity) {
    const std::string path = pathFor(key);
    if (!program || path.empty()) return false;
    std::vector<uint8_t> binary;
    uint32_t format = 0;
    if (!program->getProgramBinary(&binary, &format)) return false;
    if (identity.size() + binary.size() + 64 > kMaxFileBytes) return false;
    std::string bytes(kMagic, sizeof(kMagic));
    putWord(bytes, static_cast<uint32_t>(identity.size()));
    bytes += identity;
    putWord(bytes, format);
    putWord(bytes, static_cast<uint32_t>(binary.size()));
    bytes.append(reinterpret_cast<const char*>(binary.data()), binary.size());
    // The folder itself is made, never the folders above it: a data folder
    // deleted under the running game is not made again for a cache.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return host::writeFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace ember
