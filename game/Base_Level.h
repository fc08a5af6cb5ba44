#pragma once

#include "ember/graphics/nodes/Layer.h"

#include <functional>

namespace ember {
class Label;
class Scene;
} // namespace ember

// The layer every room derives from: it holds the bag, shows one-line hints
// and makes the room change that every exit goes through.
class Base_Level : public ember::Layer {
public:
    // The next room, made by its factory; null when it cannot be made.
    using RoomMaker = std::function<ember::Node*()>;

    // How long the cross-fade into the next room lasts.
    static constexpr float kRoomFadeSeconds = 0.5f;
    static constexpr int kMessageZOrder = 102;

    // Shows the text for about 3.3 s near the top; a text asked for while one
    // shows is dropped.
    void showMessage(const char* text);
    void onMessageFinished();
    bool isMessageShowing() const { return messageShowing != 0; }
    ember::Label* getMessageLabel() const { return messageLabel; }

    // Leaves for the next room: a click, the full-screen advert when asked,
    // the bag detached, caches purged, effects stopped, then the next room's
    // scene replaces this one. A room leaves once: after the first exit
    // every further exit is ignored (false) and the room's timers are gone.
    // False, with this room kept, when the next room cannot be made.
    bool changeRoom(const RoomMaker& makeNextRoom, bool showAdvert);
    bool isLeaving() const { return leaving_; }

    // Hands the scene to the director with the room change's cross-fade.
    static void presentRoomScene(ember::Scene* scene);

    // A room entered while saves fail says so again, once.
    void onEnter() override;

protected:
    // Adds the bag (z-order 1999, tag 100) and starts the adverts.
    Base_Level();
    ~Base_Level() override;

    ember::Label* messageLabel = nullptr; // child of the room, made by the first hint
    int messageShowing = 0;

private:
    void attachBag();

    bool leaving_ = false;
    bool entered_ = false;
};
