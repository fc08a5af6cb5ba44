/*
 * Builds toasts and shows them. makeNodes gives the panel and text look that SaveNotices also
 * uses. makeText makes them tagged children of the running scene and runs fade-in, hold and
 * fade-out on both. It then removes them by tag.
 */
#include "game/Toast.h"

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

// Showing time between the fades; never negative, however short the toast.
float holdTime(float duration) {
    // For example, a duration of 2 s holds for 1.3 s, while 0.5 s holds for 0 and the toast only
    // fades in and out.
    return static_cast<float>(
        std::max(0.0, static_cast<double>(duration) - Toast::kFadeInSeconds - Toast::kFadeOutSeconds));
}

} // namespace

bool Toast::makeNodes(const std::string& text, ember::Sprite** panel, ember::Label** label) {
    *label = ember::Label::createWithSystemFont(text, "宋体", 24, ember::Size::ZERO,
                                                ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
    *panel = ember::Sprite::create("tping.png");
    // The nodes are only checked once both are made, so one can exist while the other failed.
    if (!*label || !*panel) return false;
    (*label)->setTextColor(ember::Color4B(255, 255, 255, 255));
    (*label)->setOpacity(0);
    (*label)->setAnchorPoint(ember::Vec2(0.5f, 0.5f));

    const ember::Size textSize = (*label)->getContentSize();
    const ember::Size panelSize = (*panel)->getContentSize();
    (*panel)->setOpacity(200);
    (*panel)->setColor(ember::Color3B(0, 0, 0));
    // The panel is stretched past the text by 0.4 of its image width and 0.1 of its height. Text
    // 200 wide on a 100-wide image gives scaleX 2.4, so the panel is 240 wide. A zero-sized image
    // is left unscaled to avoid a division by zero.
    if (panelSize.width > 0 && panelSize.height > 0) {
        (*panel)->setScaleX(static_cast<float>(static_cast<double>(textSize.width) / panelSize.width + 0.4));
        (*panel)->setScaleY(
            static_cast<float>(static_cast<double>(textSize.height) / panelSize.height + 0.1));
    }
    return true;
}

float Toast::centreY() {
    return ember::Director::getInstance()->getVisibleSize().height / 5;
}

void Toast::makeText(const std::string& text, float duration) {
    ember::Director* director = ember::Director::getInstance();
    ember::Scene* scene = director->getRunningScene();
    // With no running scene, no toast is shown.
    if (!scene) return;
    ember::Label* label = nullptr;
    ember::Sprite* panel = nullptr;
    if (!makeNodes(text, &panel, &label)) return;
    panel->setPosition(director->getVisibleSize().width / 2, centreY());
    label->setPosition(panel->getPosition());

    // The old toast is removed with cleanup, which stops its actions. Its pending removal
    // therefore cannot later take down this new toast, which uses the same tags.
    if (scene->getChildByTag(kPanelTag) || scene->getChildByTag(kTextTag)) {
        scene->removeChildByTag(kPanelTag, true);
        scene->removeChildByTag(kTextTag, true);
    }
    scene->addChild(panel, 999, kPanelTag);
    scene->addChild(label, 999, kTextTag);

    auto* sequence = ember::Sequence::create(
        ember::FadeIn::create(kFadeInSeconds), ember::DelayTime::create(holdTime(duration)),
        ember::FadeOut::create(kFadeOutSeconds), ember::CallFunc::create([scene] {
            // Both the panel's sequence and the label's clone run this. The second run finds
            // nothing left to remove.
            scene->removeChildByTag(kPanelTag, true);
            scene->removeChildByTag(kTextTag, true);
        }),
        nullptr);
    panel->runAction(sequence);
    // A clone is needed because one action instance can run on only one node.
    label->runAction(sequence->clone());
}
