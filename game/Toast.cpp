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

constexpr float kFadeIn = 0.2f;
constexpr float kFadeOut = 0.5f;

// Showing time between the fades; never negative, however short the toast.
float holdTime(float duration) {
    return static_cast<float>(std::max(0.0, static_cast<double>(duration) - kFadeIn - kFadeOut));
}

} // namespace

void Toast::makeText(const std::string& text, float duration) {
    ember::Director* director = ember::Director::getInstance();
    ember::Scene* scene = director->getRunningScene();
    if (!scene) return;
    const ember::Size visible = director->getVisibleSize();

    ember::Label* label = ember::Label::createWithSystemFont(
        text, "宋体", 24, ember::Size::ZERO, ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
    ember::Sprite* panel = ember::Sprite::create("tping.png");
    if (!label || !panel) return;
    label->setTextColor(ember::Color4B(255, 255, 255, 255));
    label->setOpacity(0);
    label->setAnchorPoint(ember::Vec2(0.5f, 0.5f));

    const ember::Size textSize = label->getContentSize();
    const ember::Size panelSize = panel->getContentSize();
    panel->setOpacity(200);
    panel->setColor(ember::Color3B(0, 0, 0));
    if (panelSize.width > 0 && panelSize.height > 0) {
        panel->setScaleX(static_cast<float>(static_cast<double>(textSize.width) / panelSize.width + 0.4));
        panel->setScaleY(static_cast<float>(static_cast<double>(textSize.height) / panelSize.height + 0.1));
    }
    panel->setPosition(visible.width / 2, visible.height / 5);
    label->setPosition(panel->getPosition());

    if (scene->getChildByTag(kPanelTag) || scene->getChildByTag(kTextTag)) {
        scene->removeChildByTag(kPanelTag, true);
        scene->removeChildByTag(kTextTag, true);
    }
    scene->addChild(panel, 999, kPanelTag);
    scene->addChild(label, 999, kTextTag);

    auto* sequence =
        ember::Sequence::create(ember::FadeIn::create(kFadeIn), ember::DelayTime::create(holdTime(duration)),
                                ember::FadeOut::create(kFadeOut), ember::CallFunc::create([scene] {
                                    scene->removeChildByTag(kPanelTag, true);
                                    scene->removeChildByTag(kTextTag, true);
                                }),
                                nullptr);
    panel->runAction(sequence);
    label->runAction(sequence->clone());
}
