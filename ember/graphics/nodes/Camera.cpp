#include "ember/graphics/nodes/Camera.h"

#include "ember/foundation/math/Angles.h"
#include "ember/foundation/math/Quaternion.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/renderer/RenderCommand.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace ember {

Camera* Camera::visitingCamera_ = nullptr;

Camera* Camera::create() {
    auto* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    camera->initDefault();
    camera->setDepth(0);
    camera->autorelease();
    return camera;
}

Camera::Camera() = default;

Camera::~Camera() {
    // A scene must not keep rendering through a camera that is gone.
    setScene(nullptr);
}

bool Camera::initDefault() {
    const SceneRuntime* runtime = SceneRuntime::current();
    const FrameContext* frame = FrameContext::current();
    if (!runtime || !frame) return true;
    const Size& size = frame->getWinSize();
    const float width = size.width;
    const float height = size.height;
    switch (runtime->getProjection()) {
    case SceneRuntime::PROJECTION_3D: {
        const float zEye = runtime->getZEye();
        fieldOfView_ = 60.0f;
        aspectRatio_ = width / height;
        nearPlane_ = 10.0f;
        farPlane_ = zEye + height / 2;
        Mat4::createPerspective(fieldOfView_, aspectRatio_, nearPlane_, farPlane_, &projection_);
        viewProjectionDirty_ = true;
        frustumDirty_ = true;
        setPosition3D(Vec3(width / 2, height / 2, zEye));
        lookAt(Vec3(width / 2, height / 2, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case SceneRuntime::PROJECTION_2D:
        zoomX_ = width;
        zoomY_ = height;
        nearPlane_ = -1024.0f;
        farPlane_ = 1024.0f;
        Mat4::createOrthographicOffCenter(0.0f, width, 0.0f, height, nearPlane_, farPlane_, &projection_);
        viewProjectionDirty_ = true;
        frustumDirty_ = true;
        setPosition3D(Vec3::ZERO);
        setRotation3D(Vec3::ZERO);
        break;
    default:
        break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() const {
    Mat4 world = getNodeToWorldTransform();
    // Bitwise, so that a matrix holding NaN does not look changed every frame.
    if (std::memcmp(world.m, viewInv_.m, sizeof(world.m)) != 0) {
        viewInv_ = world;
        view_ = world.getInversed();
        viewProjectionDirty_ = true;
        frustumDirty_ = true;
    }
    return view_;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    getViewMatrix();
    if (viewProjectionDirty_) {
        viewProjectionDirty_ = false;
        Mat4::multiply(projection_, view_, &viewProjection_);
    }
    return viewProjection_;
}

bool Camera::getCullingWindow(const Size& designWindow, Rect* window) const {
    const float* m = getViewProjectionMatrix().m;
    // On the plane z = 0 a point (x, y) reaches the clip coordinates
    // m0 x + m4 y + m12, m1 x + m5 y + m13 and w = m3 x + m7 y + m15: the
    // same w everywhere unless the camera looks askew.
    if (m[3] != 0.0f || m[7] != 0.0f || !(m[15] > 0.0f)) return false;
    const double w = m[15];
    const double det = static_cast<double>(m[0]) * m[5] - static_cast<double>(m[4]) * m[1];
    if (det == 0.0 || !std::isfinite(det)) return false;
    // The inverse of the plane's map, which takes the clip square
    // [-w, w]^2 back onto the plane: a parallelogram around the point
    // that reaches the clip centre.
    const double i00 = m[5] / det, i01 = -m[4] / det, i10 = -m[1] / det, i11 = m[0] / det;
    const double centreX = -(i00 * m[12] + i01 * m[13]);
    const double centreY = -(i10 * m[12] + i11 * m[13]);
    const double halfWidth = (std::fabs(i00) + std::fabs(i01)) * w;
    const double halfHeight = (std::fabs(i10) + std::fabs(i11)) * w;
    const double left = centreX - halfWidth, bottom = centreY - halfHeight;
    const double right = centreX + halfWidth, top = centreY + halfHeight;
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top))
        return false;
    // Rounding in the matrices moves the edges of an unmoved camera's
    // window by less than a unit in the last place of its larger side. The
    // tolerance is a few such units: relative to the window, as pixels are,
    // so no surface has pixels fine enough to show a move within it, where
    // any tolerance in points hides whole pixels once a point has enough.
    const double sameEdge = 4.0 * FLT_EPSILON * std::max<double>(designWindow.width, designWindow.height);
    if (std::fabs(left) <= sameEdge && std::fabs(bottom) <= sameEdge &&
        std::fabs(right - designWindow.width) <= sameEdge &&
        std::fabs(top - designWindow.height) <= sameEdge) {
        *window = Rect(Vec2::ZERO, designWindow);
        return true;
    }
    *window = Rect(static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right - left),
                   static_cast<float>(top - bottom));
    return true;
}

float Camera::getDepthInView(const Mat4& transform) const {
    return RenderCommand::depthInView(getNodeToWorldTransform().getInversed(), transform);
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upAxis = up;
    upAxis.normalize();
    Vec3 zAxis;
    Vec3::subtract(getPosition3D(), target, &zAxis);
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);

    const float rx = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    // Rounding can push the sine just past 1, where asin gives NaN.
    const float ry = std::asin(std::clamp(2.0f * (q.w * q.y - q.z * q.x), -1.0f, 1.0f));
    const float rz = -std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    setRotation3D(Vec3(rx * kDegreesPerRadian, ry * kDegreesPerRadian, rz * kDegreesPerRadian));
}

void Camera::setDepth(int depth) {
    if (depth_ == depth) return;
    depth_ = depth;
    if (scene_) scene_->cameraOrderDirty_ = true;
}

void Camera::setScene(Scene* scene) {
    if (scene_ == scene) return;
    if (scene_) {
        std::vector<Camera*>& cameras = scene_->cameras_;
        auto found = std::find(cameras.begin(), cameras.end(), this);
        if (found != cameras.end()) cameras.erase(found);
        scene_ = nullptr;
    }
    if (scene) {
        scene_ = scene;
        std::vector<Camera*>& cameras = scene->cameras_;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->cameraOrderDirty_ = true;
        }
    }
}

void Camera::onEnter() {
    if (!scene_) {
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

} // namespace ember
