/*
 * Checks that Touch converts view coordinates into scene coordinates through the director, using
 * the 960 by 540 view and 2-D projection that SetUp installs. It also checks that a touch's first
 * delta is zero while later ones report the move, and the process state is reset after each test.
 */
#include "ember/foundation/events/Touch.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/view/GLView.h"
#include "tests/support/FreshDirectorTest.h"
#include "tests/support/SurfacelessView.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

class TouchLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* view = new test::SurfacelessView(960, 540, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
        // The director keeps its own reference to the view.
        view->release();
        Director::getInstance()->setProjection(Director::PROJECTION_2D);
    }

    void TearDown() override { host::ProcessState::resetAll(); }
};

TEST_F(TouchLocationTest, LocationsAreInSceneCoordinatesAndTheFirstDeltaIsZero) {
    Touch touch;
    touch.setTouchInfo(0, 100.0f, 40.0f);
    EXPECT_NEAR(touch.getLocation().x, 100.0f, 1e-2);
    EXPECT_NEAR(touch.getLocation().y, 500.0f, 1e-2); // y flipped: origin at the bottom left
    EXPECT_EQ(touch.getDelta(), Vec2::ZERO);

    touch.setTouchInfo(0, 130.0f, 60.0f);
    // Moving from view (100, 40) to (130, 60) takes the scene y from 540 - 40 = 500 to 540 - 60 =
    // 480, so the delta's y is -20.
    EXPECT_NEAR(touch.getDelta().x, 30.0f, 1e-2);
    EXPECT_NEAR(touch.getDelta().y, -20.0f, 1e-2);
    EXPECT_NEAR(touch.getPreviousLocation().y, 500.0f, 1e-2);
    EXPECT_NEAR(touch.getStartLocation().x, 100.0f, 1e-2);
    EXPECT_NEAR(touch.getStartLocation().y, 500.0f, 1e-2);
}

} // namespace
} // namespace ember
