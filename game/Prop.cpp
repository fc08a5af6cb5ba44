/*
 * Makes the bag's item props and answers item lookups from a fixed id table through findProp, so
 * an id missing from the table gets the fallbacks. create runs initProp, which loads the frame,
 * fits the item's icon into it and flies the icon in, then pulses the frame and, for a messenger,
 * removes the prop. After that the owner drives the count label, the selection frame, the stepwise
 * walk home and the floating name label.
 */
#include "game/Prop.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/Fades.h"
#include "ember/animation/MoveBy.h"
#include "ember/animation/ScaleTo.h"
#include "ember/foundation/debug/Log.h"
#include "ember/text/Label.h"

#include <algorithm>
#include <new>

namespace {

// One table row; name and image point at string literals, so they stay valid for the whole run.
struct PropEntry {
    int id;
    const char* name;
    const char* image;
};

const PropEntry kPropTable[] = {
    {1, "符咒", "1/fuzhidtz.png"},
    {2, "铭牌", "1/mingpaidjt.png"},
    {3, "树枝", "1/shuzhidjt.png"},
    {4, "桃木剑", "1/jiandjt.png"},
    {5, "枯叶", "1/kuyedjt.png"},
    {6, "绳子", "1/hongshengdjt.png"},
    {7, "花", "1/huadjt.png"},
    {8, "铜钱", "3/tongqiandtj.png"},
    {100, "柴刀", "2/chaidaodjt.png"},
    {101, "馒头", "2/mantdjt1.png"},
    {102, "老鼠", "2/laoshudjt.png"},
    {103, "空碗", "2/wandt2.png"},
    {104, "一碗米", "2/wandjt.png"},
    {105, "罗盘", "2/luopandt.png"},
    {200, "九香虫", "3/jiuxiangchongdjt.png"},
    {201, "威灵仙", "3/weilinxiandjt.png"},
};

// Linear scan: the first row with the id, else null.
const PropEntry* findProp(int id) {
    for (const PropEntry& entry : kPropTable) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

const char* const kFrameImage = "UI/normal.png";
const char* const kSelectedFrameImage = "UI/select.png";
// Tag of the name label on the parent; showPropName finds and replaces the previous label by it.
constexpr int kNameTag = 1;
constexpr float kPulseFactor = 1.15f;

// Scales by 1.15 and back again; at 0.065 s per half the pulse lasts 0.13 s.
ember::FiniteTimeAction* pulseAction(float seconds) {
    ember::ScaleBy* grow = ember::ScaleBy::create(seconds, kPulseFactor);
    return ember::Sequence::create(grow, grow->reverse(), nullptr);
}

} // namespace

Prop* Prop::create(const ember::Vec2& from, const ember::Vec2& to, float, int id, bool removeWhenDone) {
    return ember::initAndAutorelease(new (std::nothrow) Prop(), &Prop::initProp, from, to, id,
                                     removeWhenDone);
}

Prop::~Prop() = default;

bool Prop::initProp(const ember::Vec2& from, const ember::Vec2& to, int id, bool removeWhenDone) {
    if (!initWithFile(kFrameImage)) return false;
    const ember::Size frame = getContentSize();
    const ember::Vec2 centre(frame.width / 2, frame.height / 2);
    const std::string image = getPropImage(id);
    ember::Sprite* icon = image.empty() ? nullptr : ember::Sprite::create(image);
    ember::Node* flier = icon;
    std::vector<ember::FiniteTimeAction*> steps;
    if (icon) {
        // The icon is the frame's child, so from - to + centre puts it over `from` once the prop
        // stands at `to`: from (100, 200), to (400, 300) and a 60 by 60 frame give (-270, -70).
        icon->setPosition(from - to + centre);
        const ember::Rect box = icon->getBoundingBox();
        double fit = 1.0;
        // The smaller ratio makes both sides fit: a 120 by 80 icon in a 60 by 60 frame gives
        // min(0.5, 0.75) = 0.5, then 0.45 after the 0.9 margin. A zero-sized box keeps fit at 1.
        if (box.size.width > 0 && box.size.height > 0)
            fit = std::min(static_cast<double>(frame.width) / box.size.width,
                           static_cast<double>(frame.height) / box.size.height);
        const float scale = static_cast<float>(0.9 * fit);
        steps.push_back(ember::Spawn::create(ember::MoveTo::create(0.3f, centre),
                                             ember::ScaleTo::create(0.25f, scale), nullptr));
        addChild(icon);
    } else {
        ember::log("prop %d has no bag picture", id);
        // Without an icon the prop runs the sequence itself, and the delay keeps the pulse at the
        // same 0.3 s mark as an icon's arrival.
        flier = this;
        steps.push_back(ember::DelayTime::create(0.3f));
    }
    steps.push_back(ember::CallFunc::create([this] { pulse(); }));
    // Cleanup also stops any action still running on the messenger, including the pulse just
    // started.
    if (removeWhenDone)
        steps.push_back(ember::CallFunc::create([this] { removeFromParentAndCleanup(true); }));
    flier->runAction(ember::Sequence::createWithVariableList(steps));
    setPropId(id);
    return true;
}

std::string Prop::getPropName(int id) {
    const PropEntry* entry = findProp(id);
    return entry ? entry->name : "无描述";
}

std::string Prop::getPropImage(int id) {
    const PropEntry* entry = findProp(id);
    return entry ? entry->image : "";
}

bool Prop::isKnownProp(int id) {
    return findProp(id) != nullptr;
}

void Prop::setPropId(int id) {
    propId_ = id;
    ember::log("%s create in   %d", getPropName(id).c_str(), id);
}

void Prop::increaseCount() {
    ++count_;
    updateCountLabel();
}

void Prop::updateCountLabel() {
    if (!countLabel_) {
        countLabel_ = ember::Label::createWithSystemFont(
            "", "宋体", 20, ember::Size::ZERO, ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
        if (!countLabel_) return;
        countLabel_->setWidth(300);
        addChild(countLabel_, 10);
        countLabel_->setPosition(195, 10);
    }
    // Only counts above 1 show, so a single item has no number.
    countLabel_->setString(count_ > 1 ? std::to_string(count_) : std::string());
}

void Prop::updateFrame() {
    setTexture(selected_ ? kSelectedFrameImage : kFrameImage);
}

void Prop::pulse() {
    runAction(pulseAction(0.065f));
}

// x moves right by step_ (10) and is clamped at home, so a prop right of home snaps there at once.
// Above home, y drops 80 and snaps onto home only once x is there; below home, y rises by 10. A
// 66-point rise takes seven ticks to reach 4 above home, and the eighth snaps down and pulses.
void Prop::updataPoint() {
    ember::Vec2 position = getPosition();
    if (position.y != homePosition_.y) {
        if (position.y > homePosition_.y) {
            position.y -= 8.0f * static_cast<float>(step_);
            if (position.x >= homePosition_.x) {
                position.y = homePosition_.y;
                pulse();
            }
        } else {
            position.y += static_cast<float>(step_);
        }
    }
    if (position.x != homePosition_.x) {
        position.x += static_cast<float>(step_);
        if (position.x > homePosition_.x) position.x = homePosition_.x;
    }
    setPosition(position);
    // Stops only on an exact match with home; otherwise it re-runs itself after 0.01 s as an
    // action on the prop, so removing the prop ends the chain.
    if (position == homePosition_) return;
    runAction(ember::Sequence::create(ember::DelayTime::create(0.01f),
                                      ember::CallFunc::create([this] { updataPoint(); }), nullptr));
}

void Prop::showPropName(ember::Node* parent) {
    if (!parent) return;
    if (ember::Node* old = parent->getChildByTag(kNameTag)) {
        // Stopping the old label's actions keeps its pending removal by tag from deleting the new
        // label.
        old->stopAllActions();
        parent->removeChild(old, true);
    }
    ember::Label* name =
        ember::Label::createWithSystemFont(getPropName(propId_), "Verdana-Bold", 22, ember::Size::ZERO,
                                           ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
    if (!name) return;
    // The prop's own position is used, which lines up only when parent is the node holding the
    // prop, as the bag passes itself.
    name->setPosition(getPosition());
    name->setScale(0);
    parent->addChild(name, 1, kNameTag);
    const ember::Vec2 above(name->getPositionX(), name->getPositionY() + 50);
    name->runAction(ember::Sequence::create(
        ember::ScaleTo::create(0.2f, 1.0f), pulseAction(0.085f), ember::DelayTime::create(1.0f),
        ember::Spawn::create(ember::FadeOut::create(0.35f), ember::MoveTo::create(0.35f, above), nullptr),
        ember::CallFunc::create([parent] { parent->removeChildByTag(kNameTag, true); }), nullptr));
}
