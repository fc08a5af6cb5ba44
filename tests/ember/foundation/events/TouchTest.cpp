#include "ember/foundation/events/Touch.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

TEST(Touch, StartsAtSlotZeroWithZeroPoints) {
    Touch touch;
    EXPECT_EQ(touch.getId(), 0);
    EXPECT_EQ(touch.getLocationInView(), Vec2::ZERO);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2::ZERO);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2::ZERO);
}

TEST(Touch, FirstUpdateSetsAllThreePointsAndLaterOnesKeepTheStart) {
    Touch touch;
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));

    touch.setTouchInfo(3, 15.0f, 18.0f);
    EXPECT_EQ(touch.getLocationInView(), Vec2(15.0f, 18.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));

    touch.setTouchInfo(3, 30.0f, 40.0f);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15.0f, 18.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
}

} // namespace
} // namespace ember
