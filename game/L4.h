#pragma once

#include "game/Base_Level.h"

namespace ember {
class Label;
class Ref;
} // namespace ember

// The last room: the house left behind, and the notice that the story goes
// on another time. Its back button returns to the third room.
class L4 : public Base_Level {
public:
    static constexpr const char* kNotice = "未完待续,敬请期待";

    static L4* create();
    bool init() override;

    void onBackClicked(ember::Ref* sender);
    ember::Label* getNotice() const { return notice_; }

protected:
    L4() = default;
    ~L4() override;

private:
    void addTouch();

    ember::Label* notice_ = nullptr; // child of the room
};
