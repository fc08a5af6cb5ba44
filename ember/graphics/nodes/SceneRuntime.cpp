/*
 * Holds the process-wide runtime pointer and its maker; asking for the runtime runs the maker only
 * while no runtime is set.
 */
#include "ember/graphics/nodes/SceneRuntime.h"

namespace ember {

const char* const SceneRuntime::EVENT_PROJECTION_CHANGED = "director_projection_changed";

SceneRuntime* SceneRuntime::current_ = nullptr;
SceneRuntime::Maker SceneRuntime::maker_ = nullptr;

// The maker is expected to call setCurrent. If it does not, null is returned, and every later call
// runs the maker again because current_ stays null.
SceneRuntime* SceneRuntime::makeCurrent() {
    if (maker_) maker_();
    return current_;
}

} // namespace ember
