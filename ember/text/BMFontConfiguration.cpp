/*
 * Parses a bitmap-font description into character definitions, kernings, padding, line height and
 * a page-image path, and caches the results by file name. The parse starts in initWithData, which
 * picks the binary parser on a "BMF" header and the text parser otherwise. Both parsers feed
 * addDefinition and kernings_, so text and binary files fill the same state. loadFntConfiguration
 * and purgeFntConfigurations share one lazily created map through configurationCache. Each
 * configuration in that map holds one reference taken by the cache, and a purge drops those
 * references and deletes the map.
 */
#include "ember/text/BMFontConfiguration.h"

#include "ember/foundation/base/Data.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/text/FontFNT.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ember {
namespace {

// Lines are read through a fixed-size buffer: longer ones are cut.
constexpr size_t kMaxLine = 511;
// A quoted page name is cut to this many characters before it is resolved to a path.
constexpr size_t kMaxPageName = 254;

// Reads the number after key, searched from *pos on; moves *pos past the
// key. A missing key leaves value and *pos as they were.
template <class T, class Parse>
void readKey(const std::string& line, size_t* pos, const char* key, T* value, Parse parse) {
    // The search starts at *pos, so keys must come in the order the caller asks for them; a key
    // that appears only earlier in the line is not found.
    const size_t at = line.find(key, *pos);
    if (at == std::string::npos) return;
    *pos = at + std::strlen(key);
    const char* start = line.c_str() + *pos;
    char* end = nullptr;
    const auto parsed = parse(start, &end);
    // The value changes only when parse consumed at least one character. The position has already
    // moved past the key, so "x=abc" leaves the value alone but still advances the search.
    if (end != start) *value = parsed;
}

// errno is cleared first so that ERANGE reflects this call only; an overflowing number becomes the
// nearest int32 bound.
long parseLong(const char* start, char** end) {
    errno = 0;
    long v = std::strtol(start, end, 10);
    if (errno == ERANGE) v = v < 0 ? INT32_MIN : INT32_MAX;
    return v;
}

// Where long is wider than 32 bits, "3000000000" parses without ERANGE, and the clamp then turns
// it into INT32_MAX.
void readInt(const std::string& line, size_t* pos, const char* key, int32_t* value) {
    long v = *value;
    readKey(line, pos, key, &v, parseLong);
    *value = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// Only the low 16 bits are kept, so out-of-range numbers wrap rather than clamp: 65541 becomes 5
// and 40000 becomes -25536.
void readShort(const std::string& line, size_t* pos, const char* key, int16_t* value) {
    long v = *value;
    readKey(line, pos, key, &v, parseLong);
    *value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(v) & 0xFFFFu));
}

// Infinity or NaN, for example from "1e99" overflowing a float, is stored as 0.
void readFloat(const std::string& line, size_t* pos, const char* key, float* value) {
    float v = *value;
    readKey(line, pos, key, &v, [](const char* s, char** e) { return std::strtof(s, e); });
    *value = std::isfinite(v) ? v : 0.0f;
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234.
uint16_t u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Reinterprets the same two bytes as signed, so 0xFF 0xFF gives -1.
int16_t s16(const unsigned char* p) {
    return static_cast<int16_t>(u16(p));
}

// Returns a reference to the pointer, so callers can create or reset the shared map. Null means
// nothing is cached yet or the cache was purged.
std::unordered_map<std::string, BMFontConfiguration*>*& configurationCache() {
    static std::unordered_map<std::string, BMFontConfiguration*>* cache = nullptr;
    return cache;
}

} // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    return initAndAutorelease(new (std::nothrow) BMFontConfiguration(), &BMFontConfiguration::initWithFNTfile,
                              fntFile);
}

BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* data, size_t size,
                                                         const std::string& fntFile) {
    return initAndAutorelease(new (std::nothrow) BMFontConfiguration(), &BMFontConfiguration::initWithData,
                              data, size, fntFile);
}

BMFontConfiguration::~BMFontConfiguration() = default;

bool BMFontConfiguration::initWithFNTfile(const std::string& fntFile) {
    const Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    if (data.isNull()) {
        log("BMFontConfiguration: cannot load \"%s\": the file is missing or empty", fntFile.c_str());
        return false;
    }
    if (!initWithData(data.getBytes(), static_cast<size_t>(data.getSize()), fntFile)) {
        log("BMFontConfiguration: cannot load \"%s\": it defines no characters", fntFile.c_str());
        return false;
    }
    return true;
}

bool BMFontConfiguration::initWithData(const unsigned char* data, size_t size, const std::string& fntFile) {
    // A non-empty buffer that neither starts with "BMF" nor has a nonzero first byte is parsed by
    // neither branch. Such a buffer therefore fails, because no characters were added.
    if (!data || size == 0) return false;
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0)
        parseBinary(data, size, fntFile);
    else if (data[0] != 0)
        parseText(data, size, fntFile);
    return !characterSet_.empty();
}

const BMFontCharDef* BMFontConfiguration::findDefinition(uint32_t charId) const {
    auto it = definitionIndex_.find(charId);
    // The index maps each id to its slot in fontDefinitions_, so a lookup costs one hash find.
    return it == definitionIndex_.end() ? nullptr : &fontDefinitions_[it->second];
}

int32_t BMFontConfiguration::kerningAmount(uint32_t first, uint32_t second) const {
    // kerningKey keeps only the low 16 bits of each id, so the pairs (0x10041, 0x42) and (0x41,
    // 0x42) read the same entry.
    auto it = kernings_.find(kerningKey(first, second));
    return it == kernings_.end() ? 0 : it->second;
}

void BMFontConfiguration::addDefinition(const BMFontCharDef& definition) {
    // A repeated id overwrites its first slot, which keeps the vector in first-seen order; the set
    // ignores the duplicate.
    auto it = definitionIndex_.find(definition.charId);
    if (it != definitionIndex_.end()) {
        fontDefinitions_[it->second] = definition;
    } else {
        definitionIndex_.emplace(definition.charId, fontDefinitions_.size());
        fontDefinitions_.push_back(definition);
    }
    characterSet_.insert(definition.charId);
}

void BMFontConfiguration::parseText(const unsigned char* data, size_t size, const std::string& fntFile) {
    // Text after the last line feed is not a line.
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size) {
        // The search is bounded by the remaining size, so an unterminated buffer is never read
        // past its end.
        const void* feed = std::memchr(text + start, '\n', size - start);
        if (!feed) break;
        const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - text);
        // Keeps at most kMaxLine characters; the rest of a long line is dropped, not parsed as a
        // new line.
        std::string line(text + start, std::min(end - start, kMaxLine));
        // A zero byte ends the line, as it would in a character buffer.
        line.resize(std::strlen(line.c_str()));
        parseLine(line, fntFile);
        start = end + 1;
    }
}

void BMFontConfiguration::parseLine(const std::string& line, const std::string& fntFile) {
    size_t pos = 0;
    if (startsWith(line, "info face")) {
        // Needs all four comma-separated numbers. "padding=2,1,2,1" sets top 2, right 1, bottom 2,
        // left 1, and a partial list leaves the padding unchanged.
        const size_t at = line.find("padding=");
        if (at == std::string::npos) return;
        int top = 0, right = 0, bottom = 0, left = 0;
        if (std::sscanf(line.c_str() + at + 8, "%d,%d,%d,%d", &top, &right, &bottom, &left) == 4) {
            padding_.top = top;
            padding_.right = right;
            padding_.bottom = bottom;
            padding_.left = left;
        }
    } else if (startsWith(line, "common lineHeight")) {
        // Only lineHeight is kept; the other reads just move pos forward.
        int32_t ignored = 0;
        readInt(line, &pos, "lineHeight=", &lineHeight_);
        readInt(line, &pos, "scaleW=", &ignored);
        readInt(line, &pos, "scaleH=", &ignored);
        readInt(line, &pos, "pages=", &ignored);
    } else if (startsWith(line, "page id")) {
        const size_t open = line.find('"');
        if (open == std::string::npos) return;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) return;
        // The name is the text between the first two quotes. A line with fewer than two quotes
        // leaves the path unchanged, and the last page line that parses wins.
        const std::string name = line.substr(open + 1, std::min(close - open - 1, kMaxPageName));
        pageImagePath_ = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
    } else if (startsWith(line, "chars c")) {
        // "chars count" also begins with "char", so this test must come before the "char" branch.
        return;
    } else if (startsWith(line, "char")) {
        BMFontCharDef definition;
        long id = 0;
        // The id is parsed unsigned and cut to 32 bits, so "4294967297" becomes 1.
        readKey(line, &pos, "id=", &id, [](const char* s, char** e) {
            return static_cast<long>(std::strtoul(s, e, 10) & 0xFFFFFFFFul);
        });
        definition.charId = static_cast<uint32_t>(id);
        // The keys are read in file order. A missing key leaves its field at zero, and it does not
        // stop the later keys from being read.
        readFloat(line, &pos, "x=", &definition.rect.origin.x);
        readFloat(line, &pos, "y=", &definition.rect.origin.y);
        readFloat(line, &pos, "width=", &definition.rect.size.width);
        readFloat(line, &pos, "height=", &definition.rect.size.height);
        readShort(line, &pos, "xoffset=", &definition.xOffset);
        readShort(line, &pos, "yoffset=", &definition.yOffset);
        readShort(line, &pos, "xadvance=", &definition.xAdvance);
        addDefinition(definition);
    } else if (startsWith(line, "kerning first")) {
        int32_t first = 0, second = 0, amount = 0;
        readInt(line, &pos, "first=", &first);
        readInt(line, &pos, "second=", &second);
        readInt(line, &pos, "amount=", &amount);
        // A later line for the same pair, or for a pair that collapses to the same key, replaces
        // the earlier amount.
        kernings_[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    }
}

void BMFontConfiguration::parseBinary(const unsigned char* data, size_t size, const std::string& fntFile) {
    // Byte 3 is the format version, taken as it comes.
    size_t pos = 4;
    // The first test keeps size - pos from wrapping; each block needs at least a type byte and a
    // four-byte little-endian length.
    while (pos <= size && size - pos >= 5) {
        const unsigned char type = data[pos];
        const uint64_t blockSize = u32(data + pos + 1);
        const uint64_t blockStart = pos + 5;
        // The sum is taken in 64 bits, so a huge length cannot wrap. For example, with size 100,
        // pos 4 and length 200, 209 > 100 ends the parse.
        if (blockStart + blockSize > size) break;
        const unsigned char* block = data + blockStart;
        const size_t length = static_cast<size_t>(blockSize);
        switch (type) {
        case 1:
            // The padding sits in block bytes 7 to 10, in the order top, right, bottom, left.
            if (length >= 11) {
                padding_.top = block[7];
                padding_.right = block[8];
                padding_.bottom = block[9];
                padding_.left = block[10];
            }
            break;
        case 2:
            // The line height is the first two bytes of the block.
            if (length >= 2) lineHeight_ = u16(block);
            break;
        case 3: {
            // A name without its terminator ends with the block.
            const void* zero = std::memchr(block, 0, length);
            // Only the first name in the block is used, and an empty first name leaves the path as
            // it was.
            const size_t nameLength =
                zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - block) : length;
            if (nameLength > 0) {
                const std::string name(reinterpret_cast<const char*>(block), nameLength);
                pageImagePath_ = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
            }
            break;
        }
        case 4:
            // Character records are 20 bytes each; bytes 18 and 19 are not read. A trailing
            // partial record is skipped, so a 45-byte block gives two characters.
            for (size_t i = 0; i + 20 <= length; i += 20) {
                const unsigned char* record = block + i;
                BMFontCharDef definition;
                definition.charId = u32(record);
                definition.rect = Rect(u16(record + 4), u16(record + 6), u16(record + 8), u16(record + 10));
                definition.xOffset = s16(record + 12);
                definition.yOffset = s16(record + 14);
                definition.xAdvance = s16(record + 16);
                addDefinition(definition);
            }
            break;
        case 5:
            // Kerning records are 10 bytes: first id, second id, and a signed 16-bit amount.
            for (size_t i = 0; i + 10 <= length; i += 10) {
                const unsigned char* record = block + i;
                kernings_[kerningKey(u32(record), u32(record + 4))] = s16(record + 8);
            }
            break;
        default:
            // Unknown block types are skipped using their declared length.
            break;
        }
        pos = static_cast<size_t>(blockStart + blockSize);
    }
}

BMFontConfiguration* loadFntConfiguration(const std::string& fntFile) {
    auto*& cache = configurationCache();
    // A hit returns the cached object without taking a new reference; the key is the path exactly
    // as passed.
    if (cache) {
        auto it = cache->find(fntFile);
        if (it != cache->end()) return it->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    // Failures are not cached, so each later call with the same bad file reads it and logs again.
    if (!configuration) return nullptr;
    // The teardown is registered each time the map is created, which includes once after every
    // purge.
    if (!cache) {
        cache = new std::unordered_map<std::string, BMFontConfiguration*>();
        Director::getInstance()->addTeardown([] { FontFNT::purgeCachedData(); });
    }
    // This reference belongs to the cache and keeps the autoreleased object alive after the
    // autorelease.
    configuration->retain();
    cache->emplace(fntFile, configuration);
    return configuration;
}

void purgeFntConfigurations() {
    auto*& cache = configurationCache();
    // Drops the cache's reference to each entry and resets the pointer, so the next load starts a
    // new map.
    if (!cache) return;
    for (auto& entry : *cache)
        entry.second->release();
    delete cache;
    cache = nullptr;
}

size_t cachedFntConfigurationCount() {
    auto* cache = configurationCache();
    // Reports 0 both before the first load and after a purge.
    return cache ? cache->size() : 0;
}

} // namespace ember
