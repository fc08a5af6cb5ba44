#pragma once

#include "ember/foundation/base/Map.h"
#include "ember/foundation/base/Ref.h"

#include <string>

namespace ember {

class Animation;

// Process-wide named animations, made on first use. The game drops the whole
// cache when it changes rooms.
class AnimationCache : public Ref {
public:
    // Null only when the instance cannot be allocated.
    static AnimationCache* getInstance();
    // Releases the instance and every animation it holds; the next access
    // makes an empty one.
    static void destroyInstance();

    ~AnimationCache() override;

    // Retained under name, replacing any animation stored there. Null is
    // ignored.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Null when nothing is stored under name.
    Animation* getAnimation(const std::string& name) const;

protected:
    AnimationCache() = default;

    Map<std::string, Animation*> animations_;
};

} // namespace ember
