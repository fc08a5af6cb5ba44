#pragma once

namespace ember {

class ActionManager;
class Director;
class EventDispatcher;
class Scene;
class Scheduler;

// What nodes ask of the runtime that drives them (the director, which
// implements this): the services a node registers with, the running scene,
// and the window's projection. Nodes reach it without including the runtime.
class SceneRuntime {
public:
    enum Projection : int { PROJECTION_2D = 0, PROJECTION_3D = 1, PROJECTION_CUSTOM = 2 };

    // Sent through the event dispatcher after the projection is set.
    static const char* const EVENT_PROJECTION_CHANGED; // "director_projection_changed"

    // The runtime in use. While there is none, asking runs the installed
    // maker first (the runtime installs one that makes the director), as
    // asking for the director does; null when none can be made.
    static SceneRuntime* current() { return current_ ? current_ : makeCurrent(); }
    static void setCurrent(SceneRuntime* runtime) { current_ = runtime; }
    using Maker = void (*)();
    static void setMaker(Maker make) { maker_ = make; }

    // The director itself, for the layers above, which know it.
    virtual Director* getDirector() = 0;

    virtual Scheduler* getScheduler() const = 0;
    virtual ActionManager* getActionManager() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;
    virtual Scene* getRunningScene() const = 0;

    virtual Projection getProjection() const = 0;
    // Sets the window's projection on the frame context's stacks.
    virtual void setProjection(Projection projection) = 0;
    // Camera distance of the 3-D projection.
    virtual float getZEye() const = 0;

protected:
    SceneRuntime() = default;
    ~SceneRuntime() = default;

private:
    static SceneRuntime* makeCurrent();

    static SceneRuntime* current_;
    static SceneRuntime::Maker maker_;
};

} // namespace ember
