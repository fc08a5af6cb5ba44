// Label: laying atlas letters out (line breaking, alignment, quads).

#include "ember/text/Label.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/utils/StringUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ember {
namespace {

// Text ending in "ab" plus two spaces becomes "ab", but trimming stops at a line feed, so an
// existing break survives.
void trimTrailingSpaces(std::u16string& text) {
    while (!text.empty() && text.back() != u'\n' && StringUtils::isUnicodeSpace(text.back()))
        text.pop_back();
}

} // namespace

// Runs the atlas layout in this order: glyphs are prepared, batches are added for new pages,
// letters are placed, the text is wrapped and placed again when too wide, lines are shifted, and
// then letter sprites and quads are rebuilt.
bool Label::alignText() {
    for (SpriteBatchNode* batch : batchNodes_) {
        if (batch->getTextureAtlas()) batch->getTextureAtlas()->removeAllQuads();
    }
    // With limitShowCount_ at zero, getLetter answers null for every index.
    if (!fontAtlas_ || utf16Text_.empty()) {
        limitShowCount_ = 0;
        setContentSize(Size::ZERO);
        return true;
    }
    fontAtlas_->prepareLetters(utf16Text_);

    // Page 0 draws through the label itself (element 0), so the loop starts at the first page
    // without a batch. If a batch cannot be made, later pages get none, and the page checks in
    // refreshLetterSprites, updateQuads and getLetter skip their letters.
    for (int page = static_cast<int>(batchNodes_.size()); page < fontAtlas_->getPageCount(); ++page) {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(fontAtlas_->getPageTexture(page));
        if (!batch) break;
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2::ZERO);
        Node::addChild(batch, 0, Node::INVALID_TAG);
        batchNodes_.push_back(batch);
    }

    if (!createStringSprites()) return false;
    // multilineText answers true only when it rewrote utf16Text_; the text's indices and line
    // count then changed, so the letters are placed again.
    if (maxLineWidth_ > 0 && contentSize_.width > maxLineWidth_ && multilineText()) createStringSprites();
    if (labelWidth_ > 0 || (currNumLines_ > 1 && hAlignment_ != TextHAlignment::LEFT)) alignLines();
    // Sprites are fitted before updateQuads, so updateQuads can hand each one the atlas index of
    // its letter's new quad.
    refreshLetterSprites();
    updateQuads();
    updateColor();
    return true;
}

std::vector<std::pair<SpriteBatchNode*, Sprite*>> Label::letterSprites() const {
    std::vector<std::pair<SpriteBatchNode*, Sprite*>> letters;
    for (SpriteBatchNode* batch : batchNodes_) {
        for (Node* child : batch->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            // getLetter gives each letter sprite its letter index as its tag. Children with a
            // negative tag and the system-font sprites are excluded.
            if (!sprite || child->getTag() < 0 || child == textSprite_ || child == shadowNode_) continue;
            letters.emplace_back(batch, sprite);
        }
    }
    return letters;
}

Sprite* Label::findLetterSprite(int letterIndex) const {
    for (const auto& entry : letterSprites()) {
        if (entry.second->getTag() == letterIndex) return entry.second;
    }
    return nullptr;
}

void Label::refreshLetterSprites() {
    // Runs while the batches hold no quads, so a sprite leaving one takes no
    // other letter's quad with it.
    const int length = static_cast<int>(utf16Text_.size());
    for (const auto& [batch, sprite] : letterSprites()) {
        const int index = sprite->getTag();
        SpriteBatchNode* page = nullptr;
        // A sprite is dropped when its letter is past the text or past the shown letters, has no
        // valid definition, or lies on a page without a batch.
        if (index < length && index < limitShowCount_) {
            const FontLetterDefinition& def = lettersInfo_[static_cast<size_t>(index)].def;
            if (def.valid && def.pageIndex >= 0 && static_cast<size_t>(def.pageIndex) < batchNodes_.size())
                page = batchNodes_[static_cast<size_t>(def.pageIndex)];
        }
        if (!page) {
            batch->removeChild(sprite, true);
            continue;
        }
        const FontLetterDefinition& def = lettersInfo_[static_cast<size_t>(index)].def;
        if (page != batch) {
            // A batched sprite ignores a new texture: it takes it between batches.
            sprite->retain();
            // The extra reference keeps the sprite alive between leaving one batch and joining the
            // other.
            batch->removeChild(sprite, false);
            sprite->setTexture(fontAtlas_->getPageTexture(def.pageIndex));
            sprite->setBatchNode(page);
            // It is added back with the letter index as its tag, so letterSprites still finds it.
            page->addSpriteWithoutQuad(sprite, 0, index);
            sprite->release();
        }
        sprite->setTextureRect(Rect(def.u, def.v, def.width, def.height), false, Size(def.width, def.height));
    }
}

// Positions are stored in points as the top-left corner of the glyph image. limitShowCount_ ends
// one past the highest index recorded.
void Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& def, int spriteIndex) {
    const auto index = static_cast<size_t>(spriteIndex);
    if (index >= lettersInfo_.size()) lettersInfo_.resize(index + 1);
    LetterInfo& info = lettersInfo_[index];
    info.def = def;
    info.position = point;
    info.contentSize = Size(def.width, def.height);
    limitShowCount_ = std::max(limitShowCount_, spriteIndex + 1);
}

void Label::recordPlaceholderInfo(int spriteIndex) {
    const auto index = static_cast<size_t>(spriteIndex);
    if (index >= lettersInfo_.size()) lettersInfo_.resize(index + 1);
    lettersInfo_[index].def = FontLetterDefinition();
    lettersInfo_[index].def.valid = false;
    limitShowCount_ = std::max(limitShowCount_, spriteIndex + 1);
}

bool Label::createStringSprites() {
    // The count restarts on each pass, so only letters placed this time are shown; older entries
    // past it stay in lettersInfo_ and are ignored.
    limitShowCount_ = 0;
    const int length = static_cast<int>(utf16Text_.size());
    if (length == 0) return false;
    if (lettersInfo_.size() < static_cast<size_t>(length)) lettersInfo_.resize(static_cast<size_t>(length));
    if (horizontalKernings_.size() < static_cast<size_t>(length))
        horizontalKernings_.resize(static_cast<size_t>(length), 0);

    // Layout runs in pixels: the box height is multiplied by s, and stored positions are divided
    // by it.
    const float s = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = commonLineHeight_;
    const float totalHeight = lineHeight * static_cast<float>(currNumLines_);
    float contentHeight = totalHeight;
    float nextY = totalHeight;
    const float boxHeight = labelHeight_ * s;
    // A 20-pixel line, three lines and a 25-point box at scale 2 give a 50-pixel box holding 40
    // pixels of whole lines. The first line's top is then 50 for TOP, 45 for CENTER and 40 for
    // BOTTOM.
    if (labelHeight_ > 0) {
        // Only whole lines fit the box.
        if (boxHeight < totalHeight && lineHeight > 0)
            contentHeight = lineHeight * std::trunc(boxHeight / lineHeight);
        switch (vAlignment_) {
        case TextVAlignment::BOTTOM:
            nextY = contentHeight;
            break;
        case TextVAlignment::CENTER:
            nextY = (boxHeight + contentHeight) / 2;
            break;
        default:
            nextY = boxHeight;
            break;
        }
    }

    const bool clip = labelType_ == LabelType::TTF && clipEnabled_;
    int bottomMargin = 0, topMargin = 0;
    bool lineStart = true, firstLine = true;
    float nextX = 0.0f;
    float longestLine = 0.0f;
    int last = -1;
    for (int j = 0; j < length; ++j) {
        const char16_t c = utf16Text_[static_cast<size_t>(j)];
        FontLetterDefinition def;
        // A glyph the atlas lacks still gets an entry; the pen advances only for a valid
        // definition.
        if (!fontAtlas_->findLetter(c, def)) {
            def.offsetX = def.offsetY = -1;
            def.xAdvance = -1;
        }
        const float offsetX = std::trunc(def.offsetX);
        const float offsetY = std::trunc(def.offsetY);

        if (c == u'\n') {
            recordPlaceholderInfo(j);
            last = j;
            nextY -= lineHeight;
            // Layout stops at the line feed that leaves less than one line of height. In the
            // example above, the second line feed leaves 10 pixels, so two lines are shown.
            if (nextY < lineHeight) break;
            nextX = 0;
            lineStart = true;
            firstLine = false;
            continue;
        }
        // bottomMargin restarts on each line, so it ends as the last line's smallest clip;
        // topMargin comes from the first line only.
        if (clip && def.height > 0) {
            if (lineStart) {
                bottomMargin = def.clipBottom;
                lineStart = false;
            } else {
                bottomMargin = std::min(bottomMargin, def.clipBottom);
            }
            if (firstLine)
                topMargin = topMargin == 0 ? static_cast<int>(offsetY)
                                           : std::min(topMargin, static_cast<int>(offsetY));
        }
        const int kerning = horizontalKernings_[static_cast<size_t>(j)];
        recordLetterInfo(Vec2((nextX + offsetX + static_cast<float>(kerning)) / s, (nextY - offsetY) / s),
                         def, j);
        last = j;
        if (def.valid) {
            // A font's kerning may be anything an int holds: summed wide.
            const float t = nextX + static_cast<float>(static_cast<int64_t>(def.xAdvance) + kerning);
            // Extra spacing is added after longestLine is taken, so additionalKerning_ after the
            // last letter adds no width.
            longestLine = std::max(longestLine, t);
            nextX = t + additionalKerning_;
        } else {
            log("WARNING: can't find letter definition in font file for letter: %c", static_cast<int>(c));
        }
    }

    // A last image wider than its advance is not cut off: a 10-point-wide image at scale 2 with an
    // advance of 16 adds 4.
    if (last >= 0) {
        const FontLetterDefinition& def = lettersInfo_[static_cast<size_t>(last)].def;
        if (def.valid && static_cast<float>(def.xAdvance) < def.width * s)
            longestLine += def.width * s - static_cast<float>(def.xAdvance);
    }
    float height = labelHeight_ > 0 ? boxHeight : contentHeight;
    if (clip) {
        // The trim is rounded down to a whole multiple of the scale factor: margins summing to 5
        // at scale 2 trim 4.
        const float shrink = s * std::trunc(static_cast<float>(topMargin + bottomMargin) / s);
        height -= shrink;
        for (int i = 0; i < limitShowCount_; ++i)
            lettersInfo_[static_cast<size_t>(i)].position.y -= static_cast<float>(bottomMargin) / s;
    }
    setContentSize(Size(longestLine / s, height / s));
    return true;
}

// Rewrites utf16Text_ with line feeds, measuring from the first pass's positions times the x
// scale. With maxLineWidth_ 50 and ten-point letters at x 0 to 50 for "ab cde", e ends at 60, so
// "cde" moves to a new line and the text becomes "ab", a line feed, then "cde".
bool Label::multilineText() {
    const float scale = getScaleX();
    std::u16string output;
    std::u16string word;
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    // Letters past limitShowCount_ are not copied, so text cut off by a fixed height is lost from
    // utf16Text_ when the rewrite is kept.
    const int count = std::min(limitShowCount_, static_cast<int>(utf16Text_.size()));
    for (int j = 0; j < count; ++j) {
        const LetterInfo& info = lettersInfo_[static_cast<size_t>(j)];
        const char16_t c = utf16Text_[static_cast<size_t>(j)];
        if (!info.def.valid) {
            // Letters without a definition are dropped; a line feed ends the line.
            if (c == u'\n') {
                trimTrailingSpaces(word);
                word += u'\n';
                output += word;
                word.clear();
                startOfWord = startOfLine = -1.0f;
            }
            continue;
        }
        const float x = info.position.x * scale;
        if (startOfWord < 0) startOfWord = x;
        if (startOfLine < 0) startOfLine = startOfWord;

        if (StringUtils::isUnicodeSpace(c)) {
            word += c;
            output += word;
            word.clear();
            startOfWord = -1.0f;
            continue;
        }
        const bool cjk = StringUtils::isCJKUnicode(c);
        // A word ending in a CJK letter is flushed before a following non-CJK letter, so a break
        // can fall between them.
        if (!cjk && !word.empty() && StringUtils::isCJKUnicode(word.back())) {
            output += word;
            word.clear();
            startOfWord = x;
        }
        const float right = (info.position.x + info.contentSize.width) * scale;
        if (right - startOfLine <= maxLineWidth_) {
            word += c;
            continue;
        }
        if (!cjk && !lineBreakWithoutSpaces_) {
            // The whole word moves to a new line.
            word += c;
            trimTrailingSpaces(output);
            if (!output.empty() && output.back() != u'\n') output += u'\n';
            startOfLine = startOfWord;
            continue;
        }
        // The line breaks before this letter.
        trimTrailingSpaces(word);
        if (word.empty()) {
            if (startOfLine < x) {
                // Earlier words fill the line: this letter starts the next one.
                trimTrailingSpaces(output);
                if (!output.empty() && output.back() != u'\n') output += u'\n';
                startOfWord = startOfLine = -1.0f;
                // Stepping j back lays this letter out again as the first letter of the new line.
                --j;
                continue;
            }
            // A letter wider than the whole line gets a line of its own instead of being retried
            // without end.
            word += c;
        } else {
            // The collected word closes this line, and the letter is retried at the start of the
            // next line.
            --j;
        }
        word += u'\n';
        output += word;
        word.clear();
        startOfWord = startOfLine = -1.0f;
    }
    output += word;
    if (output == utf16Text_) return false;
    utf16Text_.swap(output);
    // Line count and kernings depend on the text's indices, so both are computed again.
    computeStringNumLines();
    computeHorizontalKernings(utf16Text_);
    return true;
}

// Shifts each line so that its last valid letter's right edge meets the alignment. In a 100-point
// box, a line ending at 60 moves 40 right, or 20 when centred. The shift treats every line as
// starting at x 0.
void Label::alignLines() {
    if (contentSize_.width < labelWidth_) setContentSize(Size(labelWidth_, contentSize_.height));
    const float width = contentSize_.width;
    const int count = limitShowCount_;
    int lineStart = 0;
    for (int i = 0; i <= count; ++i) {
        // Testing i == count first keeps utf16Text_ from being read past the shown letters.
        const bool end = i == count || utf16Text_[static_cast<size_t>(i)] == u'\n';
        if (!end) continue;
        // The line's last letter with a definition decides its shift.
        int lastValid = -1;
        for (int k = i - 1; k >= lineStart; --k) {
            if (lettersInfo_[static_cast<size_t>(k)].def.valid) {
                lastValid = k;
                break;
            }
        }
        if (lastValid >= 0 && hAlignment_ != TextHAlignment::LEFT) {
            const LetterInfo& lastInfo = lettersInfo_[static_cast<size_t>(lastValid)];
            const float lineRight = lastInfo.position.x + lastInfo.contentSize.width;
            const float shift =
                hAlignment_ == TextHAlignment::RIGHT ? width - lineRight : width / 2 - lineRight / 2;
            for (int k = lineStart; k < i; ++k)
                lettersInfo_[static_cast<size_t>(k)].position.x += shift;
        }
        lineStart = i + 1;
    }
}

// One reused sprite builds every quad. Each shown letter's quad is appended at the end of its
// page's atlas, so within a page the quads follow letter order.
void Label::updateQuads() {
    if (!reusedLetter_) return;
    for (int i = 0; i < limitShowCount_; ++i) {
        LetterInfo& info = lettersInfo_[static_cast<size_t>(i)];
        if (!info.def.valid) continue;
        const auto page = static_cast<size_t>(info.def.pageIndex);
        if (page >= batchNodes_.size()) continue;
        SpriteBatchNode* batch = batchNodes_[page];
        reusedRect_ = Rect(info.def.u, info.def.v, info.def.width, info.def.height);
        reusedLetter_->setBatchNode(batch);
        reusedLetter_->setTextureRect(reusedRect_, false, reusedRect_.size);
        reusedLetter_->setPosition(info.position);
        info.atlasIndex = static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        batch->insertQuadFromSprite(reusedLetter_, info.atlasIndex);
    }
    // A letter's sprite draws over its letter's quad, wherever that went.
    for (const auto& entry : letterSprites()) {
        Sprite* sprite = entry.second;
        sprite->setAtlasIndex(lettersInfo_[static_cast<size_t>(sprite->getTag())].atlasIndex);
        sprite->setDirty(true);
    }
}

Sprite* Label::getLetter(int letterIndex) {
    // System-font labels, and labels waiting to be drawn again with the system font, have no
    // letter sprites.
    if (systemFontDirty_ || labelType_ == LabelType::STRING_TEXTURE) return nullptr;
    if (contentDirty_) updateContent();
    if (textSprite_ || letterIndex < 0 || letterIndex >= limitShowCount_) return nullptr;
    const LetterInfo& info = lettersInfo_[static_cast<size_t>(letterIndex)];
    if (!info.def.valid) return nullptr;
    const auto page = static_cast<size_t>(info.def.pageIndex);
    if (page >= batchNodes_.size()) return nullptr;
    // A second call for the same letter returns the sprite made by the first.
    if (Sprite* existing = findLetterSprite(letterIndex)) return existing;
    SpriteBatchNode* batch = batchNodes_[page];

    const Rect rect(info.def.u, info.def.v, info.def.width, info.def.height);
    Sprite* letter = Sprite::createWithTexture(fontAtlas_->getPageTexture(info.def.pageIndex), rect);
    if (!letter) return nullptr;
    letter->setBatchNode(batch);
    // The position given is the glyph's centre: half its width right of, and half its height
    // below, the letter's top-left corner.
    letter->setPosition(Vec2(info.position.x + rect.size.width / 2, info.position.y - rect.size.height / 2));
    letter->setOpacity(realOpacity_);
    // No quad is added: the sprite takes over its letter's quad at atlasIndex, and its tag lets
    // refreshLetterSprites and updateQuads find it later.
    batch->addSpriteWithoutQuad(letter, info.atlasIndex, letterIndex);
    return letter;
}

} // namespace ember
