#include "game/SaveNotices.h"

#include "game/Toast.h"

#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/Label.h"

#include <algorithm>
#include <cstdint>
#include <deque>

namespace {

struct Notice {
    std::string text;
    float seconds;
};

// Where a notice's panel and text fade in from, as a toast's do.
constexpr uint8_t kPanelFadeFrom = 200;
constexpr uint8_t kLabelFadeFrom = 0;

// The notices of the director's run: the first one shows, the rest wait.
struct Board {
    std::deque<Notice> notices;
    ember::Layer* holder = nullptr; // retained while the first notice shows
    ember::Sprite* panel = nullptr; // children of the holder
    ember::Label* label = nullptr;
    float elapsed = 0.0f;               // of the first notice, while it was not covered
    uint8_t panelFrom = kPanelFadeFrom; // where the first notice fades in from
    uint8_t labelFrom = kLabelFadeFrom;
    bool ticking = false;
    bool teardownRegistered = false;
};

Board& board() {
    static Board theBoard;
    return theBoard;
}

void tick(float dt);

void stopDrawing(Board& b) {
    if (!b.holder) return;
    ember::Director* director = ember::Director::getInstance();
    if (director->getNotificationNode() == b.holder) director->setNotificationNode(nullptr);
    ember::safeRelease(b.holder);
    b.panel = nullptr;
    b.label = nullptr;
    b.elapsed = 0.0f;
}

// The director's end takes its scheduler with it. A restart keeps its
// notification node: a notice left there would stay drawn for good, and every
// later one would wait behind it.
void forgetRun() {
    Board& b = board();
    stopDrawing(b);
    b = Board();
}

// Makes the first notice's nodes and starts its clock; a notice whose nodes
// cannot be made is dropped.
void startFirst(Board& b) {
    ember::Director* director = ember::Director::getInstance();
    while (!b.notices.empty() && !b.holder) {
        ember::Layer* holder = ember::Layer::create();
        ember::Sprite* panel = nullptr;
        ember::Label* label = nullptr;
        if (!holder || !Toast::makeNodes(b.notices.front().text, &panel, &label)) {
            b.notices.pop_front();
            continue;
        }
        const ember::Vec2 centre(director->getVisibleSize().width / 2,
                                 Toast::centreY() - SaveNotices::kBelowToasts);
        panel->setPosition(centre);
        label->setPosition(centre);
        holder->addChild(panel);
        holder->addChild(label);
        b.holder = holder;
        b.holder->retain();
        b.panel = panel;
        b.label = label;
        b.elapsed = 0.0f;
        b.panelFrom = kPanelFadeFrom;
        b.labelFrom = kLabelFadeFrom;
    }
    if (b.notices.empty()) {
        if (b.ticking) director->getScheduler()->unscheduleUpdate(&b);
        b.ticking = false;
        return;
    }
    if (!b.ticking) director->getScheduler()->schedulePerFrame(tick, &b, 0, false);
    b.ticking = true;
    if (!b.teardownRegistered) {
        b.teardownRegistered = true;
        director->addTeardown(forgetRun);
    }
    tick(0.0f);
}

// Opacity over a notice's time: up from `start` in the fade-in, full, then
// down to nothing in the fade-out.
uint8_t opacityAt(float elapsed, float seconds, float start) {
    float level = 255.0f;
    if (elapsed < Toast::kFadeInSeconds) level = start + (255.0f - start) * elapsed / Toast::kFadeInSeconds;
    const float left = seconds - elapsed;
    if (left < Toast::kFadeOutSeconds)
        level = std::min(level, 255.0f * std::max(left, 0.0f) / Toast::kFadeOutSeconds);
    return static_cast<uint8_t>(level + 0.5f);
}

void tick(float dt) {
    Board& b = board();
    if (!b.holder) return;
    ember::Director* director = ember::Director::getInstance();
    ember::Node* drawn = director->getNotificationNode();
    if (drawn != b.holder) {
        // Something else covers the window there: the notice waits for it.
        if (drawn) return;
        director->setNotificationNode(b.holder);
    }
    b.elapsed += dt;
    const float seconds = b.notices.front().seconds;
    if (b.elapsed >= seconds) {
        stopDrawing(b);
        b.notices.pop_front();
        startFirst(b);
        return;
    }
    b.panel->setOpacity(opacityAt(b.elapsed, seconds, b.panelFrom));
    b.label->setOpacity(opacityAt(b.elapsed, seconds, b.labelFrom));
}

} // namespace

void SaveNotices::show(const std::string& text, float seconds) {
    if (isDue(text)) return;
    Board& b = board();
    b.notices.push_back({text, seconds});
    if (!b.holder) startFirst(b);
}

void SaveNotices::showAgain(const std::string& text, float seconds) {
    Board& b = board();
    if (!b.holder || b.notices.front().text != text) {
        show(text, seconds);
        return;
    }
    // From the opacity it has now: a notice caught fading out comes back
    // rather than blinking out and in.
    b.notices.front().seconds = seconds;
    b.elapsed = 0.0f;
    b.panelFrom = b.panel->getOpacity();
    b.labelFrom = b.label->getOpacity();
}

std::string SaveNotices::showing() {
    const Board& b = board();
    return b.holder ? b.notices.front().text : std::string();
}

bool SaveNotices::isDue(const std::string& text) {
    const Board& b = board();
    return std::any_of(b.notices.begin(), b.notices.end(), [&](const Notice& n) { return n.text == text; });
}

ember::Node* SaveNotices::node() {
    return board().holder;
}
