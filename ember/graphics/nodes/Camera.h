#pragma once

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec3.h"
#include "ember/graphics/nodes/Frustum.h"
#include "ember/graphics/nodes/Node.h"

namespace ember {

class Scene;

// A node holding a projection and a view. While a scene renders, it visits
// its tree once per visible camera, lowest depth first, and the camera of
// the pass is the visiting camera. The view is the inverse of the camera's
// node-to-world matrix, so a camera sees what lies in front of where it is
// placed. Distances are design points.
class Camera : public Node {
public:
    // Bit of cameraMask_ that the default camera draws.
    static constexpr unsigned short DEFAULT_FLAG = 1;

    // A camera set up by initDefault, with depth 0. Autoreleased; null when
    // allocation fails.
    static Camera* create();

    // The camera whose pass a scene is rendering; null outside Scene::render.
    static const Camera* getVisitingCamera() { return visitingCamera_; }

    ~Camera() override;

    // Projection from the director's window size and projection kind; a
    // custom projection leaves the camera as it is. A zero window size gives
    // a meaningless projection until the director's next projection change.
    bool initDefault();

    const Mat4& getProjectionMatrix() const { return projection_; }
    // Recomputed when the node-to-world matrix has changed since last time.
    const Mat4& getViewMatrix() const;
    // projection x view.
    const Mat4& getViewProjectionMatrix() const;
    // Distance in front of the camera of the origin of a node whose
    // model-view matrix is transform; larger is further away.
    float getDepthInView(const Mat4& transform) const;

    // The window that culling tests nodes against when this camera draws
    // them: the bounds of what it sees of the plane z = 0 of the space its
    // view-projection takes (where the nodes' model-view matrices place
    // them), in design points. Where that is designWindow but for rounding
    // (a camera in its default placement: within a few units in the last
    // place of the window's size), designWindow itself at the origin. False
    // when no rectangle bounds what it sees: it looks askew at the plane, or
    // past it.
    bool getCullingWindow(const Size& designWindow, Rect* window) const;

    // Turns the camera (placed at its 3-D position) toward target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // The bit tested against nodes' camera masks.
    unsigned short getCameraFlag() const { return cameraFlag_; }
    void setCameraFlag(unsigned short flag) { cameraFlag_ = flag; }

    // Render order among a scene's cameras, lower first.
    int getDepth() const { return depth_; }
    void setDepth(int depth);

    float getFieldOfView() const { return fieldOfView_; }
    float getAspectRatio() const { return aspectRatio_; }
    float getZoomX() const { return zoomX_; }
    float getZoomY() const { return zoomY_; }
    float getNearPlane() const { return nearPlane_; }
    float getFarPlane() const { return farPlane_; }

    // Not retained. Moves the camera from its old scene's list to this one's.
    void setScene(Scene* scene);
    Scene* getCameraScene() const { return scene_; }

    // Joins the scene above it, which then renders through it.
    void onEnter() override;
    void onExit() override;

protected:
    Camera();

private:
    friend class Scene;

    static Camera* visitingCamera_;

    Scene* scene_ = nullptr;
    Mat4 projection_;
    // Cached: the getters bring them up to date.
    mutable Mat4 view_;
    mutable Mat4 viewInv_;
    mutable Mat4 viewProjection_;
    float fieldOfView_ = 0.0f; // degrees, vertical
    float zoomX_ = 0.0f;
    float zoomY_ = 0.0f;
    float aspectRatio_ = 0.0f;
    float nearPlane_ = 0.0f;
    float farPlane_ = 0.0f;
    mutable bool viewProjectionDirty_ = true;
    unsigned short cameraFlag_ = DEFAULT_FLAG;
    Frustum frustum_;
    mutable bool frustumDirty_ = true;
    int depth_ = -1;
};

} // namespace ember
