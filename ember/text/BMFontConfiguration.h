#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/math/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

// One character of a bitmap font: where its glyph lies in the page image
// (pixels) and how it sits on and moves the pen.
struct BMFontCharDef {
    uint32_t charId = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A parsed bitmap-font description, text or binary ("BMF"). Every length and
// count of the file is checked: a malformed file gives fewer characters or
// none, never a read outside it.
class BMFontConfiguration : public Ref {
public:
    // Autoreleased; null, with one log line, for a missing or empty file or
    // one that defines no characters.
    static BMFontConfiguration* create(const std::string& fntFile);
    // A description held in memory; fntFile places the page image. Null,
    // without logging, when it defines no characters.
    static BMFontConfiguration* createWithData(const unsigned char* data, size_t size,
                                               const std::string& fntFile);

    ~BMFontConfiguration() override;

    bool initWithFNTfile(const std::string& fntFile);
    // Parses a description held in memory; fntFile only places the page
    // image beside it. False when it defines no characters.
    bool initWithData(const unsigned char* data, size_t size, const std::string& fntFile);

    // In file order; a later definition of an id replaces the earlier one in
    // its place.
    const std::vector<BMFontCharDef>& getFontDefinitions() const { return fontDefinitions_; }
    const BMFontCharDef* findDefinition(uint32_t charId) const;
    const std::set<uint32_t>& getCharacterSet() const { return characterSet_; }
    int32_t getLineHeight() const { return lineHeight_; }
    const BMFontPadding& getPadding() const { return padding_; }
    const std::string& getPageImagePath() const { return pageImagePath_; }
    // 0 when the pair has none.
    int32_t kerningAmount(uint32_t first, uint32_t second) const;
    size_t getKerningCount() const { return kernings_.size(); }
    // Amounts by kerningKey(first, second).
    const std::unordered_map<uint32_t, int32_t>& getKernings() const { return kernings_; }

    static uint32_t kerningKey(uint32_t first, uint32_t second) {
        return (first & 0xFFFFu) << 16 | (second & 0xFFFFu);
    }

private:
    BMFontConfiguration() = default;

    void parseText(const unsigned char* data, size_t size, const std::string& fntFile);
    void parseBinary(const unsigned char* data, size_t size, const std::string& fntFile);
    void parseLine(const std::string& line, const std::string& fntFile);
    void addDefinition(const BMFontCharDef& definition);

    std::vector<BMFontCharDef> fontDefinitions_;
    std::unordered_map<uint32_t, size_t> definitionIndex_;
    int32_t lineHeight_ = 0;
    BMFontPadding padding_;
    std::string pageImagePath_;
    std::unordered_map<uint32_t, int32_t> kernings_;
    std::set<uint32_t> characterSet_;
};

// The cached configuration of the file (by the path as given), parsed on
// first use; null when it cannot be parsed.
BMFontConfiguration* loadFntConfiguration(const std::string& fntFile);
// Releases every cached configuration.
void purgeFntConfigurations();
size_t cachedFntConfigurationCount();

} // namespace ember
