#pragma once

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/math/Vec2.h"

namespace ember {

// One finger on the screen. The GL view owns it from the finger's first call to
// the end of the dispatch of its ended or cancelled call.
//
// Points are stored in view coordinates: design units, origin at the top left,
// y growing downwards. The plain getters convert to scene coordinates
// (bottom-left origin) through the installed converter (the director's).
class Touch : public Ref {
public:
    Touch();
    ~Touch() override;

    // Moves the touch to a new view point. The first call also captures the
    // start, so afterwards start, current and previous points are equal.
    void setTouchInfo(int id, float x, float y);

    // The GL view's slot number (0 to 14), not the platform's identifier.
    int getId() const { return id_; }

    Vec2 getLocationInView() const { return point_; }
    Vec2 getPreviousLocationInView() const { return prevPoint_; }
    Vec2 getStartLocationInView() const { return startPoint_; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // getLocation minus the previous point in scene coordinates; each point is
    // converted on its own.
    Vec2 getDelta() const;

    // Maps a view point to scene coordinates. The director installs its own
    // while it exists; null (the default) leaves points as they are.
    using ViewToScene = Vec2 (*)(const Vec2& viewPoint);
    static void setViewToScene(ViewToScene convert);

private:
    int id_ = 0;
    bool startPointCaptured_ = false;
    Vec2 startPoint_;
    Vec2 point_;
    Vec2 prevPoint_;
};

} // namespace ember
