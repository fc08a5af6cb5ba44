/*
 * Shows a timed notice in the middle of the running scene: an optional icon scaled to 80 points, a
 * white text wrapped to 18 Chinese characters a line, and a black panel behind them sized to both.
 * All three fade in together, hold, fade out and are removed by tag, so the tags also mark a
 * notice still on screen. While one is showing, a new request retries every 0.1 seconds until the
 * panel tag is gone, so notices appear one after another rather than on top of each other.
 */
#include "game/MakeTexture.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/Fades.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/Label.h"

#include <algorithm>

namespace {

constexpr float kFadeIn = 0.2f;
constexpr float kFadeOut = 0.5f;
constexpr float kRetrySeconds = 0.1f;
constexpr float kIconSide = 80.0f;

// The whole show time less both fades, never negative: 2 s gives 1.3 s of hold, and 0.5 s gives 0,
// so a notice always lasts at least 0.7 s.
float holdTime(float duration) {
    return static_cast<float>(std::max(0.0, static_cast<double>(duration) - kFadeIn - kFadeOut));
}

// The UTF-8 continuation bytes are 10xxxxxx; a cut placed on one of them would split a character.
bool isContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

// Example, n = 2, so 6 bytes a line: "a" and three Chinese characters make 10 bytes; byte 6 is the
// last byte of the second character, so the cut moves back to 4, giving "a" and one character,
// then the remaining 6 bytes (not over 6) as the last line.
std::string MakeTexture::wrapText(const std::string& text, int n) {
    const size_t lineBytes = n > 0 ? static_cast<size_t>(n) * 3 : 0;
    // A zero or negative n leaves the text uncut.
    if (lineBytes == 0 || text.size() <= lineBytes) return text;
    std::string wrapped;
    size_t start = 0;
    // Only a tail longer than a full line gets cut, so no trailing newline is added.
    while (text.size() - start > lineBytes) {
        size_t end = start + lineBytes;
        // Back to the start of the character that would be cut.
        while (end > start && isContinuationByte(static_cast<unsigned char>(text[end])))
            --end;
        // Every byte from start to the cut was a continuation byte, so no character start was
        // found; the full line width keeps the loop moving forward.
        if (end == start) end = start + lineBytes; // not UTF-8: cut where asked
        wrapped.append(text, start, end - start);
        wrapped += '\n';
        start = end;
    }
    wrapped.append(text, start, std::string::npos);
    return wrapped;
}

void MakeTexture::Show(const std::string& image, const std::string& text, float duration) {
    ember::Director* director = ember::Director::getInstance();
    ember::Scene* scene = director->getRunningScene();
    if (!scene) return;
    // The panel tag is taken as the mark of a notice still showing; the retry runs on the scene,
    // and the lambda holds its own copies of the image path and text.
    if (scene->getChildByTag(kPanelTag)) {
        scene->runAction(ember::Sequence::create(
            ember::DelayTime::create(kRetrySeconds),
            ember::CallFunc::create([image, text, duration] { Show(image, text, duration); }), nullptr));
        return;
    }
    const ember::Size visible = director->getVisibleSize();

    ember::Label* label =
        ember::Label::createWithSystemFont(wrapText(text, 18), "宋体", 24, ember::Size::ZERO,
                                           ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
    ember::Sprite* panel = ember::Sprite::create("tping.png");
    // Nothing is added unless both the label and the panel exist.
    if (!label || !panel) return;
    label->setTextColor(ember::Color4B(255, 255, 255, 255));
    label->setPosition(visible.width / 2 + 50, visible.height / 2);
    label->setOpacity(0);
    scene->addChild(label, 999, kTextTag);
    const ember::Size textSize = label->getContentSize();

    ember::Sprite* icon = image.empty() ? nullptr : ember::Sprite::create(image);
    float iconWidth = 0.0f;
    // The panel's extra height: 25 points for text alone, 65 with an icon.
    float extra = 25.0f;
    if (icon) {
        const ember::Size iconSize = icon->getContentSize();
        if (iconSize.width > 0 && iconSize.height > 0)
            icon->setScale(kIconSide / iconSize.width, kIconSide / iconSize.height);
        // The icon is centred on the label's left edge only if the label is anchored at its
        // middle.
        icon->setPosition(visible.width / 2 - textSize.width / 2, visible.height / 2);
        icon->setOpacity(0);
        scene->addChild(icon, 999, kIconTag);
        iconWidth = kIconSide;
        extra = 65.0f;
    }

    const ember::Size panelSize = panel->getContentSize();
    panel->setColor(ember::Color3B(0, 0, 0));
    // Example: 200 by 30 text with an icon scales the panel to 80 + 200 + 45 = 325 wide and 65 +
    // 30 = 95 high; an empty texture is left unscaled to avoid dividing by zero.
    if (panelSize.width > 0 && panelSize.height > 0)
        panel->setScale((iconWidth + textSize.width + 45) / panelSize.width,
                        (extra + textSize.height) / panelSize.height);
    panel->setPosition(label->getPositionX() - iconWidth / 2 - 10, visible.height / 2);
    panel->setOpacity(0);
    // Drawn at 998, under the label and icon at 999.
    scene->addChild(panel, 998, kPanelTag);

    auto* sequence =
        ember::Sequence::create(ember::FadeIn::create(kFadeIn), ember::DelayTime::create(holdTime(duration)),
                                ember::FadeOut::create(kFadeOut), ember::CallFunc::create([scene] {
                                    if (scene->getChildByTag(kIconTag))
                                        scene->removeChildByTag(kIconTag, true);
                                    scene->removeChildByTag(kTextTag, true);
                                    scene->removeChildByTag(kPanelTag, true);
                                }),
                                nullptr);
    if (icon) icon->runAction(sequence->clone());
    panel->runAction(sequence->clone());
    // The label runs the original sequence, since it has no further use of its own.
    label->runAction(sequence);
}
