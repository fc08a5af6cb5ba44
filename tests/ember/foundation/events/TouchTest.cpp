/*
 * Checks how a touch keeps three view points (current, previous and start) as updates arrive. It
 * also checks that the scene-coordinate getters pass each point through a converter set for the
 * whole class. The converter is static, so the last test sets it back to nullptr.
 */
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

// Only the first update sets the start point; each later update moves the old current point into
// previous.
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

// Without a converter (no director) points stay in view coordinates.
TEST(Touch, LocationsGoThroughTheInstalledConverterOnly) {
    Touch touch;
    touch.setTouchInfo(0, 10.0f, 20.0f);
    touch.setTouchInfo(0, 15.0f, 30.0f);
    EXPECT_EQ(touch.getLocation(), Vec2(15.0f, 30.0f));
    EXPECT_EQ(touch.getStartLocation(), Vec2(10.0f, 20.0f));

    // Traced: view (15,30) becomes (30,70) and (10,20) becomes (20,80), so the delta is (30−20,
    // 70−80) = (10,−10). Previous and start are both (10,20) here because only two updates were
    // made.
    Touch::setViewToScene([](const Vec2& p) { return Vec2(p.x * 2, 100 - p.y); });
    EXPECT_EQ(touch.getLocation(), Vec2(30.0f, 70.0f));
    EXPECT_EQ(touch.getPreviousLocation(), Vec2(20.0f, 80.0f));
    EXPECT_EQ(touch.getStartLocation(), Vec2(20.0f, 80.0f));
    EXPECT_EQ(touch.getDelta(), Vec2(10.0f, -10.0f));
    Touch::setViewToScene(nullptr);
    EXPECT_EQ(touch.getLocation(), Vec2(15.0f, 30.0f));
}

} // namespace
} // namespace ember
