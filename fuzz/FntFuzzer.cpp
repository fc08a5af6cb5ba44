// libFuzzer entry for bitmap-font descriptions, text and binary: parses the
// bytes and walks everything the parse kept, then lays text out with the font
// through a label, as the game's labels would: the font's characters and its
// kerning pairs, unbounded, wrapped, aligned and in a box, with letter sprites.
#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/utils/StringUtils.h"
#include "ember/graphics/shaders/GPUInfo.h"
#include "ember/text/BMFontConfiguration.h"
#include "ember/text/FontFNT.h"
#include "ember/text/Label.h"
#include "fuzz/FuzzDataFolder.h"
#include "host/app/PngWriter.h"
#include "host/files/Bundle.h"
#include "host/gl/HeadlessGLContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The seeds' page names: a description naming another page is parsed and
// walked but has no font to lay out.
const char* const kPages[] = {"mono.png", "p.png"};
constexpr size_t kMaxLetters = 64;
constexpr size_t kMaxPairs = 32;

// A bundle of the harness's own in memory, holding the description of the
// input and the page images, and a current GL context for the label's quads.
// False when either cannot be had: the harness then only parses.
bool setUpStage() {
    static const bool ready = [] {
        if (!fuzzdata::setUp()) return false;
        host::Bundle::main().setRoot(fuzzdata::root());
        ember::FileUtils::destroyInstance();
        const std::vector<uint8_t> white(128 * 128 * 4, 255);
        for (const char* page : kPages) {
            if (!host::writePng(fuzzdata::root() + "/" + page, white.data(), 128, 128)) return false;
        }
        std::string error;
        static std::unique_ptr<host::HeadlessGLContext> context =
            host::HeadlessGLContext::create(64, 64, &error);
        if (!context || !context->makeCurrent(&error)) {
            std::fprintf(stderr, "fuzz_fnt: no GL context (%s): parsing only\n", error.c_str());
            return false;
        }
        ember::gatherGPUInfo(ember::Configuration::getInstance());
        return true;
    }();
    return ready;
}

// Codes a label can be given as UTF-8: no surrogate halves, no byte-order
// marks, no zero.
bool printable(uint32_t id) {
    const uint32_t code = id & 0xFFFFu;
    return code != 0 && (code < 0xD800 || code > 0xDFFF) && code != 0xFEFF && code != 0xFFFE;
}

// The font's first characters, a line feed, then each kerning pair followed
// by a space.
std::string sampleText(const ember::BMFontConfiguration& configuration) {
    std::u16string text;
    for (const ember::BMFontCharDef& d : configuration.getFontDefinitions()) {
        if (text.size() >= kMaxLetters) break;
        if (printable(d.charId)) text += static_cast<char16_t>(d.charId & 0xFFFFu);
    }
    text += u'\n';
    size_t pairs = 0;
    for (const auto& pair : configuration.getKernings()) {
        if (pairs++ >= kMaxPairs) break;
        const uint32_t first = pair.first >> 16, second = pair.first & 0xFFFFu;
        if (!printable(first) || !printable(second)) continue;
        text += static_cast<char16_t>(first);
        text += static_cast<char16_t>(second);
        text += u' ';
    }
    std::string utf8;
    ember::StringUtils::UTF16ToUTF8(text, utf8);
    return utf8;
}

void layOut(const std::string& fntFile, const std::string& text, float lineHeight) {
    ember::Label* label = ember::Label::create();
    if (!label || !label->setBMFontFilePath(fntFile)) return;
    label->setString(text);
    static_cast<void>(label->getContentSize());
    for (int i = 0; i < label->getStringLength() && i < 8; ++i)
        static_cast<void>(label->getLetter(i));
    // Wrapped at a few lines' width, centred, then in a box of two and a half
    // lines with breaks anywhere: the letter sprites follow each layout.
    const float width = lineHeight > 0 && lineHeight < 1e6f ? 4 * lineHeight : 64.0f;
    label->setHorizontalAlignment(ember::TextHAlignment::CENTER);
    label->setDimensions(width, 0);
    static_cast<void>(label->getContentSize());
    label->setVerticalAlignment(ember::TextVAlignment::CENTER);
    label->setLineBreakWithoutSpace(true);
    label->setDimensions(width, 2.5f * (lineHeight > 0 && lineHeight < 1e6f ? lineHeight : 16.0f));
    static_cast<void>(label->getContentSize());
    static_cast<void>(label->getLetter(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::BMFontConfiguration* configuration =
        ember::BMFontConfiguration::createWithData(data, size, "fonts/fuzzed.fnt");
    if (configuration) {
        // The parser clamps numbers to the int32 range: add them as int64.
        volatile int64_t sum = static_cast<int64_t>(configuration->getLineHeight()) +
                               configuration->getPadding().left +
                               static_cast<int64_t>(configuration->getPageImagePath().size());
        volatile float extent = 0;
        for (const ember::BMFontCharDef& d : configuration->getFontDefinitions()) {
            sum = sum + d.charId + d.xAdvance;
            extent = extent + d.rect.size.width + d.rect.origin.y;
        }
        for (uint32_t id : configuration->getCharacterSet())
            sum = sum + configuration->kerningAmount(id, id + 1);
        for (const auto& pair : configuration->getKernings())
            sum = sum + pair.second;

        // The label reads the description from the bundle, parsed afresh.
        if (setUpStage() && fuzzdata::writeFile(fuzzdata::root() + "/fuzzed.fnt", data, size)) {
            ember::FontFNT::purgeCachedData();
            layOut("fuzzed.fnt", sampleText(*configuration),
                   static_cast<float>(configuration->getLineHeight()));
        }
    }
    ember::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
