/*
 * Checks cameras against the 960 x 540 design window set up by the window fixture. It covers the
 * default perspective and orthographic setups, a scene's default camera following the director's
 * projection, lookAt, view depths and scene membership. toDevice carries a design point through a
 * matrix and divides by w, so projected positions can be compared with normalised device
 * coordinates. Each test makes its own cameras and changes the projection through the director.
 */
#include "ember/graphics/nodes/Camera.h"

#include "ember/graphics/director/Director.h"
#include "ember/foundation/math/Vec4.h"
#include "ember/graphics/nodes/Scene.h"
#include "tests/ember/graphics/nodes/WindowFixture.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ember {
namespace {

using CameraTest = test::WindowTest;

// The design point p through m, in normalised device coordinates.
Vec3 toDevice(const Mat4& m, const Vec3& p) {
    // A w of 1 makes this a point; the perspective divide below then gives the device position.
    Vec4 clip(p.x, p.y, p.z, 1.0f);
    m.transformVector(&clip);
    return Vec3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
}

TEST_F(CameraTest, DefaultPerspectiveFramesTheDesignWindow) {
    ASSERT_EQ(director()->getProjection(), Director::PROJECTION_3D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);

    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getCameraFlag(), 1);
    EXPECT_FLOAT_EQ(camera->getFieldOfView(), 60.0f);
    // 960 / 540, the window's aspect ratio.
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 1.7777778f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_NEAR(camera->getFarPlane(), 736.8857f, 1e-3);
    const Vec3 eye = camera->getPosition3D();
    // The eye sits over the window centre. Its height is 540 / 1.1566 ≈ 466.886, the distance
    // described in the comment below.
    EXPECT_FLOAT_EQ(eye.x, 480.0f);
    EXPECT_FLOAT_EQ(eye.y, 270.0f);
    EXPECT_NEAR(eye.z, 466.8857f, 1e-3);
    const Vec3 rotation = camera->getRotation3D();
    EXPECT_NEAR(rotation.x, 0.0f, 1e-4);
    EXPECT_NEAR(rotation.y, 0.0f, 1e-4);
    EXPECT_NEAR(rotation.z, 0.0f, 1e-4);

    // The distance h / 1.1566 frames the window slightly wider than 60
    // degrees would: its corners land just inside the clip edge's outside.
    struct Case {
        Vec3 design;
        float x, y;
    };
    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    // A corner lands at (270 / 466.886) / tan 30° ≈ 0.5783 / 0.5774 ≈ 1.00165, a little beyond the
    // clip edge at 1.
    for (const Case& c : {Case{{480, 270, 0}, 0.0f, 0.0f}, Case{{960, 540, 0}, 1.001645f, 1.001645f},
                          Case{{0, 0, 0}, -1.001645f, -1.001645f}, Case{{960, 270, 0}, 1.001645f, 0.0f}}) {
        Vec3 device = toDevice(viewProjection, c.design);
        EXPECT_NEAR(device.x, c.x, 2e-5) << c.design.x << "," << c.design.y;
        EXPECT_NEAR(device.y, c.y, 2e-5) << c.design.x << "," << c.design.y;
    }
}

TEST_F(CameraTest, DefaultOrthographicMapsTheWindowToTheClipSquare) {
    director()->setProjection(Director::PROJECTION_2D);
    Camera* camera = Camera::create();
    // The orthographic camera spans the whole window, 960 by 540 from the origin, with an identity
    // view.
    EXPECT_FLOAT_EQ(camera->getZoomX(), 960.0f);
    EXPECT_FLOAT_EQ(camera->getZoomY(), 540.0f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), -1024.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 1024.0f);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(camera->getViewMatrix(), Mat4::IDENTITY);

    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    Vec3 corner = toDevice(viewProjection, Vec3(960, 540, 0));
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    Vec3 origin = toDevice(viewProjection, Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(origin.x, -1.0f);
    EXPECT_FLOAT_EQ(origin.y, -1.0f);
}

TEST_F(CameraTest, ASceneDefaultCameraFollowsTheDirectorsProjection) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    // The scene's default camera starts in the perspective setup, at the same height as a fresh
    // camera.
    EXPECT_NEAR(camera->getPositionZ(), 466.8857f, 1e-3);

    director()->setProjection(Director::PROJECTION_2D);
    // Switching the director to 2D reshapes the existing default camera, not only cameras created
    // afterwards.
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 960, 0, 540, -1024, 1024, &orthographic);
    EXPECT_EQ(camera->getProjectionMatrix(), orthographic);

    // A custom projection leaves the camera as it was.
    director()->setProjection(Director::PROJECTION_CUSTOM);
    EXPECT_EQ(camera->getProjectionMatrix(), orthographic);
}

TEST_F(CameraTest, LookAtTurnsTheCameraTowardTheTarget) {
    struct Case {
        Vec3 eye, target, rotation;
    };
    // Looking along x needs a sine of exactly 1, which rounding pushes past
    // the domain of asin unless it is clamped. Near that pole single floats
    // keep the angle to about 0.02 degrees.
    for (const Case& c : {Case{{10, 0, 0}, {0, 0, 0}, {0, 90, 0}}, Case{{0, 0, 10}, {0, 0, 0}, {0, 0, 0}},
                          Case{{-10, 0, 0}, {0, 0, 0}, {0, -90, 0}}}) {
        Camera* camera = Camera::create();
        camera->setPosition3D(c.eye);
        // An eye on +x looking back at the origin turns 90 degrees about y; an eye on -x turns
        // -90.
        camera->lookAt(c.target);
        Vec3 rotation = camera->getRotation3D();
        EXPECT_FALSE(std::isnan(rotation.x) || std::isnan(rotation.y) || std::isnan(rotation.z));
        EXPECT_NEAR(rotation.x, c.rotation.x, 0.05) << c.eye.x << "," << c.eye.z;
        EXPECT_NEAR(rotation.y, c.rotation.y, 0.05) << c.eye.x << "," << c.eye.z;
        EXPECT_NEAR(rotation.z, c.rotation.z, 0.05) << c.eye.x << "," << c.eye.z;

        // The target then lies straight ahead, on the view's -z axis.
        Vec3 ahead = c.target;
        // Each eye is 10 from the origin, so the target should land at view z = -10.
        camera->getViewMatrix().transformPoint(&ahead);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-2);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-2);
        EXPECT_NEAR(ahead.z, -10.0f, 1e-2);
    }
}

TEST_F(CameraTest, TheViewFollowsTheCameraAndGivesDepths) {
    Camera* camera = Camera::create();
    const float zEye = director()->getZEye();
    Mat4 node;
    Mat4::createTranslation(480, 270, -100, &node);
    // A node 100 below the window lies zEye + 100 away, which places the default camera at z =
    // zEye.
    EXPECT_NEAR(camera->getDepthInView(node), zEye + 100, 1e-3);

    camera->setPosition3D(Vec3(480, 270, zEye + 50));
    Vec3 centre(480, 270, 0);
    camera->getViewMatrix().transformPoint(&centre);
    EXPECT_NEAR(centre.z, -(zEye + 50), 1e-3);
    // Raising the camera by 50 adds 50 to the depth: the node at z = -100 is now zEye + 150 away.
    EXPECT_NEAR(camera->getDepthInView(node), zEye + 150, 1e-3);
    // The product follows the new view.
    Mat4 expected;
    Mat4::multiply(camera->getProjectionMatrix(), camera->getViewMatrix(), &expected);
    EXPECT_EQ(camera->getViewProjectionMatrix(), expected);
}

TEST_F(CameraTest, CamerasJoinTheSceneTheyEnterAndLeaveOnExit) {
    Scene* scene = Scene::create();
    // A scene lists no cameras until it enters, not even its default one.
    EXPECT_TRUE(scene->getCameras().empty());
    Camera* extra = Camera::create();
    Node* holder = test::RecordingNode::create("holder");
    holder->addChild(extra);
    scene->addChild(holder);

    scene->onEnter();
    // Entering gathers cameras from the whole tree: the default camera first, then the one nested
    // under holder.
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera(), extra}));
    EXPECT_EQ(extra->getCameraScene(), scene);

    holder->removeChild(extra);
    // Removing a camera from a running scene drops it from the list and clears its scene at once,
    // before onExit.
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera()}));
    EXPECT_EQ(extra->getCameraScene(), nullptr);
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

} // namespace
} // namespace ember
